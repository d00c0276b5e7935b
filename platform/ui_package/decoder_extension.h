// The package's DecoderExtension: the closed captions of the own video
// decoder switched by value (DECODER_EXTENSION_CAPTIONS_OFF or _ON).
#pragma once

#include "../../player/framework/component_kinds.h"
#include "../../player/framework/playback_components.h"

constexpr int DECODER_EXTENSION_CAPTIONS_OFF = 0;
constexpr int DECODER_EXTENSION_CAPTIONS_ON = 1;

class DecoderExtensionImpl final : public OwnedComponent<DecoderExtension, DecoderExtensionImpl> {
public:
    bool init() override { return true; }
    // Other values, and a graph without the own decoder, change nothing.
    void applyToDecoder(int value, IVideoDecoderControl* decoder) override;
};
