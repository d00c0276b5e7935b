// Input checks, the ten output types, the output check, buffer sizing and
// the reconnection on a picture-size change.
#include "decoder_graph.h"

#include <dvdmedia.h>

#include "video/filter/video_decoder_filter.h"

namespace {

// Reaches the filter's negotiation methods directly through the concrete class, with a fresh
// source connected to the decoder's input for each format under test.
class NegotiationTest : public DecoderGraphTest {
protected:
    // The decoder stays in the graph across calls to connectInput, and only the source is removed
    // between rounds, so this flag keeps the same decoder from being added a second time.
    bool decoderAdded = false;
    // The static_cast relies on the fixture's decoder being a VideoDecoderFilter.
    VideoDecoderFilter* filter() { return static_cast<VideoDecoderFilter*>(decoder.get()); }

    // The source has no samples, so only the input connection and the format it carries are
    // exercised; ConnectDirect with no media type leaves the pins to agree on the source's type.
    void connectInput(int width, int height, int ax, int ay) {
        source.reset(PushSource::create(mpeg2InputType(MEDIATYPE_Video, width, height, ax, ay), {}));
        ASSERT_EQ(graph->AddFilter(source.get(), L"source"), S_OK);
        if (!decoderAdded) {
            ASSERT_EQ(graph->AddFilter(decoder.get(), L"decoder"), S_OK);
        }
        decoderAdded = true;
        ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), filter()->GetPin(0), nullptr), S_OK);
    }
};

// A DVD pack is accepted whatever its subtype, and so is MPEG-2 video; an MPEG-1 payload and audio
// are refused with E_INVALIDARG rather than a generic failure.
TEST_F(NegotiationTest, InputTypes) {
    CMediaType pack(&MEDIATYPE_DVD_ENCRYPTED_PACK);
    pack.SetSubtype(&MEDIASUBTYPE_DVD_SUBPICTURE);  // any subtype of a pack
    EXPECT_EQ(filter()->CheckInputType(&pack), S_OK);
    CMediaType mpeg2 = mpeg2InputType(MEDIATYPE_Video, 720, 480, 4, 3);
    EXPECT_EQ(filter()->CheckInputType(&mpeg2), S_OK);
    CMediaType mpeg1(&MEDIATYPE_Video);
    mpeg1.SetSubtype(&MEDIASUBTYPE_MPEG1Payload);
    EXPECT_EQ(filter()->CheckInputType(&mpeg1), E_INVALIDARG);
    CMediaType audio(&MEDIATYPE_Audio);
    EXPECT_EQ(filter()->CheckInputType(&audio), E_INVALIDARG);
}

// Indexes 0 and 1 are the inputs and 2 and 3 the outputs; index 4 is past the end and gives no
// pin.
TEST_F(NegotiationTest, PinsInIndexOrder) {
    const wchar_t* names[4] = {L"Video In", L"Subpicture In", L"Video Out", L"~Closed Caption Out"};
    const PIN_DIRECTION directions[4] = {PINDIR_INPUT, PINDIR_INPUT, PINDIR_OUTPUT, PINDIR_OUTPUT};
    // Both inputs answer "In" and both outputs "Out", as transform pins do.
    const wchar_t* ids[4] = {L"In", L"In", L"Out", L"Out"};
    EXPECT_EQ(filter()->GetPinCount(), 4);
    for (int i = 0; i < 4; ++i) {
        CBasePin* pin = filter()->GetPin(i);
        ASSERT_TRUE(pin);
        EXPECT_STREQ(pin->Name(), names[i]);
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        EXPECT_EQ(d, directions[i]);
        LPWSTR id = nullptr;
        ASSERT_EQ(pin->QueryId(&id), S_OK) << i;
        EXPECT_STREQ(id, ids[i]) << names[i];
        CoTaskMemFree(id);
    }
    EXPECT_EQ(filter()->GetPin(4), nullptr);
    // FindPin takes the first pin of an id: "Video In" and "Video Out".
    for (int i : {0, 2}) {
        IPin* found = nullptr;
        ASSERT_EQ(filter()->FindPin(ids[i], &found), S_OK);
        EXPECT_EQ(found, static_cast<IPin*>(filter()->GetPin(i)));
        found->Release();
    }
}

// Output types are built from the input format, so every position up to and including 10 gives
// E_UNEXPECTED here, not VFW_S_NO_MORE_ITEMS.
TEST_F(NegotiationTest, NoOutputTypeBeforeTheInputIsConnected) {
    CMediaType type;
    for (int p = 0; p <= 10; ++p) EXPECT_EQ(filter()->GetMediaType(p, &type), E_UNEXPECTED) << p;
}

// Positions 0–4 use VIDEOINFOHEADER2 and 5–9 use VIDEOINFOHEADER, and each half lists the same
// five subtypes in the same order, so p % 5 picks the subtype and p < 5 picks the format block.
TEST_F(NegotiationTest, TheTenOutputTypes) {
    connectInput(720, -480, 4, 3);  // a negative height gives a positive one
    const GUID* subtypes[5] = {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB565,
                               &MEDIASUBTYPE_RGB555};
    const WORD bits[5] = {16, 32, 24, 16, 16};
    const DWORD compression[5] = {MAKEFOURCC('Y', 'U', 'Y', '2'), BI_RGB, BI_RGB, BI_BITFIELDS, BI_RGB};
    for (int p = 0; p < 10; ++p) {
        CMediaType type;
        ASSERT_EQ(filter()->GetMediaType(p, &type), S_OK) << p;
        const int f = p % 5;
        EXPECT_EQ(type.majortype, MEDIATYPE_Video);
        EXPECT_EQ(type.subtype, *subtypes[f]) << p;
        const bool info2 = p < 5;
        EXPECT_EQ(type.formattype, info2 ? FORMAT_VideoInfo2 : FORMAT_VideoInfo) << p;
        // 112 and 88 are the sizes of VIDEOINFOHEADER2 and VIDEOINFOHEADER; RGB565 (f == 3) adds
        // 12 bytes for its three DWORD colour masks.
        EXPECT_EQ(type.cbFormat, (info2 ? 112u : 88u) + (f == 3 ? 12u : 0u)) << p;
        const BITMAPINFOHEADER* h = info2 ? &reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader
                                          : &reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
        EXPECT_EQ(h->biWidth, 720);
        EXPECT_EQ(h->biHeight, 480);
        EXPECT_EQ(h->biBitCount, bits[f]);
        EXPECT_EQ(h->biCompression, compression[f]);
        // Rows are padded to a multiple of 4 bytes. For YUY2, 720 × 2 = 1440 bytes per row, giving
        // 691200 in all; for RGB24, 720 × 3 = 2160 bytes per row, which is already aligned, giving
        // 1036800.
        const DWORD image = ((720u * bits[f] / 8 + 3) & ~3u) * 480u;
        EXPECT_EQ(h->biSizeImage, image);
        EXPECT_EQ(type.GetSampleSize(), image);
        EXPECT_FALSE(type.IsTemporalCompressed());
        if (f == 3) {
            // The masks start at offset 40, which is sizeof(BITMAPINFOHEADER), and hold the 5-6-5
            // red, green and blue fields.
            const DWORD* masks = reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(h) + 40);
            EXPECT_EQ(masks[0], 0xF800u);
            EXPECT_EQ(masks[1], 0x07E0u);
            EXPECT_EQ(masks[2], 0x001Fu);
        }
        if (info2) {
            auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat);
            // The 4:3 aspect is expressed on the picture width, and 720 × 3 / 4 = 540.
            EXPECT_EQ(vih->dwPictAspectRatioX, 720u);
            EXPECT_EQ(vih->dwPictAspectRatioY, 540u);
        }
    }
    CMediaType past;
    EXPECT_EQ(filter()->GetMediaType(10, &past), VFW_S_NO_MORE_ITEMS);
}

// X is the picture width and Y is width × ay / ax: 16:9 gives 720 × 9 / 16 = 405, and an unset 0:0
// aspect gives 0:0.
TEST_F(NegotiationTest, AspectOfTheInputFormat) {
    const struct {
        int ax, ay;
        DWORD x, y;
    } cases[] = {{4, 3, 720, 540}, {16, 9, 720, 405}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        filter()->handleInputFormat(mpeg2InputType(MEDIATYPE_Video, 720, 480, c.ax, c.ay));
        connectInput(720, 480, c.ax, c.ay);
        CMediaType type;
        ASSERT_EQ(filter()->GetMediaType(0, &type), S_OK);
        auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(type.pbFormat);
        EXPECT_EQ(vih->dwPictAspectRatioX, c.x) << c.ax << ":" << c.ay;
        EXPECT_EQ(vih->dwPictAspectRatioY, c.y) << c.ax << ":" << c.ay;
        // Both ends are disconnected and the source removed, so the next round's connectInput can
        // add a new source to the same decoder.
        graph->Disconnect(filter()->GetPin(0));
        graph->Disconnect(source->GetPin(0));
        graph->RemoveFilter(source.get());
    }
}

// All ten proposed types pass the check. Then each variant of the RGB32 type changes one field,
// which must be refused unless it is a top-down or wider-stride layout.
TEST_F(NegotiationTest, OutputCheckRefusesTypesTheConvertersCannotFill) {
    connectInput(720, 480, 4, 3);
    CMediaType input = mpeg2InputType(MEDIATYPE_Video, 720, 480, 4, 3);
    for (int p = 0; p < 10; ++p) {
        CMediaType type;
        filter()->GetMediaType(p, &type);
        EXPECT_EQ(filter()->CheckTransform(&input, &type), S_OK) << p;
    }
    CMediaType rgb32;
    // Position 6 is RGB32 with a plain VIDEOINFOHEADER, so each variant below can cast its format
    // block to that structure.
    filter()->GetMediaType(6, &rgb32);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(rgb32.pbFormat);

    CMediaType rgb8 = rgb32;
    rgb8.SetSubtype(&MEDIASUBTYPE_RGB8);
    // RGB8 is refused because it is not one of the five subtypes offered.
    EXPECT_NE(filter()->CheckTransform(&input, &rgb8), S_OK);
    CMediaType wrongBits = rgb32;
    reinterpret_cast<VIDEOINFOHEADER*>(wrongBits.pbFormat)->bmiHeader.biBitCount = 16;
    EXPECT_NE(filter()->CheckTransform(&input, &wrongBits), S_OK);
    CMediaType narrow = rgb32;
    reinterpret_cast<VIDEOINFOHEADER*>(narrow.pbFormat)->bmiHeader.biWidth = 704;
    // A width of 704 is refused because it is narrower than the 720-pixel picture.
    EXPECT_NE(filter()->CheckTransform(&input, &narrow), S_OK);
    CMediaType low = rgb32;
    reinterpret_cast<VIDEOINFOHEADER*>(low.pbFormat)->bmiHeader.biHeight = -479;
    // A height of 479 is refused because it is one row short of the picture, whatever the sign of
    // the height.
    EXPECT_NE(filter()->CheckTransform(&input, &low), S_OK);
    CMediaType shortBlock = rgb32;
    shortBlock.ReallocFormatBuffer(40);
    // A 40-byte format block is smaller than a VIDEOINFOHEADER, so it is refused.
    EXPECT_NE(filter()->CheckTransform(&input, &shortBlock), S_OK);
    CMediaType topDown = rgb32;
    reinterpret_cast<VIDEOINFOHEADER*>(topDown.pbFormat)->bmiHeader.biHeight = -480;
    // A negative height of exactly the picture's size is accepted as a top-down layout.
    EXPECT_EQ(filter()->CheckTransform(&input, &topDown), S_OK);
    CMediaType wider = rgb32;
    reinterpret_cast<VIDEOINFOHEADER*>(wider.pbFormat)->bmiHeader.biWidth = 768;  // a renderer's stride
    EXPECT_EQ(filter()->CheckTransform(&input, &wider), S_OK);
    (void)vih;
}

// RGB32 at 720 × 480 needs 720 × 4 × 480 = 1382400 bytes; the filter asks for one buffer of that
// size plus 4, which gives 1382404.
TEST_F(NegotiationTest, BufferOfTheFrameAndFourBytes) {
    connectInput(720, 480, 4, 3);
    sink->acceptOnly(MEDIATYPE_Video, MEDIASUBTYPE_RGB32);
    ASSERT_EQ(graph->AddFilter(sink.get(), L"sink"), S_OK);
    ASSERT_EQ(graph->ConnectDirect(filter()->GetPin(2), sink->pin(), nullptr), S_OK);
    ALLOCATOR_PROPERTIES granted{};
    ASSERT_TRUE(sink->connectedAllocator(granted));
    EXPECT_EQ(granted.cbBuffer, 1382404);
    EXPECT_EQ(granted.cBuffers, 1);
    BYTE connected = 0;
    // The value is 1 only now that both the input and the output are connected.
    decoderControl->arePinsConnected(&connected);
    EXPECT_EQ(connected, 1);
}

// handleInputFormat returns whether the new format needs a reconnection: a change of aspect alone
// does not, but a change of picture size reconnects the output pin.
TEST_F(NegotiationTest, SizeChangeReconnectsAndResizesTheAllocator) {
    connectInput(720, 480, 4, 3);
    sink->acceptOnly(MEDIATYPE_Video, MEDIASUBTYPE_RGB32);
    ASSERT_EQ(graph->AddFilter(sink.get(), L"sink"), S_OK);
    ASSERT_EQ(graph->ConnectDirect(filter()->GetPin(2), sink->pin(), nullptr), S_OK);

    // Only a new aspect: no reconnection.
    EXPECT_FALSE(filter()->handleInputFormat(mpeg2InputType(MEDIATYPE_Video, 720, 480, 16, 9)));
    EXPECT_TRUE(filter()->handleInputFormat(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3)));
    bool reconnected = false;
    for (const CaptureEvent& e : sink->events()) reconnected |= e.kind == CaptureEvent::Kind::Reconnect;
    EXPECT_TRUE(reconnected);
    // ConnectionMediaType hands back a copy of the format block, which the caller frees with
    // FreeMediaType.
    AM_MEDIA_TYPE now{};
    ASSERT_EQ(filter()->GetPin(2)->ConnectionMediaType(&now), S_OK);
    const BITMAPINFOHEADER& h = now.formattype == FORMAT_VideoInfo2
                                    ? reinterpret_cast<VIDEOINFOHEADER2*>(now.pbFormat)->bmiHeader
                                    : reinterpret_cast<VIDEOINFOHEADER*>(now.pbFormat)->bmiHeader;
    EXPECT_EQ(h.biWidth, 352);
    EXPECT_EQ(h.biHeight, 288);
    // At 352 × 4 = 1408 bytes, each row is already 4-byte aligned, so the sample size is 1408 ×
    // 288 = 405504.
    EXPECT_EQ(now.lSampleSize, 352u * 4 * 288);
    FreeMediaType(now);
    ALLOCATOR_PROPERTIES granted{};
    ASSERT_TRUE(sink->connectedAllocator(granted));
    // The allocator follows the new size, keeping the 4 extra bytes: 405504 + 4 = 405508.
    EXPECT_EQ(granted.cbBuffer, 352 * 4 * 288 + 4);
}

}  // namespace
