// "~Closed Caption Out": each user-data block the engine meets while
// captions are enabled leaves as one untimed sample of the GOP-packet type.

#include "decoder_graph.h"

#include <dvdmedia.h>

#include <algorithm>
#include <functional>

#include "video/engine/video_decoder.h"
#include "video/filter/video_decoder_filter.h"

namespace {

enum class Where { AfterSequence, AfterGop, AfterPicture };

struct Block {
    Where where;
    size_t bytes;  // after the start code
};

size_t find(const std::vector<uint8_t>& s, uint8_t code, size_t from = 0) {
    for (size_t i = from; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == code) return i;
    return s.size();
}

// The block's own bytes: no start-code prefix can appear in them.
std::vector<uint8_t> userData(size_t bytes, uint8_t fill) {
    std::vector<uint8_t> b = {0, 0, 1, 0xB2};
    for (size_t i = 0; i < bytes; ++i) b.push_back(uint8_t(fill + (i % 7)));
    return b;
}

uint8_t fillOf(Where where) { return where == Where::AfterSequence ? 0x40 : where == Where::AfterGop ? 0x60 : 0x80; }

// The stream with each block placed in its spot of the first sequence,
// GOP and picture: before the first GOP, the first picture and the first
// slice.
std::vector<uint8_t> withUserData(std::vector<uint8_t> stream, const std::vector<Block>& blocks) {
    // Inserted back to front so that the earlier offsets stay valid.
    std::vector<std::pair<size_t, std::vector<uint8_t>>> inserts;
    for (const Block& b : blocks) {
        size_t at = b.where == Where::AfterSequence ? find(stream, 0xB8)
                    : b.where == Where::AfterGop    ? find(stream, 0x00)
                                                    : find(stream, 0x01, find(stream, 0x00));
        inserts.push_back({at, userData(b.bytes, fillOf(b.where))});
    }
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [at, bytes] : inserts) stream.insert(stream.begin() + long(at), bytes.begin(), bytes.end());
    return stream;
}

// What a case looks at: the stream run through the graph, or one of the
// pin's own answers.
enum class Check { Stream, MediaTypes, SmallAllocator, Stopped };

struct CaptionCase {
    const char* name;
    std::vector<Block> blocks;
    bool connectCaptions;
    bool enableCaptions;
    std::vector<size_t> sampleBytes;  // one per expected sample, in order
    Check check = Check::Stream;
};

// An allocator that grants at most 65,536-byte buffers.
class SmallAllocator : public IMemAllocator {
public:
    explicit SmallAllocator(IMemAllocator* inner) : inner_(inner) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IMemAllocator) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
        ALLOCATOR_PROPERTIES capped = *request;
        capped.cbBuffer = std::min<long>(capped.cbBuffer, 65536);
        return inner_->SetProperties(&capped, actual);
    }
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* props) override { return inner_->GetProperties(props); }
    STDMETHODIMP Commit() override { return inner_->Commit(); }
    STDMETHODIMP Decommit() override { return inner_->Decommit(); }
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override {
        return inner_->GetBuffer(sample, start, stop, flags);
    }
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override { return inner_->ReleaseBuffer(sample); }

private:
    IMemAllocator* inner_;
};

class ClosedCaptionTest : public DecoderGraphTest {
protected:
    void TearDown() override {
        if (control) control->Stop();
        captions.reset();
        DecoderGraphTest::TearDown();
    }

    // Video Out to the frame sink and, when asked, the caption pin to a second one.
    void buildWith(const std::vector<uint8_t>& stream, bool connectCaptions) {
        build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 4096),
              MEDIASUBTYPE_RGB32);
        captionPin = static_cast<VideoDecoderFilter*>(decoder.get())->GetPin(3);
        ASSERT_TRUE(captionPin);
        if (!connectCaptions) return;
        captions.reset(CaptureSink::create());
        captions->acceptOnly(MEDIATYPE_AUXLine21Data, MEDIASUBTYPE_Line21_GOPPacket);
        ASSERT_EQ(graph->AddFilter(captions.get(), L"captions"), S_OK);
        ASSERT_EQ(graph->ConnectDirect(captionPin, captions->pin(), nullptr), S_OK);
    }

    // The pin's answers, on a graph built but not run.
    void checkPin(Check check, const std::vector<uint8_t>& stream) {
        auto* pin = static_cast<ClosedCaptionOutputPin*>(captionPin);
        if (check == Check::MediaTypes) {
            CMediaType type;
            ASSERT_EQ(pin->GetMediaType(0, &type), S_OK);
            EXPECT_TRUE(type.majortype == MEDIATYPE_AUXLine21Data);
            EXPECT_TRUE(type.subtype == MEDIASUBTYPE_Line21_GOPPacket);
            EXPECT_TRUE(type.formattype == GUID_NULL);
            EXPECT_EQ(pin->GetMediaType(1, &type), VFW_S_NO_MORE_ITEMS);
            // One buffer of the full size.
            ALLOCATOR_PROPERTIES granted{};
            ComPtr<IMemAllocator> own;
            ASSERT_EQ(captions->pin()->GetAllocator(own.out()), S_OK);
            ASSERT_EQ(own->GetProperties(&granted), S_OK);
            EXPECT_EQ(granted.cBuffers, 1);
            EXPECT_GE(granted.cbBuffer, 131072);
        } else if (check == Check::SmallAllocator) {
            ComPtr<IMemAllocator> inner;
            ASSERT_EQ(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                       inner.outVoid()),
                      S_OK);
            SmallAllocator small(inner.get());
            ALLOCATOR_PROPERTIES request{};
            EXPECT_EQ(pin->DecideBufferSize(&small, &request), E_FAIL);
        } else if (check == Check::Stopped) {
            // The allocator is decommitted, so the block is skipped and the
            // headers are parsed on.
            mpeg2::initDecoder();
            ASSERT_EQ(decoderControl->enableClosedCaptions(TRUE), S_OK);
            mpeg2::appendBitstream(stream.data(), static_cast<uint32_t>(std::min<size_t>(stream.size(), 65536)));
            mpeg2::SequenceInfo info{};
            EXPECT_EQ(mpeg2::openSequence(&info), 1);
            EXPECT_EQ(info.codedWidth, 352);
            EXPECT_EQ(mpeg2::decodeNextPictureHeaders(), 1);
            EXPECT_EQ(captions->sampleCount(), 0u);
            decoderControl->enableClosedCaptions(FALSE);
        }
    }

    ComPtr<CaptureSink> captions;
    IPin* captionPin = nullptr;
};

// The edge cases of the caption pin, one table.
TEST_F(ClosedCaptionTest, UserDataBlocksLeaveAsOneSampleEach) {
    std::vector<uint8_t> file;
    READ_CORPUS_OR_SKIP("ip_only.m2v", file);
    const CaptionCase cases[] = {
        {"unconnected pin decodes as with captions off", {{Where::AfterGop, 40}}, false, true, {}},
        {"captions off send nothing", {{Where::AfterGop, 40}}, true, false, {}},
        {"an n-byte block gives n + 4 bytes", {{Where::AfterGop, 37}}, true, true, {41}},
        {"after a sequence header and after a picture header",
         {{Where::AfterSequence, 10}, {Where::AfterPicture, 20}},
         true,
         true,
         {14, 24}},
        {"all three headers in stream order",
         {{Where::AfterPicture, 3}, {Where::AfterSequence, 1}, {Where::AfterGop, 2}},
         true,
         true,
         {5, 6, 7}},
        // Longer than the buffer: cut at its end, never written past it.
        {"a block longer than the buffer is cut", {{Where::AfterGop, 140000}}, true, true, {131072}},
        {"media type positions 0 and 1", {}, true, false, {}, Check::MediaTypes},
        {"a 65,536-byte allocator fails the connection", {}, true, false, {}, Check::SmallAllocator},
        {"a stopped filter skips user data", {{Where::AfterSequence, 12}}, true, true, {}, Check::Stopped},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> stream = withUserData(file, c.blocks);
        if (c.check != Check::Stream) {
            buildWith(stream, c.connectCaptions);
            checkPin(c.check, stream);
            TearDown();
            SetUp();
            continue;
        }
        // The engine without the callback: what the frames must be.
        const OracleDecode oracle = decodeWithEngine(stream);
        buildWith(stream, c.connectCaptions);
        ASSERT_EQ(decoderControl->enableClosedCaptions(c.enableCaptions), S_OK);
        runToEnd();

        const std::vector<CapturedSample> frames = sink->samples();
        AM_MEDIA_TYPE connected{};
        ASSERT_EQ(videoOut->ConnectionMediaType(&connected), S_OK);
        ASSERT_EQ(frames.size(), oracle.frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            const std::vector<uint8_t> expected = referenceConversion(oracle.frames[i], oracle, connected, 352, 288);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), frames[i].bytes.begin())) << "frame " << i;
        }
        FreeMediaType(connected);

        const std::vector<CapturedSample> got = captions ? captions->samples() : std::vector<CapturedSample>{};
        ASSERT_EQ(got.size(), c.sampleBytes.size());
        std::vector<Block> inOrder = c.blocks;
        std::sort(inOrder.begin(), inOrder.end(), [](const Block& a, const Block& b) { return a.where < b.where; });
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].bytes.size(), c.sampleBytes[i]) << "sample " << i;
            const std::vector<uint8_t> block = userData(inOrder[i].bytes, fillOf(inOrder[i].where));
            EXPECT_TRUE(std::equal(got[i].bytes.begin(), got[i].bytes.end(), block.begin())) << "sample " << i;
            EXPECT_FALSE(got[i].hasStart);
            EXPECT_FALSE(got[i].syncPoint);
            EXPECT_FALSE(got[i].discontinuity);
        }

        ASSERT_EQ(control->Stop(), S_OK);
        decoderControl->enableClosedCaptions(FALSE);
        TearDown();
        SetUp();
    }
}

}  // namespace
