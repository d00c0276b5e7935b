// The splitter's own allocator: a pool that blocks a taker until a buffer
// comes back, lets it go on decommit, and recycles a sample on its last
// release.

#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include "platform/mpeg2_splitter/sample_allocator.h"

namespace {

// Owns one allocator for the scope of a test and releases it on exit. size passes the buffer
// count, buffer bytes and alignment with a prefix of 0, and returns what SetProperties says.
struct Pool {
    SplitterAllocator* allocator = SplitterAllocator::create();
    ~Pool() { allocator->Release(); }
    HRESULT size(long buffers, long bytes, long align = 1) {
        ALLOCATOR_PROPERTIES request{buffers, bytes, align, 0}, actual{};
        return allocator->SetProperties(&request, &actual);
    }
    // Returns the sample or null, and writes GetBuffer's result only when the caller passes
    // somewhere to put it. Flags such as AM_GBF_NOWAIT go straight to GetBuffer.
    IMediaSample* take(DWORD flags = 0, HRESULT* result = nullptr) {
        IMediaSample* sample = nullptr;
        const HRESULT hr = allocator->GetBuffer(&sample, nullptr, nullptr, flags);
        if (result) *result = hr;
        return sample;
    }
};

// Calls take on a thread of its own, so the main thread can watch it block. result stays E_PENDING
// until GetBuffer returns.
struct Taker {
    Pool* pool;
    HRESULT result = E_PENDING;
    IMediaSample* sample = nullptr;
    static DWORD WINAPI run(void* self) {
        auto* taker = static_cast<Taker*>(self);
        taker->sample = taker->pool->take(0, &taker->result);
        return 0;
    }
};

TEST(SplitterAllocator, PropertiesBeforeCommitAndAlignedBuffers) {
    Pool pool;
    // An allocator that was never committed hands out no sample.
    IMediaSample* sample = pool.take(0);
    EXPECT_EQ(sample, nullptr);  // never committed
    // An alignment of 3 is refused, 64 is taken, and properties are refused while committed.
    EXPECT_EQ(pool.size(2, 1000, 3), VFW_E_BADALIGN);
    ASSERT_EQ(pool.size(2, 1000, 64), S_OK);
    ASSERT_EQ(pool.allocator->Commit(), S_OK);
    EXPECT_EQ(pool.size(4, 1000), VFW_E_ALREADY_COMMITTED);
    sample = pool.take();
    ASSERT_NE(sample, nullptr);
    BYTE* data = nullptr;
    ASSERT_EQ(sample->GetPointer(&data), S_OK);
    // The data pointer honours the 64-byte alignment, and the size is exactly the 1000 bytes asked
    // for.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 64, 0u);
    EXPECT_EQ(sample->GetSize(), 1000);
    EXPECT_EQ(sample->SetActualDataLength(1001), VFW_E_BUFFER_OVERFLOW);
    // start is preset to 7 so that, once SetTime with no stop time has run, GetTime returns that 7
    // with VFW_S_NO_STOP_TIME.
    REFERENCE_TIME start = 7, stop = 0;
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(sample->SetTime(&start, nullptr), S_OK);
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(start, 7);
    sample->Release();
    pool.allocator->Decommit();
    // After Decommit the properties can be set again.
    EXPECT_EQ(pool.size(4, 1000), S_OK);
}

TEST(SplitterAllocator, LastReleaseRecyclesAndAFreshSampleCarriesNothingOver) {
    Pool pool;
    ASSERT_EQ(pool.size(1, 64), S_OK);
    ASSERT_EQ(pool.allocator->Commit(), S_OK);
    IMediaSample* sample = pool.take();
    ASSERT_NE(sample, nullptr);
    REFERENCE_TIME start = 5;
    sample->SetTime(&start, nullptr);
    sample->SetDiscontinuity(TRUE);
    sample->SetActualDataLength(10);
    HRESULT hr = S_OK;
    // AddRef then Release leaves one reference, so the only buffer is still out and a NOWAIT take
    // times out.
    sample->AddRef();  // a receiver holding it
    sample->Release();
    EXPECT_EQ(pool.take(AM_GBF_NOWAIT, &hr), nullptr);
    EXPECT_EQ(hr, VFW_E_TIMEOUT);
    sample->Release();
    // After the last Release the buffer is back. It comes out with no time, no discontinuity and a
    // length of 0.
    sample = pool.take(AM_GBF_NOWAIT, &hr);
    ASSERT_NE(sample, nullptr);
    REFERENCE_TIME stop = 0;
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(sample->IsDiscontinuity(), S_FALSE);
    EXPECT_EQ(sample->GetActualDataLength(), 0);
    sample->Release();
}

TEST(SplitterAllocator, BlockedTakerGetsTheReturnedBufferOrLeavesOnDecommit) {
    // Runs twice: once the held buffer is returned, once the pool is decommitted under the waiting
    // taker.
    for (const bool decommit : {false, true}) {
        SCOPED_TRACE(decommit ? "decommit" : "returned");
        Pool pool;
        ASSERT_EQ(pool.size(1, 64), S_OK);
        ASSERT_EQ(pool.allocator->Commit(), S_OK);
        IMediaSample* held = pool.take();
        ASSERT_NE(held, nullptr);
        Taker taker{&pool};
        HANDLE thread = CreateThread(nullptr, 0, Taker::run, &taker, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        // With the one buffer held, the taker is still blocked after 100 ms.
        EXPECT_EQ(WaitForSingleObject(thread, 100), DWORD(WAIT_TIMEOUT));  // waits for a buffer
        if (decommit) pool.allocator->Decommit();
        else held->Release();
        ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
        CloseHandle(thread);
        if (decommit) {
            EXPECT_EQ(taker.result, VFW_E_NOT_COMMITTED);
            EXPECT_EQ(taker.sample, nullptr);
            // A sample released after Decommit still goes back to its own pool.
            held->Release();  // after decommit, still back to its pool
        } else {
            EXPECT_EQ(taker.result, S_OK);
            EXPECT_EQ(taker.sample, held);
            taker.sample->Release();
        }
    }
}

}  // namespace
