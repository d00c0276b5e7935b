// IVideoDecoderControl: the host's settings, taken on its own thread.
#include <algorithm>
#include <cstring>
#include <vector>

#include "video/engine/engine_state.h"
#include "video/filter/filter_records.h"
#include "video/filter/output_control.h"
#include "video/filter/video_decoder_filter.h"

namespace {

// The copy getCurrentFrame hands out; decoding never writes into it.
std::vector<BYTE> frameCopy[3];
// Refreshed after each copy so the host always receives pointers to the latest frameCopy storage.
BYTE* frameCopyPlanes[3] = {nullptr, nullptr, nullptr};

// Passing no type keeps the current output subtype and only rebuilds geometry and converter from
// the changed settings, under the output-settings lock.
void rechooseConverter() { selectOutputFormat(nullptr); }

}  // namespace

// setBrightness stores the byte reinterpreted as signed, so a set of 200 reads back here as -56.
STDMETHODIMP VideoDecoderFilter::getBrightness(signed char* brightness) {
    if (!brightness) return E_POINTER;
    *brightness = presentationSettings.brightness;
    return S_OK;
}

// Stores the byte as a signed value, then rebuilds the picture-adjust constants from contrast and
// brightness together (brightness cast back to the same byte) and re-chooses the converter with
// the new settings.
STDMETHODIMP VideoDecoderFilter::setBrightness(BYTE brightness) {
    presentationSettings.brightness = static_cast<int8_t>(brightness);
    setPictureAdjust(presentationSettings.contrast, static_cast<BYTE>(presentationSettings.brightness));
    rechooseConverter();
    return S_OK;
}

STDMETHODIMP VideoDecoderFilter::getDeinterlaceMode(LONG* mode) {
    if (!mode) return E_POINTER;
    *mode = presentationSettings.deinterlaceMode;
    return S_OK;
}

// Mode 0 re-arms the film detector for automatic mode before the converter is re-chosen, because
// the converter choice reads filmDetectState.blendAllowed along with the mode.
STDMETHODIMP VideoDecoderFilter::setDeinterlaceMode(LONG mode) {
    presentationSettings.deinterlaceMode = mode;
    if (mode == 0) vfilter::rearmForAutomaticMode(filmDetectState);
    rechooseConverter();
    return S_OK;
}

STDMETHODIMP VideoDecoderFilter::getFilmDetection(LONG* value) {
    if (!value) return E_POINTER;
    *value = presentationSettings.filmDetectionValue;
    return S_OK;
}

// Value 0 resets film detection. The frame duration is recomputed next, and then the converter is
// re-chosen so that it sees the detector's new state.
STDMETHODIMP VideoDecoderFilter::setFilmDetection(LONG value) {
    presentationSettings.filmDetectionValue = value;
    if (value == 0) vfilter::rearmForFilmDetectionReset(filmDetectState);
    computeFrameDuration();
    rechooseConverter();
    return S_OK;
}

// Returns the aspect in effect. setAspectOverride copies either the override or the stream's own
// aspect into aspectX and aspectY.
STDMETHODIMP VideoDecoderFilter::getAspectOverride(LONG* enabled, LONG* aspectX, LONG* aspectY) {
    if (!enabled || !aspectX || !aspectY) return E_POINTER;
    *enabled = presentationSettings.aspectOverride;
    *aspectX = inputPictureFormat.aspectX;
    *aspectY = inputPictureFormat.aspectY;
    return S_OK;
}

// Enabling writes the given aspect over the working aspect, and disabling restores the stream's
// aspect. Either way the media type must change, because buildOutputType derives the
// VIDEOINFOHEADER2 picture aspect from it.
STDMETHODIMP VideoDecoderFilter::setAspectOverride(LONG enabled, LONG aspectX, LONG aspectY) {
    presentationSettings.aspectOverride = enabled;
    if (enabled) {
        inputPictureFormat.aspectX = aspectX;
        inputPictureFormat.aspectY = aspectY;
    } else {
        inputPictureFormat.aspectX = inputPictureFormat.streamAspectX;
        inputPictureFormat.aspectY = inputPictureFormat.streamAspectY;
    }
    requestMediaTypeChange();
    return S_OK;
}

STDMETHODIMP VideoDecoderFilter::getSourceRect(RECT* rect) {
    if (!rect) return E_POINTER;
    *rect = presentationSettings.sourceRect;
    return S_OK;
}

// Taken without a bounds check. The rectangle goes into rcSource of every output type built
// afterwards, hence the media-type change request.
STDMETHODIMP VideoDecoderFilter::setSourceRect(const RECT* rect) {
    if (!rect) return E_POINTER;
    presentationSettings.sourceRect = *rect;
    requestMediaTypeChange();
    return S_OK;
}

STDMETHODIMP VideoDecoderFilter::getTargetRect(RECT* rect) {
    if (!rect) return E_POINTER;
    *rect = presentationSettings.targetRect;
    return S_OK;
}

// Refuses a rectangle reaching outside the input picture. For example, right 721 on a 720-wide
// picture returns E_FAIL and keeps the old rectangle.
STDMETHODIMP VideoDecoderFilter::setTargetRect(const RECT* rect) {
    if (!rect) return E_POINTER;
    if (rect->left < 0 || rect->top < 0 || rect->right > inputPictureFormat.width ||
        rect->bottom > inputPictureFormat.height)
        return E_FAIL;
    presentationSettings.targetRect = *rect;
    requestMediaTypeChange();
    return S_OK;
}

// Copies the display frame into the process-wide frameCopy planes and hands out pointers to them,
// with rows the input picture width apart. Width, height and aspect are optional and are filled
// even when no frame is available, in which case all three plane pointers are null.
STDMETHODIMP VideoDecoderFilter::getCurrentFrame(BYTE** planes, LONG* width, LONG* height, LONG* aspectX,
                                                 LONG* aspectY) {
    if (!planes) return E_POINTER;
    {
        // Decoding overwrites the frame stores: copy them while no picture is
        // being decoded, rows the picture width apart. Not under the receive
        // lock: a paused graph holds that in its delivery for as long as it
        // stays paused.
        FrameStoreLock::Scope storesLock(frameStores);
        mpeg2::FramePlanes stores = nullptr;
        const int32_t codedWidth = mpeg2::frameGeometry.codedWidth, codedHeight = mpeg2::frameGeometry.codedHeight;
        // Before the first sequence header, or while the coded size is unknown, no store is read
        // and the planes come back null.
        if (videoStreamState.pictureState != vfilter::kWaitSequence && codedWidth > 0)
            mpeg2::displayFramePlanes(&stores);
        // The copied area is the smaller of input and coded size, rounded down to even so the
        // half-size chroma planes get whole rows. For example, input 720x480 with coded 720x576
        // gives 720x480, and an input width of 721 becomes 720.
        const int32_t w = std::min(inputPictureFormat.width, codedWidth) & ~1;
        const int32_t h = std::min(inputPictureFormat.height, codedHeight) & ~1;
        if (stores && stores[0] && w > 0 && h > 0) {
            const int32_t pw = inputPictureFormat.width, ph = inputPictureFormat.height;
            // Plane 0 is full size. Planes 1 and 2 are halved both ways, so their shift is 1.
            for (int p = 0; p < 3; ++p) {
                const int32_t shift = p ? 1 : 0;
                const size_t rowBytes = static_cast<size_t>(pw >> shift);
                // Zero-filled at the full input size first, so anything beyond the copied area
                // stays zero.
                frameCopy[p].assign(rowBytes * static_cast<size_t>(ph >> shift), 0);
                // Source rows are the coded width apart and destination rows the input width
                // apart. Only w bytes of each row are copied; with a coded width of 720, chroma
                // source rows are 360 bytes apart.
                for (int32_t row = 0; row < (h >> shift); ++row)
                    std::memcpy(frameCopy[p].data() + static_cast<size_t>(row) * rowBytes,
                                stores[p] + static_cast<size_t>(row) * static_cast<size_t>(codedWidth >> shift),
                                static_cast<size_t>(w >> shift));
                frameCopyPlanes[p] = frameCopy[p].data();
            }
            for (int p = 0; p < 3; ++p) planes[p] = frameCopyPlanes[p];
        } else {
            for (int p = 0; p < 3; ++p) planes[p] = nullptr;
        }
    }
    // Filled regardless of whether a frame was copied.
    if (width) *width = inputPictureFormat.width;
    if (height) *height = inputPictureFormat.height;
    if (aspectX) *aspectX = inputPictureFormat.aspectX;
    if (aspectY) *aspectY = inputPictureFormat.aspectY;
    return S_OK;
}

STDMETHODIMP VideoDecoderFilter::setFrameCallback(FrameCallback callback) {
    presentationSettings.frameCallback = callback;
    return S_OK;
}

STDMETHODIMP VideoDecoderFilter::enableClosedCaptions(BOOL enable) {
    // Only the low byte counts: 256 is off. Hosts pass byte-sized truth values
    // widened with whatever the upper bytes held.
    const bool on = (static_cast<unsigned>(enable) & 0xFFu) != 0;
    // With captions on, the engine's user data goes to the closed-caption pin's deliverUserData;
    // null stops that delivery.
    mpeg2::setUserDataCallback(on ? &ClosedCaptionOutputPin::deliverUserData : nullptr);
    return S_OK;
}

STDMETHODIMP VideoDecoderFilter::getContrast(BYTE* contrast) {
    if (!contrast) return E_POINTER;
    *contrast = presentationSettings.contrast;
    return S_OK;
}

// Same path as setBrightness: the constants are rebuilt from both values, then the converter is
// re-chosen.
STDMETHODIMP VideoDecoderFilter::setContrast(BYTE contrast) {
    presentationSettings.contrast = contrast;
    setPictureAdjust(presentationSettings.contrast, static_cast<BYTE>(presentationSettings.brightness));
    rechooseConverter();
    return S_OK;
}

STDMETHODIMP VideoDecoderFilter::getFlip(BYTE* flip) {
    if (!flip) return E_POINTER;
    *flip = presentationSettings.flip;
    return S_OK;
}

// The output geometry is recomputed from the flip and the picture size under the output-settings
// lock.
STDMETHODIMP VideoDecoderFilter::setFlip(BYTE flip) {
    presentationSettings.flip = flip;
    updateOutputGeometry();
    return S_OK;
}

STDMETHODIMP VideoDecoderFilter::getStrideAdjust(LONG* bytes) {
    if (!bytes) return E_POINTER;
    *bytes = presentationSettings.strideAdjust;
    return S_OK;
}

// Takes effect on the next conversion and logo stamp, which read strideAdjust directly; no
// geometry or media type is rebuilt here.
STDMETHODIMP VideoDecoderFilter::setStrideAdjust(LONG bytes) {
    presentationSettings.strideAdjust = bytes;
    return S_OK;
}

// Reports 1 only when both the input and output pins exist and both are connected.
STDMETHODIMP VideoDecoderFilter::arePinsConnected(BYTE* connected) {
    if (!connected) return E_POINTER;
    *connected = m_pInput && m_pInput->IsConnected() && m_pOutput && m_pOutput->IsConnected() ? 1 : 0;
    return S_OK;
}
