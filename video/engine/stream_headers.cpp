// Header parsing: keeps the fields the engine uses, skips the rest by length.
#include "video/engine/stream_headers.h"

#include "video/engine/bitstream_ring.h"
#include "video/engine/pts_map.h"
#include "video/engine/quant_matrices.h"

namespace mpeg2 {

// With no callback, or one that returns false, parseExtensionsAndUserData skips the user data
// start code and the data after it.
void setUserDataCallback(UserDataCallback callback) { userDataCallback = callback; }

namespace {

// Skips a run of 8-bit fields each announced by a 1 bit, and the closing 0.
// Checked on every round so a stream of 1 bits cannot run past the data.
bool skipExtraInformation() {
    // Each 1 bit is followed by an 8-bit field. The first 0 bit ends the run.
    while (readBits(1)) {
        skipBits(8);
        if (!ringCheckpoint()) return false;
    }
    return true;
}

void parseSequenceExtension() {
    SequenceState& s = sequenceState;
    skipBits(8);  // profile_and_level_indication
    s.progressiveSequence = int32_t(readBits(1));
    s.chromaFormat = int32_t(readBits(2));
    // The two extension bits go above the 12 bits from the sequence header, and the mask keeps
    // only those 12. With extension 0 the size stays 720 if the header gave 720.
    s.horizontalSize = (s.horizontalSize & 0x0FFF) | int32_t(readBits(2) << 12);
    s.verticalSize = (s.verticalSize & 0x0FFF) | int32_t(readBits(2) << 12);
    skipBits(12 + 1);  // bit_rate_extension, marker_bit
    // vbv_buffer_size_extension supplies bits 10 and up, above the 10 bits of the header.
    s.vbvBufferSize = (s.vbvBufferSize & 0x3FF) | int32_t(readBits(8) << 10);
    skipBits(1 + 2 + 5);  // low_delay, frame_rate_extension_n/_d
}

void parseSequenceDisplayExtension() {
    skipBits(3);                    // video_format
    if (readBits(1)) skipBits(24);  // colour description
    skipBits(14 + 1 + 14);
}

void parseQuantMatrixExtension() {
    loadQuantMatrices(false);
    // The chroma matrices are not used. Each one present is 64 bytes, read past as 16 x 32 bits.
    for (int chroma = 0; chroma < 2; ++chroma) {
        if (readBits(1)) {
            for (int i = 0; i < 16; ++i) skipBits(32);
        }
    }
}

void parsePictureCodingExtension() {
    PictureState& p = pictureState;
    p.fCode[0][0] = int32_t(readBits(4));
    p.fCode[0][1] = int32_t(readBits(4));
    p.fCode[1][0] = int32_t(readBits(4));
    p.fCode[1][1] = int32_t(readBits(4));
    p.intraDcPrecision = int32_t(readBits(2));
    // Read by the slice layer to choose frame or field prediction, DCT and destination rows.
    p.pictureStructure = int32_t(readBits(2));
    p.topFieldFirst = int32_t(readBits(1));
    p.framePredFrameDct = int32_t(readBits(1));
    p.concealmentMotionVectors = int32_t(readBits(1));
    p.qScaleType = int32_t(readBits(1));
    p.intraVlcFormat = int32_t(readBits(1));
    p.alternateScan = int32_t(readBits(1));
    p.repeatFirstField = int32_t(readBits(1));
    skipBits(2);                    // chroma_420_type, progressive_frame
    if (readBits(1)) skipBits(20);  // composite display fields
}

void parseExtension() {
    switch (readBits(4)) {
        case 1: parseSequenceExtension(); break;
        case 2: parseSequenceDisplayExtension(); break;
        case 3: parseQuantMatrixExtension(); break;
        case 4:
            // Extension id 4 is read past by its 84 fixed bits.
            skipBits(32);
            skipBits(32);
            skipBits(20);
            break;
        case 7: break;  // picture display extension: centre offsets not kept
        case 8: parsePictureCodingExtension(); break;
        default: break;  // scalable and reserved extensions: skipped to the next start code
    }
    // The result is read through DecoderErrorCode by parseExtensionsAndUserData.
    ringCheckpoint();
}

}  // namespace

void parseExtensionsAndUserData() {
    nextStartCode();
    // Only an under-run stops the walk early. Other error codes do not end it.
    while (DecoderErrorCode != kErrorRingUnderrun) {
        uint32_t code = peekBits(32);
        if (code == kExtensionStartCode) {
            skipBits(32);
            parseExtension();
            if (DecoderErrorCode == kErrorRingUnderrun) return;
        } else if (code == kUserDataStartCode) {
            // When the callback returns true, nothing is skipped here, and the read position is
            // left as the callback set it before nextStartCode runs.
            if (!(userDataCallback && userDataCallback())) skipBits(32);
            if (DecoderErrorCode == kErrorRingUnderrun) return;
        } else {
            return;
        }
        nextStartCode();
    }
}

void parseSequenceHeader() {
    SequenceState& s = sequenceState;
    s.horizontalSize = int32_t(readBits(12));
    s.verticalSize = int32_t(readBits(12));
    s.aspectRatioInformation = int32_t(readBits(4));
    s.frameRateCode = int32_t(readBits(4));
    skipBits(18 + 1);  // bit_rate_value, marker_bit
    s.vbvBufferSize = int32_t(readBits(10));
    skipBits(1);  // constrained_parameters_flag
    loadQuantMatrices(true);
    if (!ringCheckpoint()) return;
    parseExtensionsAndUserData();
}

void parseGopHeader() {
    skipBits(27);
    if (!ringCheckpoint()) return;
    parseExtensionsAndUserData();
}

void parsePictureHeader() {
    PictureState& p = pictureState;
    skipBits(10);  // temporal_reference
    p.pictureCodingType = int32_t(readBits(3));
    skipBits(16);  // vbv_delay
    if (p.pictureCodingType == kPictureP || p.pictureCodingType == kPictureB) skipBits(4);
    if (p.pictureCodingType == kPictureB) skipBits(4);
    if (!skipExtraInformation()) return;
    if (!ringCheckpoint()) return;
    parseExtensionsAndUserData();
}

int parseHeadersToPicture() {
    nextStartCode();
    if (DecoderErrorCode) return 0;
    for (;;) {
        // This is the byte of the start code itself, taken before it is read. findPictureTime
        // measures the stored sample positions back from it along the ring.
        const uint32_t at = (bitstreamRing.readPosition / 8) % kRingBytes;
        uint32_t code = readBits(32);
        if (code == kPictureStartCode) {
            ptsMap.pictureStart = at;
            parsePictureHeader();
            // Only an under-run gives 0. Other header errors still report the picture as found.
            return DecoderErrorCode == kErrorRingUnderrun ? 0 : 1;
        }
        if (code == kSequenceHeaderCode) {
            parseSequenceHeader();
        } else if (code == kGroupStartCode) {
            parseGopHeader();
        }
        // Anything else (slices of a skipped picture, sequence end, stray
        // extensions or user data, system codes) is dropped with its data.
        nextStartCode();
        if (DecoderErrorCode) return 0;
    }
}

int parseSliceHeader() {
    int extension = 0;
    // slice_vertical_position_extension is coded only when vertical_size is above 2800. Otherwise
    // rows past 0xAF cannot be addressed.
    if (sequenceState.verticalSize > 2800) extension = int(readBits(3));
    // A forbidden code sets kErrorInvalidQuantiserScale. decodeSlice checks for that value and
    // abandons only the slice.
    setQuantiserScale();
    if (!skipExtraInformation()) return 0;
    if (!ringCheckpoint()) return 0;
    return extension;
}

}  // namespace mpeg2
