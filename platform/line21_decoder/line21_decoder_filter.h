// Line21DecoderFilter: takes line-21 data (DVD caption user data as GOP
// packets, or byte pairs), decodes channel CC1 into a caption screen and,
// while its service state is on, sends a new caption picture (640 x 480
// ARGB) downstream each time the screen changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dshow/base_classes.h"
#include "platform/line21_decoder/am_line21_decoder.h"
#include "platform/line21_decoder/caption_screen_text.h"
#include "platform/line21_decoder/core/caption_picture.h"
#include "platform/line21_decoder/core/eia608_decoder.h"
#include "platform/line21_decoder/glyph_mask.h"

class Line21DecoderFilter : public CTransformFilter, public IAMLine21Decoder, public ICaptionScreenText {
public:
    static CUnknown* CALLBACK CreateInstance(IUnknown* outer, HRESULT* phr);

    explicit Line21DecoderFilter(IUnknown* outer);
    ~Line21DecoderFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckInputType(const CMediaType* type) override;
    HRESULT CheckTransform(const CMediaType* input, const CMediaType* output) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT StartStreaming() override;
    // A flush or a new segment (a jump, a bookmark resume) starts the
    // captions afresh: the screen and the caption memory are cleared, so
    // that no text of the place left is mixed into the next caption.
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    HRESULT AlterQuality(Quality) override { return S_OK; }

    // IAMLine21Decoder
    STDMETHODIMP GetDecoderLevel(AM_LINE21_CCLEVEL* level) override;
    STDMETHODIMP GetCurrentService(AM_LINE21_CCSERVICE* service) override;
    STDMETHODIMP SetCurrentService(AM_LINE21_CCSERVICE service) override;
    STDMETHODIMP GetServiceState(AM_LINE21_CCSTATE* state) override;
    STDMETHODIMP SetServiceState(AM_LINE21_CCSTATE state) override;
    STDMETHODIMP GetOutputFormat(LPBITMAPINFOHEADER format) override;
    STDMETHODIMP SetOutputFormat(LPBITMAPINFO format) override;
    STDMETHODIMP GetBackgroundColor(DWORD* colour) override;
    STDMETHODIMP SetBackgroundColor(DWORD colour) override;
    STDMETHODIMP GetRedrawAlways(LPBOOL always) override;
    STDMETHODIMP SetRedrawAlways(BOOL always) override;
    STDMETHODIMP GetDrawBackgroundMode(AM_LINE21_DRAWBGMODE* mode) override;
    STDMETHODIMP SetDrawBackgroundMode(AM_LINE21_DRAWBGMODE mode) override;

    // ICaptionScreenText
    STDMETHODIMP GetScreenText(LPWSTR buffer, ULONG capacity) override;
    STDMETHODIMP GetShownCount(ULONG* count) override;
    STDMETHODIMP GetShownText(ULONG index, LPWSTR buffer, ULONG capacity) override;

private:
    // Under the receive lock: the current screen (or a clear one while the
    // service is off) as one picture downstream.
    void deliverPicture();
    bool streaming();
    // Under the receive lock: both memories and the screen cleared, a clear
    // picture sent while the service is on.
    void clearCaptions();

    line21::CaptionGeometry geometry_;
    line21::Eia608Decoder decoder_;
    std::unique_ptr<GlyphMask> glyphs_;
    std::vector<uint8_t> mask_;
    std::vector<uint32_t> picture_;
    volatile LONG serviceOn_ = FALSE;
    volatile LONG transparent_ = FALSE;
    DWORD backgroundColour_ = 0;
    BOOL redrawAlways_ = FALSE;

    CCritSec textLock_;
    std::u16string screenText_;
    std::vector<std::u16string> shown_;
};
