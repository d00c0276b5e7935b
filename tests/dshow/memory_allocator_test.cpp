// Our memory allocator and its samples under Wine: the properties it grants,
// commit and decommit, the samples' facts, lifetime, and takers asleep woken
// by a return and by a decommit from another thread.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "dshow/memory_allocator.h"
#include "test_support.h"

namespace {

// Each test gets a fresh allocator from CMemAllocator::CreateInstance, which the ComPtr releases
// when the fixture is torn down.
class MemoryAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CMemAllocator::CreateInstance(allocator.out()), S_OK); }

    // The granted values are thrown away and only the HRESULT is returned, so tests can expect
    // refusals such as VFW_E_ALREADY_COMMITTED from this call.
    HRESULT setUp(long count, long size, long align = 1, long prefix = 0) {
        ALLOCATOR_PROPERTIES asked{count, size, align, prefix}, granted{};
        return allocator->SetProperties(&asked, &granted);
    }

    ComPtr<IMemAllocator> allocator;
};

// The granted field is compared only when result is S_OK. Failing cases leave it zeroed.
struct PropertiesCase {
    const char* name;
    ALLOCATOR_PROPERTIES asked;
    HRESULT result;
    ALLOCATOR_PROPERTIES granted;
};

TEST_F(MemoryAllocatorTest, GrantsPropertiesAsThePlatformsAllocatorDoes) {
    // Sizes are rounded up so the prefix plus the buffer fill whole alignment units. 1000 rounded
    // to a multiple of 64 gives 1024. 12 + 100 = 112 rounds to 128, leaving 128 - 12 = 116 for the
    // buffer. Alignments of 0, 3 and 128 KiB and a negative prefix are all expected to be refused.
    const PropertiesCase cases[] = {
        {"as asked", {4, 4096, 16, 0}, S_OK, {4, 4096, 16, 0}},
        {"size rounded to the alignment", {2, 1000, 64, 0}, S_OK, {2, 1024, 64, 0}},
        {"prefix and buffer fill whole units", {3, 100, 32, 12}, S_OK, {3, 116, 32, 12}},
        {"byte alignment", {1, 1001, 1, 0}, S_OK, {1, 1001, 1, 0}},
        {"alignment 0", {1, 100, 0, 0}, VFW_E_BADALIGN, {}},
        {"alignment 3", {1, 100, 3, 0}, VFW_E_BADALIGN, {}},
        {"alignment 128 KiB", {1, 100, 131072, 0}, VFW_E_BADALIGN, {}},
        {"negative prefix", {1, 100, 4, -4}, E_INVALIDARG, {}},
    };
    // Every case runs against the same uncommitted allocator, so each accepted SetProperties
    // replaces the last one. GetProperties is read back to show the grant was stored, not just
    // reported.
    for (const PropertiesCase& c : cases) {
        ALLOCATOR_PROPERTIES asked = c.asked, granted{};
        EXPECT_EQ(allocator->SetProperties(&asked, &granted), c.result) << c.name;
        if (c.result != S_OK) continue;
        EXPECT_EQ(granted.cBuffers, c.granted.cBuffers) << c.name;
        EXPECT_EQ(granted.cbBuffer, c.granted.cbBuffer) << c.name;
        EXPECT_EQ(granted.cbAlign, c.granted.cbAlign) << c.name;
        EXPECT_EQ(granted.cbPrefix, c.granted.cbPrefix) << c.name;
        ALLOCATOR_PROPERTIES now{};
        ASSERT_EQ(allocator->GetProperties(&now), S_OK);
        EXPECT_EQ(now.cbBuffer, c.granted.cbBuffer) << c.name;
    }
    ALLOCATOR_PROPERTIES granted{};
    // A null request pointer is refused with E_POINTER before anything else is looked at.
    EXPECT_EQ(allocator->SetProperties(nullptr, &granted), E_POINTER);
}

TEST_F(MemoryAllocatorTest, BuffersLieOnTheAlignmentAfterTheirPrefixAndAreWritableWhole) {
    // With 3 x 100 bytes, 64-byte alignment and a 12-byte prefix, each buffer becomes 116 bytes.
    // This follows from 12 + 100 rounding up to 128.
    ASSERT_EQ(setUp(3, 100, 64, 12), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    ComPtr<IMediaSample> samples[3];
    for (ComPtr<IMediaSample>& sample : samples) {
        ASSERT_EQ(allocator->GetBuffer(sample.out(), nullptr, nullptr, 0), S_OK);
        BYTE* data = nullptr;
        ASSERT_EQ(sample->GetPointer(&data), S_OK);
        // The prefix start, which is the data pointer minus 12, is what must land on the 64-byte
        // boundary, not the data pointer itself.
        EXPECT_EQ((reinterpret_cast<uintptr_t>(data) - 12) % 64, 0u);
        EXPECT_EQ(sample->GetSize(), 116);
        memset(data - 12, 0xA5, 12 + 116);  // the prefix is the writer's too
    }
}

TEST_F(MemoryAllocatorTest, CommitAndDecommitGovernTheBuffers) {
    ComPtr<IMediaSample> sample;
    // Commit is refused until SetProperties has run. GetBuffer on an uncommitted allocator fails
    // and leaves the out pointer null.
    EXPECT_EQ(allocator->Commit(), VFW_E_SIZENOTSET);
    EXPECT_EQ(allocator->GetBuffer(sample.out(), nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    EXPECT_EQ(sample.get(), nullptr);
    ASSERT_EQ(setUp(1, 256), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    // A second Commit is accepted. SetProperties, however, is refused for as long as the allocator
    // stays committed.
    EXPECT_EQ(allocator->Commit(), S_OK) << "committed again";
    EXPECT_EQ(setUp(2, 256), VFW_E_ALREADY_COMMITTED);
    ASSERT_EQ(allocator->GetBuffer(sample.out(), nullptr, nullptr, 0), S_OK);
    ComPtr<IMediaSample> second;
    // The only buffer is already out, so AM_GBF_NOWAIT returns VFW_E_TIMEOUT instead of blocking
    // this thread.
    EXPECT_EQ(allocator->GetBuffer(second.out(), nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    EXPECT_EQ(allocator->Decommit(), S_OK);
    EXPECT_EQ(allocator->GetBuffer(second.out(), nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    // After Decommit, GetBuffer fails at once. New properties are still refused while a sample
    // remains outstanding.
    EXPECT_EQ(setUp(2, 256), VFW_E_BUFFERS_OUTSTANDING);

    // Until every sample is back the memory stays, then it goes.
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    data[0] = 1;
    MEMORY_BASIC_INFORMATION info{};
    // VirtualQuery shows the pages are still committed after Decommit while the sample is held.
    // Releasing that last sample frees the region (MEM_FREE), after which properties and Commit
    // work again.
    ASSERT_NE(VirtualQuery(data, &info, sizeof(info)), 0u);
    EXPECT_EQ(info.State, DWORD(MEM_COMMIT));
    sample.reset();
    ASSERT_NE(VirtualQuery(data, &info, sizeof(info)), 0u);
    EXPECT_EQ(info.State, DWORD(MEM_FREE));
    EXPECT_EQ(setUp(2, 256), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    EXPECT_EQ(allocator->GetBuffer(sample.out(), nullptr, nullptr, 0), S_OK);
}

TEST_F(MemoryAllocatorTest, ACommitBeforeTheLastSampleIsBackKeepsItsBuffer) {
    ASSERT_EQ(setUp(1, 64), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    ComPtr<IMediaSample> sample, again;
    ASSERT_EQ(allocator->GetBuffer(sample.out(), nullptr, nullptr, 0), S_OK);
    BYTE* first = nullptr;
    sample->GetPointer(&first);
    // Committing again before the outstanding sample is released keeps its memory. When the sample
    // comes back, the next GetBuffer hands out the very same pointer.
    ASSERT_EQ(allocator->Decommit(), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    sample.reset();
    ASSERT_EQ(allocator->GetBuffer(again.out(), nullptr, nullptr, 0), S_OK);
    BYTE* second = nullptr;
    again->GetPointer(&second);
    EXPECT_EQ(first, second);
}

TEST_F(MemoryAllocatorTest, ASampleCarriesItsFactsAndComesBackCleared) {
    ASSERT_EQ(setUp(1, 128), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(sample.out(), nullptr, nullptr, 0), S_OK);

    REFERENCE_TIME start = 0, stop = 0;
    LONGLONG mediaStart = 0, mediaStop = 0;
    // The pointer starts non-null so that GetMediaType writing nullptr is actually observed rather
    // than assumed.
    AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
    // The lambda checks every per-sample fact for its unset state. It runs on a new sample and
    // again after the sample has been returned and taken back out.
    const auto expectCleared = [&](const char* when) {
        EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET) << when;
        EXPECT_EQ(sample->GetMediaTime(&mediaStart, &mediaStop), VFW_E_MEDIA_TIME_NOT_SET) << when;
        EXPECT_EQ(sample->IsSyncPoint(), S_FALSE) << when;
        EXPECT_EQ(sample->IsPreroll(), S_FALSE) << when;
        EXPECT_EQ(sample->IsDiscontinuity(), S_FALSE) << when;
        EXPECT_EQ(sample->GetMediaType(&type), S_FALSE) << when;
        EXPECT_EQ(type, nullptr) << when;
    };
    expectCleared("new");

    REFERENCE_TIME at = 400000, until = 800000;
    ASSERT_EQ(sample->SetTime(&at, &until), S_OK);
    EXPECT_EQ(sample->GetTime(&start, &stop), S_OK);
    EXPECT_EQ(start, at);
    EXPECT_EQ(stop, until);
    // With only a start time, GetTime returns VFW_S_NO_STOP_TIME and reports a stop of start + 1,
    // here 400001.
    ASSERT_EQ(sample->SetTime(&at, nullptr), S_OK);
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(stop, at + 1);
    // Passing two nulls clears the times. GetTime then refuses a null start pointer with E_POINTER
    // even though a stop pointer is given.
    ASSERT_EQ(sample->SetTime(nullptr, nullptr), S_OK);
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
    EXPECT_EQ(sample->GetTime(nullptr, &stop), E_POINTER);

    LONGLONG frame = 10, next = 11;
    // Media times must be set as a pair; a missing stop is E_POINTER.
    EXPECT_EQ(sample->SetMediaTime(&frame, nullptr), E_POINTER);
    ASSERT_EQ(sample->SetMediaTime(&frame, &next), S_OK);
    EXPECT_EQ(sample->GetMediaTime(&mediaStart, &mediaStop), S_OK);
    EXPECT_EQ(mediaStart, 10);
    EXPECT_EQ(mediaStop, 11);

    // The buffer holds 128 bytes, so 129 and -1 both overflow, while exactly 128 is accepted.
    EXPECT_EQ(sample->SetActualDataLength(129), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(sample->SetActualDataLength(-1), VFW_E_BUFFER_OVERFLOW);
    ASSERT_EQ(sample->SetActualDataLength(128), S_OK);
    EXPECT_EQ(sample->GetActualDataLength(), 128);

    CMediaType video(&MEDIATYPE_Video);
    video.SetSubtype(&MEDIASUBTYPE_YUY2);
    video.AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
    // The sample keeps its own copy of the type, including a separate format block. GetMediaType
    // returns a further copy that the caller frees with DeleteMediaType.
    ASSERT_EQ(sample->SetMediaType(&video), S_OK);
    ASSERT_EQ(sample->GetMediaType(&type), S_OK);
    ASSERT_NE(type, nullptr);
    EXPECT_NE(type->pbFormat, video.pbFormat) << "a copy of its own";
    EXPECT_EQ(CMediaType(*type), video);
    DeleteMediaType(type);

    ASSERT_EQ(sample->SetSyncPoint(TRUE), S_OK);
    ASSERT_EQ(sample->SetPreroll(TRUE), S_OK);
    ASSERT_EQ(sample->SetDiscontinuity(TRUE), S_OK);
    ASSERT_EQ(sample->SetTime(&at, &until), S_OK);
    ComPtr<IMediaSample2> second;
    ASSERT_EQ(sample->QueryInterface(IID_IMediaSample2, second.outVoid()), S_OK);
    AM_SAMPLE2_PROPERTIES props{};
    ASSERT_EQ(second->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)), S_OK);
    EXPECT_EQ(props.cbData, sizeof(props));
    // Each setter maps to one flag: SetSyncPoint to SPLICEPOINT, SetPreroll to PREROLL,
    // SetDiscontinuity to DATADISCONTINUITY and SetMediaType to TYPECHANGED. Setting start and
    // stop adds TIMEVALID | STOPVALID.
    EXPECT_EQ(props.dwSampleFlags, DWORD(AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY |
                                         AM_SAMPLE_TYPECHANGED | AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID));
    EXPECT_EQ(props.lActual, 128);
    EXPECT_EQ(props.tStart, at);
    EXPECT_EQ(props.tStop, until);
    EXPECT_EQ(props.dwStreamId, DWORD(AM_STREAM_MEDIA));
    ASSERT_NE(props.pMediaType, nullptr);
    EXPECT_EQ(props.cbBuffer, 128);
    // The IMediaSample2 reference is dropped first, so that releasing sample below is the last
    // reference and returns the buffer to the allocator.
    second.reset();

    // Back to the allocator and out again: the same buffer, nothing carried over.
    BYTE* before = nullptr;
    sample->GetPointer(&before);
    sample.reset();
    ASSERT_EQ(allocator->GetBuffer(sample.out(), nullptr, nullptr, 0), S_OK);
    BYTE* after = nullptr;
    sample->GetPointer(&after);
    // With a single buffer, the sample taken again must reuse the same memory.
    EXPECT_EQ(before, after);
    expectCleared("taken again");
}

struct SetPropertiesCase {
    const char* name;
    // This size can differ from props.cbData, so the size check on the call itself can be
    // exercised.
    DWORD bytes;  // given to SetProperties
    AM_SAMPLE2_PROPERTIES props;
    HRESULT result;
};

TEST_F(MemoryAllocatorTest, SampleSetPropertiesChecksEverythingBeforeChangingAnything) {
    ASSERT_EQ(setUp(1, 64), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(sample.out(), nullptr, nullptr, 0), S_OK);
    ComPtr<IMediaSample2> second;
    ASSERT_EQ(sample->QueryInterface(IID_IMediaSample2, second.outVoid()), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const DWORD all = sizeof(AM_SAMPLE2_PROPERTIES);
    const DWORD timed = AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_SPLICEPOINT;
    // The first case sets times 100 to 200, a length of 32 and the splice point. Every later case
    // carries exactly one bad field: a size over the structure, an unaccepted flag, another buffer
    // pointer or size, a length of 65 over 64, or TYPECHANGED with a null type.
    const SetPropertiesCase cases[] = {
        {"all of it", all, {all, 7, timed, 32, 100, 200, AM_STREAM_MEDIA, nullptr, data, 64}, S_OK},
        {"more than the structure", all + 4, {all, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 0}, E_INVALIDARG},
        {"a flag not settable", all, {all, 0, 0x20, 0, 0, 0, 0, nullptr, nullptr, 0}, E_INVALIDARG},
        {"another buffer", all, {all, 0, 0, 0, 0, 0, 0, nullptr, data + 1, 0}, E_INVALIDARG},
        {"another size", all, {all, 0, 0, 0, 0, 0, 0, nullptr, nullptr, 32}, E_INVALIDARG},
        {"a length beyond the buffer", all, {all, 0, 0, 65, 0, 0, 0, nullptr, nullptr, 0}, E_INVALIDARG},
        {"a type change without a type",
         all,
         {all, 0, AM_SAMPLE_TYPECHANGED, 0, 0, 0, 0, nullptr, nullptr, 0},
         E_POINTER},
    };
    for (const SetPropertiesCase& c : cases) {
        // After each call the first case's values are read back, so any rejected call that changed
        // a field before failing would show up here.
        EXPECT_EQ(second->SetProperties(c.bytes, reinterpret_cast<const BYTE*>(&c.props)), c.result) << c.name;
        // The first case's facts stay whatever the later ones asked.
        REFERENCE_TIME start = 0, stop = 0;
        EXPECT_EQ(sample->GetTime(&start, &stop), S_OK) << c.name;
        EXPECT_EQ(start, 100) << c.name;
        EXPECT_EQ(stop, 200) << c.name;
        EXPECT_EQ(sample->GetActualDataLength(), 32) << c.name;
        EXPECT_EQ(sample->IsSyncPoint(), S_OK) << c.name;
    }
    // Only the leading fields the size covers: the flags alone change.
    AM_SAMPLE2_PROPERTIES flagsOnly{};
    // A size ending at lActual covers only cbData, dwTypeSpecificFlags and dwSampleFlags. The
    // flags are replaced, clearing the splice point and setting the discontinuity, while the
    // length stays 32.
    flagsOnly.cbData = offsetof(AM_SAMPLE2_PROPERTIES, lActual);
    flagsOnly.dwSampleFlags = AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID | AM_SAMPLE_DATADISCONTINUITY;
    ASSERT_EQ(second->SetProperties(flagsOnly.cbData, reinterpret_cast<const BYTE*>(&flagsOnly)), S_OK);
    EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
    EXPECT_EQ(sample->IsDiscontinuity(), S_OK);
    EXPECT_EQ(sample->GetActualDataLength(), 32);
}

TEST_F(MemoryAllocatorTest, SamplesOutKeepTheAllocatorAliveAndOnlyItsOwnSamplesGoBack) {
    ASSERT_EQ(setUp(1, 64), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    ComPtr<IMediaSample> sample;
    ASSERT_EQ(allocator->GetBuffer(sample.out(), nullptr, nullptr, 0), S_OK);
    // A sample cannot be pushed back while a reference to it is still held. Another allocator
    // refuses a sample it did not hand out, and a null sample gets E_POINTER.
    EXPECT_EQ(allocator->ReleaseBuffer(sample.get()), E_INVALIDARG) << "still referenced";
    ComPtr<IMemAllocator> other;
    ASSERT_EQ(CMemAllocator::CreateInstance(other.out()), S_OK);
    EXPECT_EQ(other->ReleaseBuffer(sample.get()), E_INVALIDARG) << "not its sample";
    EXPECT_EQ(other->ReleaseBuffer(nullptr), E_POINTER);

    allocator->AddRef();
    // Release returns 2 here, meaning the outstanding sample holds one reference to its allocator
    // alongside the fixture's.
    EXPECT_EQ(allocator->Release(), 2u) << "the holder's reference and the sample's";
    IMemAllocator* kept = allocator.get();
    allocator->AddRef();
    allocator.reset();
    // After the fixture drops its pointer, only the sample's reference remains, so the buffer
    // stays writable up to its last byte (63 of 64).
    EXPECT_EQ(kept->Release(), 1u) << "the sample's reference keeps it";
    BYTE* data = nullptr;
    ASSERT_EQ(sample->GetPointer(&data), S_OK);
    data[63] = 7;
    sample.reset();  // the last reference: sample and allocator go
}

// Each Taker runs one blocking GetBuffer on its own thread. result stays E_PENDING until that call
// returns.
struct Taker {
    IMemAllocator* allocator;
    HRESULT result = E_PENDING;
    IMediaSample* sample = nullptr;
    HANDLE thread = nullptr;

    static DWORD WINAPI run(void* self) {
        Taker* taker = static_cast<Taker*>(self);
        taker->result = taker->allocator->GetBuffer(&taker->sample, nullptr, nullptr, 0);
        return 0;
    }
    void start() { thread = CreateThread(nullptr, 0, run, this, 0, nullptr); }
    // On a timeout the handle is kept, so a later call can wait again.
    bool finishes(DWORD ms) {
        if (WaitForSingleObject(thread, ms) != WAIT_OBJECT_0) return false;
        CloseHandle(thread);
        thread = nullptr;
        return true;
    }
    // A thread still blocked gets up to 10 seconds before its handle is closed. Any sample it
    // obtained is released here.
    ~Taker() {
        if (thread) {
            WaitForSingleObject(thread, 10000);
            CloseHandle(thread);
        }
        if (sample) sample->Release();
    }
};

TEST_F(MemoryAllocatorTest, SleepingTakersWakeForEachReturnedBuffer) {
    ASSERT_EQ(setUp(2, 64), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    ComPtr<IMediaSample> first, second;
    ASSERT_EQ(allocator->GetBuffer(first.out(), nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(allocator->GetBuffer(second.out(), nullptr, nullptr, 0), S_OK);
    // Aggregate initialisation fills only allocator; the other fields keep their defaults.
    Taker a{allocator.get()}, b{allocator.get()};
    a.start();
    b.start();
    // 200 ms is enough to show a is blocked; b is then checked without waiting.
    EXPECT_FALSE(a.finishes(200)) << "no buffer free";
    EXPECT_FALSE(b.finishes(0));
    // Both back at once: each taker gets one, neither sleeps on.
    first.reset();
    second.reset();
    ASSERT_TRUE(a.finishes(5000));
    ASSERT_TRUE(b.finishes(5000));
    EXPECT_EQ(a.result, S_OK);
    EXPECT_EQ(b.result, S_OK);
    // Two different samples show that each returned buffer woke a different taker.
    EXPECT_NE(a.sample, b.sample);
}

TEST_F(MemoryAllocatorTest, DecommitWakesEverySleepingTakerWithNotCommitted) {
    ASSERT_EQ(setUp(1, 64), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    ComPtr<IMediaSample> held;
    ASSERT_EQ(allocator->GetBuffer(held.out(), nullptr, nullptr, 0), S_OK);
    Taker a{allocator.get()}, b{allocator.get()};
    a.start();
    b.start();
    EXPECT_FALSE(a.finishes(200));
    // Decommit with both takers blocked must wake both. Each returns VFW_E_NOT_COMMITTED without a
    // sample.
    ASSERT_EQ(allocator->Decommit(), S_OK);
    ASSERT_TRUE(a.finishes(5000));
    ASSERT_TRUE(b.finishes(5000));
    EXPECT_EQ(a.result, VFW_E_NOT_COMMITTED);
    EXPECT_EQ(b.result, VFW_E_NOT_COMMITTED);
    EXPECT_EQ(a.sample, nullptr);
}

}  // namespace
