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

// Offers line-21 GOP packets. Delivering the user data is not built yet:
// the pin connects but sends nothing.
class ClosedCaptionOutputPin : public CTransformOutputPin {
public:
  ClosedCaptionOutputPin(VideoDecoderFilter* filter, HRESULT* phr);
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
};
