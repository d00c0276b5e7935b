// The filter's four pins: "Video In", "Video Out", and the subpicture input
// and closed-caption output that sit beside them.
#pragma once

#include "dshow/base_classes.h"

class VideoDecoderFilter;

class VideoInputPin : public CTransformInputPin {
public:
    VideoInputPin(VideoDecoderFilter* filter, HRESULT* phr);
    HRESULT SetMediaType(const CMediaType* type) override;

private:
    VideoDecoderFilter* decoder_;
};

class VideoOutputPin : public CTransformOutputPin {
public:
    VideoOutputPin(VideoDecoderFilter* filter, HRESULT* phr);
    HRESULT SetMediaType(const CMediaType* type) override;
};

// Offers line-21 GOP packets: while captions are enabled, each user-data
// block the engine meets leaves as one sample (closed_caption_delivery.cpp).
class ClosedCaptionOutputPin : public CTransformOutputPin {
public:
    ClosedCaptionOutputPin(VideoDecoderFilter* filter, HRESULT* phr);
    ~ClosedCaptionOutputPin() override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    // The engine's user-data callback: copies the block at the engine's read
    // position into a sample of the most recently made pin and delivers it.
    // 0 (the engine skips the block) when there is no connected pin or no
    // buffer, for example while stopped.
    static int deliverUserData();
    static constexpr long kBufferBytes = 131072;
};
