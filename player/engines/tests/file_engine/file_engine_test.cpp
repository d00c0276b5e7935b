// The file playback engine under Wine, in real graphs: file classes and the
// video test, the filters of an MPEG-2 graph, transport and time, picture,
// volume and balance settings, stream selection and graph events.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/filter/audio_decoder_identity.h"
#include "harness/message_pump.h"
#include "platform/mpeg2_splitter/mpeg2_splitter_identity.h"
#include "platform/overlay_mixer/overlay_mixer_identity.h"
#include "player/engines/file_playback_engine.h"
#include "player/engines/playback_units.h"
#include "player/framework/nx_frame.h"
#include "test_files.h"
#include "test_host.h"
#include "../test_support.h"
#include "test_support.h"
#include "video/filter/video_decoder_identity.h"

namespace {

// Gives the name the graph holds for the filter, or empty if the query fails; QueryFilterInfo
// hands back pGraph with a reference, which is dropped here.
std::wstring filterName(IBaseFilter* filter) {
    FILTER_INFO info{};
    if (FAILED(filter->QueryFilterInfo(&info))) return {};
    if (info.pGraph) info.pGraph->Release();
    return info.achName;
}

// Class id and graph name of one filter, so a check can match on either.
struct GraphFilter {
    CLSID clsid;
    std::wstring name;
};

// Snapshot of the graph's filters in enumeration order; a null graph or a failed EnumFilters gives
// an empty list. Each filter from Next is released once its class and name are copied.
std::vector<GraphFilter> filtersOf(IGraphBuilder* graph) {
    std::vector<GraphFilter> list;
    ComPtr<IEnumFilters> filters;
    if (!graph || FAILED(graph->EnumFilters(filters.out()))) return list;
    for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK;) {
        CLSID clsid = GUID_NULL;
        f->GetClassID(&clsid);
        list.push_back({clsid, filterName(f)});
        f->Release();
    }
    return list;
}

// True if any filter in the list has the class id.
bool holds(const std::vector<GraphFilter>& filters, const CLSID& clsid) {
    for (const GraphFilter& f : filters)
        if (f.clsid == clsid) return true;
    return false;
}

// The filter downstream of a filter's first connected output pin.
GraphFilter downstreamOf(IGraphBuilder* graph, const CLSID& clsid) {
    // The graph must be non-null; the EnumFilters result is not checked before use.
    ComPtr<IEnumFilters> filters;
    graph->EnumFilters(filters.out());
    for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK;) {
        ComPtr<IBaseFilter> filter(f);
        CLSID id = GUID_NULL;
        f->GetClassID(&id);
        // Only a filter of the given class is searched, and the first connected output pin found
        // ends the search by returning its peer's filter.
        if (id != clsid) continue;
        ComPtr<IEnumPins> pins;
        f->EnumPins(pins.out());
        for (IPin* p = nullptr; pins->Next(1, &p, nullptr) == S_OK;) {
            ComPtr<IPin> pin(p), peer;
            PIN_DIRECTION direction;
            pin->QueryDirection(&direction);
            // Input pins and unconnected outputs are passed over; ConnectedTo fails on a pin with
            // no peer.
            if (direction != PINDIR_OUTPUT || FAILED(pin->ConnectedTo(peer.out()))) continue;
            PIN_INFO info{};
            // QueryPinInfo returns pFilter with a reference, which next takes.
            peer->QueryPinInfo(&info);
            ComPtr<IBaseFilter> next(info.pFilter);
            CLSID nextClass = GUID_NULL;
            next->GetClassID(&nextClass);
            return {nextClass, filterName(next.get())};
        }
    }
    // No filter of that class, or none with a connected output pin: GUID_NULL and an empty name.
    return {GUID_NULL, {}};
}

// Skips without QUINTARO_MEDIA, registers the four filter libraries, then gives each test a
// freshly created engine with test hosts.
class FileEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (env("QUINTARO_MEDIA").empty()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
        ASSERT_FALSE(env("QUINTARO_FILE_FIXTURES").empty());
        // Static, so registration runs in the first SetUp only; if it failed, registered stays
        // false and every later test in the process fails here too.
        static const bool registered = registerLibrary("video/filter/QuintaroVideo.ax") == S_OK &&
                                       registerLibrary("audio/filter/QuintaroAudio.ax") == S_OK &&
                                       registerLibrary("platform/mpeg2_splitter/Mpeg2Splitter.ax") == S_OK &&
                                       registerLibrary("platform/overlay_mixer/OverlayMixer.ax") == S_OK;
        ASSERT_TRUE(registered);
        engine = createEngineWithTestHosts();
        ASSERT_TRUE(engine);
    }
    void TearDown() override {
        // Releasing the engine must leave no host alive, whatever the test did.
        if (engine) engine->release();
        EXPECT_EQ(hostRecord().hostsAlive, 0);
    }

    // The live graph's own interface of the given kind.
    template <typename T>
    T* graphPart(const IID& iid) {
        // Returns a reference the caller owns; it stays null when there is no live graph or the
        // graph lacks the interface.
        T* part = nullptr;
        ComPtr<IGraphBuilder> graph(liveGraph());
        if (graph) graph->QueryInterface(iid, reinterpret_cast<void**>(&part));
        return part;
    }

    // True only if the live graph reports State_Running within a one-second wait; no graph or a
    // failing GetState reads as not running.
    bool graphRunning() {
        ComPtr<IMediaControl> control(graphPart<IMediaControl>(IID_IMediaControl));
        OAFilterState state = State_Stopped;
        return control && SUCCEEDED(control->GetState(1000, &state)) && state == State_Running;
    }

    FilePlaybackEngine* engine = nullptr;
};

}  // namespace

// Each file is copied under the case's name, so the extension is what selects the road; the video
// test can then demote it, as "sound.mpg" ends up audio only. Only ".vob" and ".m2v" bring in the
// Overlay Mixer and the video decoder.
TEST_F(FileEngineTest, ClassByExtensionThenByTheVideoTest) {
    const struct {
        const char* name;
        std::string source;
        int fileClass;
        bool mpeg2Filters;  // the engine put in the Overlay Mixer (and our decoders)
    } cases[] = {
        {"movie.mpeg", fixtureFile("clip.mpg"), FILE_CLASS_MPEG1, false},
        {"MOVIE.Mpeg", fixtureFile("clip.mpg"), FILE_CLASS_MPEG1, false},
        {"AVSEQ01.DAT", fixtureFile("clip.mpg"), FILE_CLASS_MPEG1, false},
        // No video window: audio only whatever the extension says.
        {"sound.mpg", fixtureFile("sound.mpg"), FILE_CLASS_AUDIO_ONLY, false},
        {"a.vob", mediaFile("dvd_program.vob"), FILE_CLASS_MPEG2, true},
        {"a.M2V", mediaFile("dvd_program.video.m2v"), FILE_CLASS_MPEG2, true},
        {"a.avi", fixtureFile("clip.avi"), FILE_CLASS_VIDEO, false},
        {"a.mp3", fixtureFile("clip.mp3"), FILE_CLASS_AUDIO_ONLY, false},
        {"movie", fixtureFile("clip.avi"), FILE_CLASS_VIDEO, false},
        {"track", fixtureFile("clip.mp3"), FILE_CLASS_AUDIO_ONLY, false},
        // The last dot is in the folder name: ".clips\movie" matches nothing,
        // so nothing is put in and the program stream renders by its check bytes.
        {"my.clips\\movie", mediaFile("dvd_program.vob"), FILE_CLASS_VIDEO, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = copyAs(c.source, c.name);
        ASSERT_TRUE(engine->open(path.c_str()));
        EXPECT_EQ(engine->getFileClass(), c.fileClass);
        VideoWindowHost* host = nullptr;
        // Every successful open yields a host, audio-only files included.
        engine->getHost(&host);
        EXPECT_TRUE(host);
        ComPtr<IGraphBuilder> graph(liveGraph());
        const std::vector<GraphFilter> filters = filtersOf(graph.get());
        EXPECT_EQ(holds(filters, kOverlayMixerClsid), c.mpeg2Filters);
        if (c.mpeg2Filters) {
            EXPECT_TRUE(holds(filters, CLSID_VideoDecoderFilter));
        }
        // Only class 2 reaches the decoder; class 1 has no MPEG-1 helper here.
        EXPECT_EQ(engine->getBrightness() >= 0, c.fileClass == FILE_CLASS_MPEG2);
        EXPECT_EQ(engine->getContrast() >= 0, c.fileClass == FILE_CLASS_MPEG2);
        EXPECT_EQ(engine->areDecoderPinsConnected() != 0, c.fileClass == FILE_CLASS_MPEG2);
        // The -7 values show whether getVideoSize wrote anything; for audio-only files the call
        // only has to succeed.
        int width = -7, height = -7;
        EXPECT_TRUE(engine->getVideoSize(&width, &height));
        if (c.fileClass != FILE_CLASS_AUDIO_ONLY) {
            EXPECT_GT(width, 0);
        }
        EXPECT_FALSE(engine->isDvd());
        // The test's own graph reference is dropped before close tears the graph down.
        graph.reset();
        engine->close();
        EXPECT_EQ(engine->getFileClass(), c.fileClass);  // kept after close
        DeleteFileA(path.c_str());
    }
}

// Expected graph: reader, our splitter, our video decoder into the Overlay Mixer into the Video
// Renderer, and our audio decoder into the DirectSound renderer, seven filters in all.
TEST_F(FileEngineTest, Mpeg2GraphRunsThroughOurSplitterAndDecoders) {
    ASSERT_TRUE(engine->open(mediaFile("dvd_program.vob").c_str()));
    ComPtr<IGraphBuilder> graph(liveGraph());
    const std::vector<GraphFilter> filters = filtersOf(graph.get());
    for (const CLSID* own :
         {&CLSID_VideoDecoderFilter, &CLSID_AudioDecoderFilter, &kMpeg2SplitterClsid, &kOverlayMixerClsid})
        EXPECT_TRUE(holds(filters, *own));
    // No filter in this graph may carry "GStreamer" in its name.
    for (const GraphFilter& f : filters) EXPECT_EQ(f.name.find(L"GStreamer"), std::wstring::npos);
    EXPECT_EQ(filters.size(), 7u);  // reader, splitter, two decoders, mixer, two renderers
    // Added unnamed, the engine's filters carry the graph's numbers.
    EXPECT_EQ(downstreamOf(graph.get(), kMpeg2SplitterClsid).clsid, CLSID_VideoDecoderFilter);  // "Video" first
    EXPECT_EQ(downstreamOf(graph.get(), CLSID_VideoDecoderFilter).clsid, kOverlayMixerClsid);
    EXPECT_EQ(downstreamOf(graph.get(), kOverlayMixerClsid).name, L"Video Renderer");
    // The audio decoder's output must reach the renderer the graph names "Default DirectSound
    // Device".
    EXPECT_EQ(downstreamOf(graph.get(), CLSID_AudioDecoderFilter).name, L"Default DirectSound Device");
    // For this class-2 graph the decoder pins read as connected (1).
    EXPECT_EQ(engine->areDecoderPinsConnected(), 1);
}

TEST_F(FileEngineTest, VolumeAndBalanceMapOntoTheGraphsBasicAudio) {
    ASSERT_TRUE(engine->open(fixtureFile("clip.mp3").c_str()));
    ComPtr<IBasicAudio> audio(graphPart<IBasicAudio>(IID_IBasicAudio));
    ASSERT_TRUE(audio);
    // Volume 1..250 is written as (volume - 250) * 20 hundredths of a decibel, so 1 gives -4980
    // and 125 gives -2500; 0 is written as -10000. Anything above 250, unsigned(-1) included, is
    // written as 0 and reads back 250.
    const struct {
        unsigned volume;
        long written;
        int readBack;
    } volumes[] = {{0, -10000, 0}, {1, -4980, 1},  {125, -2500, 125},     {250, 0, 250},
                   {251, 0, 250},  {1000, 0, 250}, {unsigned(-1), 0, 250}};
    for (const auto& v : volumes) {
        SCOPED_TRACE(v.volume);
        engine->setVolume(v.volume);
        long written = 1;
        ASSERT_HRESULT_SUCCEEDED(audio->get_Volume(&written));
        EXPECT_EQ(written, v.written);
        EXPECT_EQ(engine->getVolume(), v.readBack);
    }
    const struct {
        long basicAudio;
        int reads;
    } readVolumes[] = {{-6000, -50}, {-5000, 0}, {-10000, 0}, {-9990, -249}};
    for (const auto& r : readVolumes) {
        // Written on the graph directly, past the engine, to check the reverse mapping: value / 20
        // + 250, truncated toward zero. -6000 reads -50, -9990 reads -499 + 250 = -249, and -10000
        // reads 0.
        ASSERT_HRESULT_SUCCEEDED(audio->put_Volume(r.basicAudio));
        EXPECT_EQ(engine->getVolume(), r.reads) << r.basicAudio;
    }
    // Balance is written as balance * 80, so -1 gives -80, 3 gives 240 and ±125 gives ±10000.
    const struct {
        int balance;
        long written;
    } balances[] = {{-125, -10000}, {125, 10000}, {0, 0}, {-1, -80}, {3, 240}};
    for (const auto& b : balances) {
        engine->setBalance(b.balance);
        long written = 1;
        ASSERT_HRESULT_SUCCEEDED(audio->get_Balance(&written));
        EXPECT_EQ(written, b.written) << b.balance;
        EXPECT_EQ(engine->getBalance(), b.balance);
    }
    // Read back as value / 80 truncated toward zero: -79 and 79 read 0, -80 and -159 read -1,
    // 10000 reads 125.
    const struct {
        long basicAudio;
        int reads;
    } readBalances[] = {{-79, 0}, {79, 0}, {-80, -1}, {-159, -1}, {10000, 125}};
    for (const auto& r : readBalances) {
        ASSERT_HRESULT_SUCCEEDED(audio->put_Balance(r.basicAudio));
        EXPECT_EQ(engine->getBalance(), r.reads) << r.basicAudio;
    }
    // Audio only: no picture to save, no picture settings.
    EXPECT_EQ(engine->getFileClass(), FILE_CLASS_AUDIO_ONLY);
    // Audio only: no snapshot and no picture settings (brightness -1).
    EXPECT_FALSE(engine->canSnapshot());
    EXPECT_EQ(engine->getBrightness(), -1);
}

// Brightness 0..255 reads back as set, with 128 as the decoder's 0. Contrast outside 64..192 and
// stride outside -64..64 are ignored and leave the previous value in place.
TEST_F(FileEngineTest, PictureSettingsReachTheDecoderWithinTheirLimits) {
    ASSERT_TRUE(engine->open(mediaFile("dvd_program.vob").c_str()));
    ASSERT_EQ(engine->getFileClass(), FILE_CLASS_MPEG2);
    EXPECT_EQ(engine->getBrightness(), 128);  // the decoder's 0
    const struct { int set, reads; } brightness[] = {{138, 138}, {0, 0}, {255, 255}, {128, 128}};
    for (const auto& b : brightness) {
        engine->setBrightness(b.set);
        EXPECT_EQ(engine->getBrightness(), b.reads) << b.set;
    }
    const struct {
        unsigned set;
        int reads;  // after starting from 100
    } contrast[] = {{63, 100}, {64, 64}, {192, 192}, {193, 100}, {unsigned(-64), 100}, {128, 128}};
    for (const auto& c : contrast) {
        // Reset to 100 before each try, so an ignored value shows up as 100; unsigned(-64) is far
        // above 192 and is ignored too.
        engine->setContrast(100);
        engine->setContrast(c.set);
        EXPECT_EQ(engine->getContrast(), c.reads) << c.set;
    }
    const struct {
        int set, reads;  // after starting from 8
    } strides[] = {{-65, 8}, {-64, -64}, {64, 64}, {65, 8}, {0, 0}};
    for (const auto& s : strides) {
        // Reset to 8 first, so an ignored value reads 8: -65 and 65 are just outside the range.
        engine->setStrideAdjust(8);
        engine->setStrideAdjust(s.set);
        EXPECT_EQ(engine->getStrideAdjust(), s.reads) << s.set;
    }
    engine->setFlip(1);
    EXPECT_EQ(engine->getFlip(), 1);
    engine->setFlip(0);
    EXPECT_EQ(engine->getFlip(), 0);
    // The extension gets the decoder for class 2 only.
    EXPECT_TRUE(engine->hasDecoderExtension());
    engine->applyDecoderExtension(7);
    engine->close();
    ASSERT_TRUE(engine->open(fixtureFile("clip.avi").c_str()));
    engine->applyDecoderExtension(8);
    // On the .avi the contrast set is not kept (-1), and stride and flip read 0.
    engine->setContrast(100);
    EXPECT_EQ(engine->getContrast(), -1);
    EXPECT_EQ(engine->getStrideAdjust(), 0);
    EXPECT_EQ(engine->getFlip(), 0);
    ASSERT_EQ(hostRecord().applied.size(), 2u);
    EXPECT_EQ(hostRecord().applied[0].value, 7);
    EXPECT_TRUE(hostRecord().applied[0].withDecoder);
    EXPECT_EQ(hostRecord().applied[1].value, 8);
    EXPECT_FALSE(hostRecord().applied[1].withDecoder);
}

TEST_F(FileEngineTest, TimeInSecondsFromStartToStop) {
    ASSERT_TRUE(engine->open(mediaFile("dvd_program.vob").c_str()));
    // This program stream lasts between 2 and 3 whole seconds.
    const int duration = engine->getDuration();
    EXPECT_GE(duration, 2);
    EXPECT_LE(duration, 3);
    EXPECT_EQ(engine->getPosition(), 0);
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_STOPPED);
    engine->play();
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_PLAYING);
    // Pumps messages until the position reaches 1 s, for at most 10 s.
    EXPECT_TRUE(pumpMessagesUntil([&] { return engine->getPosition() >= 1; }, 10000));
    engine->pause();
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_PAUSED);
    engine->stop();
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_STOPPED);
    EXPECT_EQ(engine->getPosition(), 0);
    // A seek while stopped moves the position without starting playback; a negative seek lands on
    // 0.
    engine->seek(2);
    EXPECT_EQ(engine->getPosition(), 2);
    engine->seek(-5);  // before the start: the start
    EXPECT_EQ(engine->getPosition(), 0);
}

// Both divide 100 ns media time by 10,000,000, truncating toward zero, so 29999999 gives 2 and
// -10000000 gives -1. Only durationSeconds(0) differs, reading 1. seekTarget multiplies in 64 bits
// and turns negative seconds into 0.
TEST(FileEngineUnits, SecondsFromMediaTime) {
    const struct {
        int64_t mediaTime;
        int duration, position;
    } cases[] = {{0, 1, 0}, {1, 0, 0}, {9999999, 0, 0}, {10000000, 1, 1}, {29999999, 2, 2}, {-10000000, -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(durationSeconds(c.mediaTime), c.duration) << c.mediaTime;
        EXPECT_EQ(positionSeconds(c.mediaTime), c.position) << c.mediaTime;
    }
    EXPECT_EQ(seekTarget(3), 30000000);
    EXPECT_EQ(seekTarget(300000), int64_t(300000) * 10000000);  // past 32 bits
    EXPECT_EQ(seekTarget(-1), 0);
}

// End of stream is passed to the host as exactly one command, both parameters 0; the engine keeps
// reporting PLAYING after it.
TEST_F(FileEngineTest, EndOfStreamPostsOneCompletionAndKeepsPlaying) {
    ASSERT_TRUE(engine->open(mediaFile("two_audio.vob").c_str()));
    engine->play();
    EXPECT_TRUE(pumpMessagesUntil([&] { return completionsPosted() > 0; }, 30000));
    // Half a second more pumping would catch a duplicate completion.
    pumpMessagesFor(500);
    EXPECT_EQ(completionsPosted(), 1u);
    EXPECT_EQ(hostRecord().commands.size(), 1u);  // other events are only freed
    EXPECT_EQ(hostRecord().commands[0].param1, 0);
    EXPECT_EQ(hostRecord().commands[0].param2, 0);
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_PLAYING);
    engine->stop();
    EXPECT_EQ(engine->getPosition(), 0);
    // Played again from the start, it completes again.
    engine->play();
    EXPECT_TRUE(pumpMessagesUntil([&] { return completionsPosted() > 1; }, 30000));
    EXPECT_EQ(completionsPosted(), 2u);
}

// Wine's GStreamer graphs (MPEG-1, AVI) never end after a seek made while
// they stream, and hang in a stop after one: a seek back while playing and a
// stop while playing each leave the file playing to its end again.
TEST_F(FileEngineTest, EndsAgainAfterASeekWhilePlayingAndAfterAStop) {
    for (const char* file : {"player/mpeg1.mpg", "player/clip.avi", "two_audio.vob"}) {
        SCOPED_TRACE(file);
        hostRecord().commands.clear();
        ASSERT_TRUE(engine->open(mediaFile(file).c_str()));
        engine->play();
        ASSERT_TRUE(pumpMessagesUntil([&] { return engine->getPosition() >= 1; }, 10000));
        // A seek back while playing must leave the graph running, near the start, and still end.
        engine->seek(0);
        EXPECT_EQ(engine->getState(), PLAYBACK_STATE_PLAYING);
        EXPECT_TRUE(graphRunning());
        EXPECT_LE(engine->getPosition(), 1);
        EXPECT_TRUE(pumpMessagesUntil([&] { return completionsPosted() > 0; }, 20000)) << "no end after the seek";
        // Played again after the end and sought to 0; the completions counted before this are
        // cleared first.
        engine->play();
        hostRecord().commands.clear();
        engine->seek(0);
        ASSERT_TRUE(pumpMessagesUntil([&] { return engine->getPosition() >= 1; }, 10000));
        // A stop mid-play rewinds to 0 and stops the graph; the next play must reach the end once
        // more.
        engine->stop();
        EXPECT_EQ(engine->getPosition(), 0);
        EXPECT_FALSE(graphRunning());
        engine->play();
        EXPECT_TRUE(pumpMessagesUntil([&] { return completionsPosted() > 0; }, 20000)) << "no end after the stop";
        engine->close();
    }
}

// Close leaves the state STOPPED, so the next file's graph sits stopped until play; a third open
// replaces the graph and still leaves only one host alive.
TEST_F(FileEngineTest, CloseRecordsStoppedSoTheNextFilePlays) {
    ASSERT_TRUE(engine->open(mediaFile("dvd_program.vob").c_str()));
    engine->play();
    ASSERT_TRUE(graphRunning());
    engine->close();
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_STOPPED);
    ASSERT_TRUE(engine->open(mediaFile("two_audio.vob").c_str()));
    EXPECT_FALSE(graphRunning());
    engine->play();
    EXPECT_TRUE(graphRunning());
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_PLAYING);
    // A second open replaces the graph: one host at a time.
    ASSERT_TRUE(engine->open(fixtureFile("clip.mp3").c_str()));
    EXPECT_EQ(hostRecord().hostsAlive, 1);
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_STOPPED);
}

TEST_F(FileEngineTest, TwoAudioStreamsListedAndSwitched) {
    ASSERT_TRUE(engine->open(mediaFile("two_audio.vob").c_str()));
    EXPECT_TRUE(engine->hasStreamSelect());
    EXPECT_EQ(engine->getStreamCount(), 2u);
    EXPECT_EQ(engine->getCurrentStream(), 0);
    // Preset so the test sees whether getStreamLanguage wrote.
    LCID language = 0x1234;
    engine->getStreamLanguage(0, &language);
    EXPECT_EQ(language, 0u);  // a program stream names no language
    engine->play();
    EXPECT_TRUE(pumpMessagesUntil([&] { return engine->getPosition() >= 1; }, 10000));
    // Switched mid-play; the current stream follows, and playback still ends.
    engine->selectStream(1);
    EXPECT_EQ(engine->getCurrentStream(), 1);
    EXPECT_TRUE(pumpMessagesUntil([&] { return completionsPosted() > 0; }, 30000))
        << "the switched stream plays to its end";
    engine->stop();
    engine->selectStream(0);
    EXPECT_EQ(engine->getCurrentStream(), 0);
}

// Neither a bare MPEG-2 video stream nor an AVI offers streams: count 0, current -1, and
// selectStream(0) must do no harm.
TEST_F(FileEngineTest, NoStreamSelectionWithoutStreams) {
    const struct {
        std::string path;
        int fileClass;
    } cases[] = {{mediaFile("dvd_program.video.m2v"), FILE_CLASS_MPEG2}, {fixtureFile("clip.avi"), FILE_CLASS_VIDEO}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(engine->open(c.path.c_str()));
        EXPECT_EQ(engine->getFileClass(), c.fileClass);
        EXPECT_FALSE(engine->hasStreamSelect());
        EXPECT_EQ(engine->getStreamCount(), 0u);
        EXPECT_EQ(engine->getCurrentStream(), -1);
        LCID language = 0x1234;
        engine->getStreamLanguage(0, &language);
        // For the .avi the language is left as it was; the .m2v case is not checked.
        if (c.fileClass != FILE_CLASS_MPEG2) {
            EXPECT_EQ(language, 0x1234u);
        }
        engine->selectStream(0);
    }
}

// Without a graph every operation reads not available and does nothing:
// before any open, after a refused open and after close.
TEST_F(FileEngineTest, WithoutAGraphEverythingReadsNotAvailable) {
    // A folder of 200 characters lets the file name fill the path to exactly 259.
    const std::string longFolder = tempFolder() + "\\" + std::string(200, 'd');
    CreateDirectoryA(longFolder.c_str(), nullptr);
    // A file whose path is exactly 259 characters opens; anything under it is
    // longer and is refused instead of being cut back to that file.
    std::string longFile = longFolder + "\\";
    // The 'f' run takes up whatever the prefix leaves: a prefix of 230 characters gets 25 of them
    // plus ".vob", 259 in all.
    longFile += std::string(259 - longFile.size() - 4, 'f') + ".vob";
    ASSERT_EQ(longFile.size(), 259u);
    ASSERT_TRUE(CopyFileA(mediaFile("two_audio.vob").c_str(), longFile.c_str(), FALSE));
    ASSERT_TRUE(engine->open(longFile.c_str()));
    engine->close();

    // Each stage is followed by the same checks; only the "after close" stage opens, and it plays
    // and closes before them.
    const struct {
        const char* stage;
        std::string path;  // empty: no open
        bool refuseHost;
    } stages[] = {{"before open", "", false},
                  {"missing file", mediaFile("no_such_file.vob"), false},
                  {"path past 259 characters", longFile + "\\x.vob", false},
                  {"host refuses the video window", mediaFile("two_audio.vob"), true},
                  {"after close", mediaFile("two_audio.vob"), false}};
    for (const auto& s : stages) {
        SCOPED_TRACE(s.stage);
        hostRecord().refuseVideoWindow = s.refuseHost;
        if (!s.path.empty()) {
            const bool opened = engine->open(s.path.c_str());
            EXPECT_EQ(opened, std::string(s.stage) == "after close");
            if (opened) {
                engine->play();
                engine->close();
            }
        }
        EXPECT_EQ(hostRecord().hostsAlive, 0);
        // Preset to a non-null value, so getHost must write null rather than leave it alone.
        VideoWindowHost* host = reinterpret_cast<VideoWindowHost*>(1);
        engine->getHost(&host);
        EXPECT_EQ(host, nullptr);
        engine->play();
        engine->pause();
        engine->stop();
        engine->seek(1);
        engine->setVolume(100);
        engine->setBalance(1);
        engine->setBrightness(1);
        engine->setContrast(100);
        engine->setFlip(1);
        engine->setStrideAdjust(4);
        engine->selectStream(1);
        EXPECT_EQ(engine->getState(), PLAYBACK_STATE_STOPPED);
        EXPECT_EQ(engine->getDuration(), 0);
        EXPECT_EQ(engine->getPosition(), 0);
        EXPECT_EQ(engine->getVolume(), 0);
        EXPECT_EQ(engine->getBalance(), 0);
        EXPECT_EQ(engine->getBrightness(), -1);
        EXPECT_EQ(engine->getContrast(), -1);
        EXPECT_EQ(engine->getFlip(), 0);
        EXPECT_EQ(engine->getStrideAdjust(), 0);
        EXPECT_EQ(engine->areDecoderPinsConnected(), 0);
        EXPECT_FALSE(engine->canSnapshot());
        EXPECT_FALSE(engine->snapshot((tempFolder() + "\\none.bmp").c_str()));
        // The -7 values must survive a getVideoSize that fails.
        int width = -7, height = -7;
        EXPECT_FALSE(engine->getVideoSize(&width, &height));
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -7);
        EXPECT_FALSE(engine->hasStreamSelect());
        EXPECT_EQ(engine->getStreamCount(), 0u);
        EXPECT_EQ(engine->getCurrentStream(), -1);
    }
    // Later tests expect hosts that accept the video window.
    hostRecord().refuseVideoWindow = false;
    DeleteFileA(longFile.c_str());
    RemoveDirectoryA(longFolder.c_str());
}

// A second createComponent returns the same engine and raises refCount from 1 to 2; the release
// brings it back to 1 for TearDown.
TEST_F(FileEngineTest, OneEnginePerProcess) {
    auto* again = static_cast<FilePlaybackEngine*>(createComponent(COMPONENT_ID_FILE_PLAYBACK_ENGINE));
    EXPECT_EQ(again, engine);
    EXPECT_EQ(engine->refCount, 2);
    again->release();
    EXPECT_EQ(engine->refCount, 1);
}

// Expected host calls in order: attachVideoWindow, setMessageCallback, getNotifyWindow, then
// release at close. A refused video window fails open, leaving only attachVideoWindow and release.
TEST_F(FileEngineTest, HostIsAttachedThenGivenTheCallbackThenAskedForItsWindow) {
    const struct {
        const char* what;
        std::string path;
        bool refuseHost;
        std::vector<std::string> calls;  // up to and including close
    } cases[] = {
        {"video file",
         fixtureFile("clip.avi"),
         false,
         {"attachVideoWindow", "setMessageCallback", "getNotifyWindow", "release"}},
        {"sound alone gets a host as well",
         fixtureFile("clip.mp3"),
         false,
         {"attachVideoWindow", "setMessageCallback", "getNotifyWindow", "release"}},
        {"class 2",
         mediaFile("dvd_program.vob"),
         false,
         {"attachVideoWindow", "setMessageCallback", "getNotifyWindow", "release"}},
        {"host refuses the video window", mediaFile("dvd_program.vob"), true, {"attachVideoWindow", "release"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hostRecord().clear();
        hostRecord().refuseVideoWindow = c.refuseHost;
        const bool opened = engine->open(c.path.c_str());
        EXPECT_EQ(opened, !c.refuseHost);
        if (opened) {
            EXPECT_TRUE(hostRecord().callback);
            // The callback's context is the engine itself.
            EXPECT_EQ(hostRecord().callbackContext, static_cast<void*>(engine));
            // The graph posts its message to the host's window, instance data 0.
            MSG posted{};
            // A graph message is fetched and checked: the host's notify window,
            // WM_FILEGRAPH_NOTIFY, and zero in both parameters.
            ASSERT_TRUE(liveGraphNotifies(&posted));
            EXPECT_EQ(posted.hwnd, liveNotifyWindow());
            EXPECT_EQ(posted.message, WM_FILEGRAPH_NOTIFY);
            EXPECT_EQ(posted.wParam, WPARAM(0));
            EXPECT_EQ(posted.lParam, LPARAM(0));
        }
        // "release" (not "release while notified"): the notification window
        // was cleared before the host went.
        engine->close();
        EXPECT_EQ(hostRecord().calls, c.calls);
        EXPECT_EQ(hostRecord().hostsAlive, 0);
    }
    hostRecord().refuseVideoWindow = false;
}

namespace {

// Calls the operation in `slot` of a component's table through the table
// alone, as a package built on its own does.
template <typename R, typename... A>
R callSlot(void* object, int slot, A... args) {
#if defined(__i386__)
    using Operation = R(__attribute__((thiscall))*)(void*, A...);
#else
    using Operation = R (*)(void*, A...);
#endif
    // The object's first pointer-sized word is its table; the entry at slot is cast and called
    // with the object as its first argument, which 32-bit x86 passes in ECX under thiscall.
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<Operation>(table[slot])(object, args...);
}

}  // namespace

// Reaches the engine's operations by table position alone, so moving them in the engine breaks
// this; the answers must match the direct calls, first for two_audio.vob and then for clip.avi.
TEST_F(FileEngineTest, OwnOperationsAnswerAtTheirPositions) {
    ASSERT_TRUE(engine->open(mediaFile("two_audio.vob").c_str()));
    void* table = engine;
    EXPECT_EQ(callSlot<int>(table, 33), FILE_CLASS_MPEG2);  // getFileClass
    EXPECT_TRUE(callSlot<bool>(table, 34));                 // hasStreamSelect
    EXPECT_EQ(callSlot<unsigned>(table, 38), 2u);           // getStreamCount
    EXPECT_EQ(callSlot<int>(table, 35), 0);                 // getCurrentStream
    callSlot<void>(table, 36, 1);                           // selectStream
    EXPECT_EQ(callSlot<int>(table, 35), 1);
    LCID language = 0x1234;
    callSlot<void>(table, 37, 1, &language);  // getStreamLanguage
    EXPECT_EQ(language, 0u);
    engine->close();
    ASSERT_TRUE(engine->open(fixtureFile("clip.avi").c_str()));
    EXPECT_EQ(callSlot<int>(table, 33), FILE_CLASS_VIDEO);
    EXPECT_FALSE(callSlot<bool>(table, 34));
    EXPECT_EQ(callSlot<int>(table, 35), -1);
    EXPECT_EQ(callSlot<unsigned>(table, 38), 0u);
}

namespace {

// Writes the bytes in binary mode, so nothing is translated; a file that cannot be opened fails
// the test, yet its path is still returned.
std::string writeTemp(const std::string& name, const std::string& bytes) {
    const std::string path = tempFolder() + "\\" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(file) << path;
    if (file) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

// Each step advances a linear congruential state and keeps bits 16..23 as the byte, so a given
// seed always yields the same bytes.
std::string randomBytes(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = char(seed >> 16);
    }
    return bytes;
}

// The first `size` bytes of a file.
std::string headOf(const std::string& path, size_t size) { return readTextFile(path).substr(0, size); }

}  // namespace

// Wine's GStreamer splitter takes no part in a graph the MPEG-2 Splitter
// is meant to split: a ".vob" the stand-in refuses (an MPEG-1 system stream
// here) fails to open rather than playing past the own decoders. Under load
// that splitter never came back from a lone navigation pack.
TEST_F(FileEngineTest, AVobTheMpeg2SplitterRefusesIsNotRenderedByWinesSplitter) {
    const std::string path = copyAs(fixtureFile("clip.mpg"), "mpeg1.vob");
    // The MPEG-1 stream named ".vob" must fail to open and release its host.
    EXPECT_FALSE(engine->open(path.c_str()));
    EXPECT_EQ(hostRecord().hostsAlive, 0);
    DeleteFileA(path.c_str());
    // The same file under its own name still plays through Wine's splitter.
    const std::string mpeg1 = copyAs(fixtureFile("clip.mpg"), "mpeg1.mpg");
    // The same bytes under ".mpg" open.
    EXPECT_TRUE(engine->open(mpeg1.c_str()));
    engine->close();
    DeleteFileA(mpeg1.c_str());
}

// Damaged files made here: none crashes or hangs the engine; a file that
// cannot be played fails open with everything released, one whose start is
// whole opens and plays what is there to its end.
TEST_F(FileEngineTest, EmptyRandomAndTruncatedFilesFailOrPlayWhatIsThere) {
    enum Outcome { kRefused, kPlaysToItsEnd };
    const std::string vob = readTextFile(mediaFile("dvd_program.vob"));
    // Over 1 MB, so a third plus 1000 bytes still ends inside the stream's data.
    ASSERT_GT(vob.size(), 1000000u);
    const struct {
        const char* name;
        std::string bytes;
        Outcome outcome;
        int fileClass;  // when it plays
    } cases[] = {
        {"empty.vob", "", kRefused, 0},
        {"empty.m2v", "", kRefused, 0},
        {"empty.mpg", "", kRefused, 0},
        {"empty.avi", "", kRefused, 0},
        {"empty", "", kRefused, 0},
        {"random.vob", randomBytes(256 * 1024, 1), kRefused, 0},
        {"random.m2v", randomBytes(256 * 1024, 2), kRefused, 0},
        {"random.mpg", randomBytes(256 * 1024, 3), kRefused, 0},
        {"random.avi", randomBytes(256 * 1024, 4), kRefused, 0},
        {"random", randomBytes(256 * 1024, 5), kRefused, 0},
        // The program stream cut inside a pack, a third of the way in.
        {"cut.vob", vob.substr(0, vob.size() / 3 + 1000), kPlaysToItsEnd, FILE_CLASS_MPEG2},
        {"cut.m2v", headOf(mediaFile("dvd_program.video.m2v"), 100000), kPlaysToItsEnd, FILE_CLASS_MPEG2},
        {"cut.mpg", headOf(fixtureFile("clip.mpg"), 60000), kPlaysToItsEnd, FILE_CLASS_MPEG1},
        {"cut.avi", headOf(fixtureFile("clip.avi"), 60000), kPlaysToItsEnd, FILE_CLASS_VIDEO},
        {"cut.mp3", headOf(fixtureFile("clip.mp3"), 4000), kPlaysToItsEnd, FILE_CLASS_AUDIO_ONLY},
        // Only the first pack of the program stream.
        {"one_pack.vob", vob.substr(0, 2048), kRefused, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A call that never returns prints no trace: the file it hangs on
        // is the last one named here.
        std::printf("[ FILE     ] %s\n", c.name);
        // Flushed so the name is printed before any call that might hang.
        std::fflush(stdout);
        hostRecord().commands.clear();
        const std::string path = writeTemp(c.name, c.bytes);
        const bool opened = engine->open(path.c_str());
        // Opening succeeds exactly for the cases expected to play.
        EXPECT_EQ(opened, c.outcome == kPlaysToItsEnd);
        if (opened) {
            EXPECT_EQ(engine->getFileClass(), c.fileClass);
            // A cut file may report a short duration, but never a negative one.
            EXPECT_GE(engine->getDuration(), 0);
            engine->play();
            EXPECT_TRUE(pumpMessagesUntil([&] { return completionsPosted() > 0; }, 30000))
                << "no end of playback within 30 s";
            engine->stop();
            EXPECT_EQ(engine->getPosition(), 0);
            engine->close();
        }
        // Whether refused or played, each case leaves no host, getHost writes null, and nothing
        // can be snapshotted.
        EXPECT_EQ(hostRecord().hostsAlive, 0);
        VideoWindowHost* host = reinterpret_cast<VideoWindowHost*>(1);
        engine->getHost(&host);
        EXPECT_EQ(host, nullptr);
        EXPECT_FALSE(engine->canSnapshot());
        DeleteFileA(path.c_str());
    }
}
