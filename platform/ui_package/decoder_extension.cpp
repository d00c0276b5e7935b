/*
 * Switches the own decoder's closed captions for values 0 and 1 only, and traces the HRESULT; with
 * no decoder it traces E_POINTER.
 */
#include "decoder_extension.h"

#include "../../video/filter/video_decoder_control.h"
#include "ui_package.h"

void DecoderExtensionImpl::applyToDecoder(int value, IVideoDecoderControl* decoder) {
    if (value != DECODER_EXTENSION_CAPTIONS_OFF && value != DECODER_EXTENSION_CAPTIONS_ON) return;
    HRESULT result = decoder ? decoder->enableClosedCaptions(value == DECODER_EXTENSION_CAPTIONS_ON) : E_POINTER;
    playerServices().trace("QuintaroUi playback: captions %s: 0x%08lX", value ? "on" : "off",
                           static_cast<unsigned long>(result));
}
