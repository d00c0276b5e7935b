#!/usr/bin/env bash
# make-fixtures.sh OUT: the file engine tests' small files of the kinds the
# platform decodes (MPEG-1 system streams with and without video, an AVI, an
# MP3), a second each, made once per build tree by ffmpeg.
set -euo pipefail
out=${1:?folder}
stamp=$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-16)
[ -f "$out/.stamp" ] && [ "$(cat "$out/.stamp")" = "$stamp" ] && exit 0
mkdir -p "$out"
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y -threads 1 "$@"; }
picture="testsrc2=size=176x144:rate=25:duration=1"
tone="sine=frequency=440:sample_rate=44100:duration=1"
ff -f lavfi -i "$picture" -f lavfi -i "$tone" -c:v mpeg1video -b:v 500k -c:a mp2 -b:a 128k -f mpeg "$out/clip.mpg"
ff -f lavfi -i "$tone" -c:a mp2 -b:a 128k -f mpeg "$out/sound.mpg"
ff -f lavfi -i "$picture" -f lavfi -i "$tone" -c:v mjpeg -q:v 5 -c:a pcm_s16le "$out/clip.avi"
ff -f lavfi -i "$tone" -c:a libmp3lame -b:a 64k "$out/clip.mp3"
echo "$stamp" > "$out/.stamp"
