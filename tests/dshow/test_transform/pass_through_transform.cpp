/*
 * A CTransformFilter that accepts any input type with a major type and offers exactly that type on
 * its output. It copies each sample's bytes into the output buffer unchanged. Sample, streaming,
 * flush, segment and quality events are counted in one PassThroughCounts under statsLock_, and
 * tests read a copy through GetCounts. StartStreaming sets a thread timer on the calling thread
 * that bumps a counter shared by every instance in the DLL, and StopStreaming kills it.
 * CreatePassThroughTransform is the factory entry named in the library's template table.
 */
#include "pass_through_transform.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "dshow/base_classes.h"

namespace {

// A thread timer has no window to find its filter through.
volatile LONG timerTicks = 0;

// Shared by every filter instance, and reset by each StartStreaming.
void CALLBACK countTick(HWND, UINT, UINT_PTR, DWORD) { InterlockedIncrement(&timerTicks); }

class PassThroughTransform : public CTransformFilter, public IPassThroughStats {
public:
    explicit PassThroughTransform(IUnknown* outer)
        : CTransformFilter(NAME("Pass-through transform"), outer, CLSID_PassThroughTransform) {}

    DECLARE_IUNKNOWN

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // GetInterface adds the reference that the caller releases.
        if (riid == IID_IPassThroughStats) return GetInterface(static_cast<IPassThroughStats*>(this), ppv);
        return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
    }

    STDMETHODIMP GetCounts(PassThroughCounts* counts) override {
        if (!counts) return E_POINTER;
        CAutoLock lock(&statsLock_);
        *counts = counts_;
        // Replaces the copied field with the live global tick count.
        counts->timerTicks = timerTicks;
        return S_OK;
    }

    STDMETHODIMP ConsumeQuality(BOOL consume) override {
        consumeQuality_ = consume;
        return S_OK;
    }

    HRESULT CheckInputType(const CMediaType* type) override {
        // Any type is accepted except one whose major type is GUID_NULL.
        return type->majortype != GUID_NULL ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT CheckTransform(const CMediaType* input, const CMediaType* output) override {
        // The output must match the input type exactly, so no conversion is ever negotiated.
        return *input == *output ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }

    HRESULT GetMediaType(int position, CMediaType* type) override {
        if (!m_pInput->IsConnected()) return E_UNEXPECTED;
        if (position < 0) return E_INVALIDARG;
        // Exactly one type is offered, at position 0: the input pin's current type.
        if (position > 0) return VFW_S_NO_MORE_ITEMS;
        return type->Set(m_pInput->CurrentMediaType());
    }

    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
        // Output buffers as large as the input's, so every sample fits.
        ALLOCATOR_PROPERTIES input{};
        // With no input allocator, its properties stay zero and the media type's sample size
        // decides.
        if (m_pInput->m_pAllocator) m_pInput->m_pAllocator->GetProperties(&input);
        // For example, an input allocator buffer of 4096 bytes with a sample size of 307200 yields
        // 307200.
        long size = std::max<long>(input.cbBuffer, static_cast<long>(m_pInput->CurrentMediaType().GetSampleSize()));
        request->cBuffers = std::max<long>(request->cBuffers, 2);
        request->cbBuffer = std::max<long>(request->cbBuffer, std::max<long>(size, 1));
        if (request->cbAlign == 0) request->cbAlign = 1;
        ALLOCATOR_PROPERTIES granted{};
        HRESULT hr = allocator->SetProperties(request, &granted);
        if (FAILED(hr)) return hr;
        // The allocator may grant less than requested. A smaller buffer would make Transform
        // reject large samples.
        return granted.cbBuffer >= request->cbBuffer ? S_OK : E_FAIL;
    }

    HRESULT Transform(IMediaSample* input, IMediaSample* output) override {
        BYTE* from = nullptr;
        BYTE* to = nullptr;
        if (FAILED(input->GetPointer(&from)) || FAILED(output->GetPointer(&to))) return E_FAIL;
        long length = input->GetActualDataLength();
        // A sample longer than the output buffer fails the transform and is not counted.
        if (length > output->GetSize()) return E_FAIL;
        // A zero-length sample skips the copy but is still delivered and counted.
        if (length > 0) std::memcpy(to, from, static_cast<size_t>(length));
        output->SetActualDataLength(length);
        CAutoLock lock(&statsLock_);
        ++counts_.received;
        return S_OK;
    }

    HRESULT StartStreaming() override {
        CAutoLock lock(&statsLock_);
        ++counts_.startStreaming;
        counts_.streamingStartThread = GetCurrentThreadId();
        InterlockedExchange(&timerTicks, 0);
        // A 20 ms timer with no window. Its ticks arrive only while the thread that started
        // streaming pumps messages. An existing timer is kept.
        if (!timerId_) timerId_ = SetTimer(nullptr, 0, 20, countTick);
        return S_OK;
    }

    HRESULT StopStreaming() override {
        CAutoLock lock(&statsLock_);
        ++counts_.stopStreaming;
        if (timerId_) {
            KillTimer(nullptr, timerId_);
            timerId_ = 0;
        }
        return S_OK;
    }

    HRESULT AlterQuality(Quality) override {
        {
            CAutoLock lock(&statsLock_);
            ++counts_.qualityMessages;
        }
        // S_OK answers the quality message here. S_FALSE leaves it to be passed on, as the
        // interface comment describes.
        return consumeQuality_ ? S_OK : S_FALSE;
    }

    HRESULT EndOfStream() override {
        // Counted before the base class forwards the event downstream.
        count(&PassThroughCounts::endOfStream);
        return CTransformFilter::EndOfStream();
    }

    HRESULT BeginFlush() override {
        count(&PassThroughCounts::beginFlush);
        return CTransformFilter::BeginFlush();
    }

    HRESULT EndFlush() override {
        count(&PassThroughCounts::endFlush);
        return CTransformFilter::EndFlush();
    }

    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
        {
            CAutoLock lock(&statsLock_);
            // Only the start and rate of the latest segment are kept. The stop time is forwarded
            // but not recorded.
            ++counts_.newSegment;
            counts_.segmentStart = start;
            counts_.segmentRate = rate;
        }
        return CTransformFilter::NewSegment(start, stop, rate);
    }

private:
    // The pointer-to-member picks which counter to bump, so each of the three overrides shares one
    // locked increment.
    void count(LONG PassThroughCounts::*field) {
        CAutoLock lock(&statsLock_);
        ++(counts_.*field);
    }

    CCritSec statsLock_;
    PassThroughCounts counts_{};
    volatile BOOL consumeQuality_ = FALSE;
    UINT_PTR timerId_ = 0;
};

}  // namespace

CUnknown* CALLBACK CreatePassThroughTransform(IUnknown* outer, HRESULT* phr) {
    // With nothrow new, a failed allocation returns null and sets *phr when given. On success *phr
    // is left untouched.
    auto* filter = new (std::nothrow) PassThroughTransform(outer);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}
