// A buffer of our memory allocator as a sample: the times, media time,
// flags, media type and actual length a sample carries, readable and
// writable one by one (IMediaSample) or at once (IMediaSample2). Its last
// Release clears what it carries and hands it back to its allocator.
#pragma once

#include <windows.h>
#include <dshow.h>

class CMediaSample final : public IMediaSample2 {
public:
    CMediaSample(IMemAllocator* allocator, BYTE* buffer, long size);
    ~CMediaSample();

    // Handed out by the allocator: its one reference.
    void taken() { refs_ = 1; }
    LONG references() const { return refs_; }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetPointer(BYTE** buffer) override;
    STDMETHODIMP_(long) GetSize() override;
    STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL on) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL on) override;
    STDMETHODIMP_(long) GetActualDataLength() override;
    STDMETHODIMP SetActualDataLength(long length) override;
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL on) override;
    STDMETHODIMP GetMediaTime(LONGLONG* start, LONGLONG* stop) override;
    STDMETHODIMP SetMediaTime(LONGLONG* start, LONGLONG* stop) override;

    // The first cbProperties bytes of AM_SAMPLE2_PROPERTIES; the buffer's
    // pointer and size cannot be changed, only named as they are.
    STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
    STDMETHODIMP SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;

private:
    void setFlag(DWORD flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    void clear();

    IMemAllocator* allocator_;  // not referenced: the allocator owns its samples
    BYTE* buffer_;
    long size_;
    LONG refs_ = 0;
    DWORD flags_ = 0;  // AM_SAMPLE_* and kMediaTimeValid
    DWORD typeFlags_ = 0;
    DWORD streamId_ = AM_STREAM_MEDIA;
    long actual_ = 0;
    REFERENCE_TIME start_ = 0, stop_ = 0;
    LONGLONG mediaStart_ = 0, mediaStop_ = 0;
    AM_MEDIA_TYPE* type_ = nullptr;
};
