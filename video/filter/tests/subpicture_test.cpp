// DVD subtitles made by spumux, through "Subpicture In" in a real graph:
// the composited frames against ffmpeg's overlay of the same subpicture
// stream over the same video with the same palette; the end-of-stream rule
// of the two inputs; the property set; a button highlight.
#include "decoder_graph.h"

#include <dvdmedia.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "harness/message_pump.h"
#include "video/filter/converters/converters_reference.h"
#include "video/filter/filter_records.h"
#include "video/filter/video_decoder_filter.h"

namespace {

constexpr int kWidth = 720, kHeight = 576;
// The frames of the corpus's ffmpeg renderings (by then ffmpeg shows the subtitle).
constexpr size_t kFirstComparedFrame = 20, kComparedFrames = 3;

// The palette the tests hand over, as AM_DVD_YUV (reserved, Y, Cb, Cr), and
// the same colours in RGB for ffmpeg: blue, white, red, black, yellow, green.
AM_PROPERTY_SPPAL testPalette() {
    AM_PROPERTY_SPPAL p{};
    const UCHAR entries[6][3] = {{41, 240, 110}, {235, 128, 128}, {82, 90, 240},
                                 {16, 128, 128}, {210, 16, 146},  {145, 54, 34}};
    for (int i = 0; i < 16; ++i) {
        const UCHAR* e = entries[i < 6 ? i : 3];
        p.sppal[i] = AM_DVD_YUV{0, e[0], e[1], e[2]};
    }
    return p;
}

CMediaType subpictureType() {
    CMediaType type(&MEDIATYPE_DVD_ENCRYPTED_PACK);
    type.SetSubtype(&MEDIASUBTYPE_DVD_SUBPICTURE);
    type.SetFormatType(&GUID_NULL);
    return type;
}

class SubpictureGraphTest : public DecoderGraphTest {
protected:
    void TearDown() override {
        if (control) control->Stop();
        properties.reset();
        spuSource.reset();
        DecoderGraphTest::TearDown();
        // The reference picture times are process-wide and never reset; an
        // untimed stream tested after these would start at this stream's end.
        videoStreamState.referenceTimes = {};
    }

    // Video packs to "Video In", the packs of one subpicture substream to
    // "Subpicture In"; the video waits until the subpicture is delivered.
    void buildDvd(const std::vector<uint8_t>& vob, uint8_t substream, const GUID& subtype, bool subpictureEnds) {
        std::vector<SourceSample> video = dvdPacks(vob, kVideoPacks);
        oracle = decodeWithEngine(videoPayloadOfPacks(video));
        build(mpeg2InputType(MEDIATYPE_DVD_ENCRYPTED_PACK, kWidth, kHeight, 4, 3), std::move(video), subtype);
        std::vector<SourceSample> spu = dvdPacks(vob, PackSelector{0xBD, substream, substream});
        ASSERT_FALSE(spu.empty());
        spuPacks = spu.size();
        spuSource.reset(PushSource::create(subpictureType(), std::move(spu)));
        spuSource->setEndOfStreamAtEnd(subpictureEnds);
        ASSERT_EQ(graph->AddFilter(spuSource.get(), L"subpicture source"), S_OK);
        IPin* subpictureIn = static_cast<VideoDecoderFilter*>(decoder.get())->GetPin(1);
        ASSERT_EQ(graph->ConnectDirect(spuSource->GetPin(0), subpictureIn, nullptr), S_OK);
        ASSERT_EQ(subpictureIn->QueryInterface(IID_IKsPropertySet, properties.outVoid()), S_OK);
        AM_PROPERTY_SPPAL palette = testPalette();
        ASSERT_EQ(properties->Set(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_PALETTE, nullptr, 0, &palette,
                                  sizeof palette),
                  S_OK);
        source->setDeliveryLimit(0);
    }

    // Runs until every frame is delivered.
    void runAllFrames() {
        ASSERT_EQ(control->Run(), S_OK);
        ASSERT_TRUE(spuSource->waitForDelivered(spuPacks, 20000));
        source->setDeliveryLimit(-1);
        ASSERT_TRUE(pumpMessagesUntil([&] { return sink->sampleCount() >= oracle.frames.size(); }, 60000))
            << sink->sampleCount() << " of " << oracle.frames.size();
    }

    // A delivered frame top-down, with the plain conversion of the same
    // picture beside it (what the frame would be without the subpicture).
    struct Delivered {
        std::vector<uint8_t> composited, plain;
    };
    Delivered delivered(size_t index, int bytesPerPixel) {
        std::vector<CapturedSample> frames = sink->samples();
        AM_MEDIA_TYPE type{};
        videoOut->ConnectionMediaType(&type);
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        const bool bottomUp = type.subtype != MEDIASUBTYPE_YUY2 && info->bmiHeader.biHeight > 0;
        Delivered d;
        d.plain = referenceConversion(oracle.frames[index], oracle, type, kWidth, kHeight);
        d.composited.assign(frames[index].bytes.begin(), frames[index].bytes.begin() + long(d.plain.size()));
        FreeMediaType(type);
        if (bottomUp) {
            d.plain = flipRows(d.plain, kWidth * bytesPerPixel);
            d.composited = flipRows(d.composited, kWidth * bytesPerPixel);
        }
        return d;
    }

    static std::vector<uint8_t> flipRows(const std::vector<uint8_t>& in, size_t rowBytes) {
        std::vector<uint8_t> out(in.size());
        const size_t rows = in.size() / rowBytes;
        for (size_t r = 0; r < rows; ++r)
            std::copy_n(in.begin() + long(r * rowBytes), rowBytes, out.begin() + long((rows - 1 - r) * rowBytes));
        return out;
    }

    OracleDecode oracle;
    ComPtr<PushSource> spuSource;
    ComPtr<IKsPropertySet> properties;
    size_t spuPacks = 0;
};

// With QUINTARO_SUBPICTURE_DUMP naming a folder, the composited frames are
// written there (top-down) to be looked at.
void dumpFrame(const char* name, size_t n, const std::vector<uint8_t>& frame) {
    const char* folder = std::getenv("QUINTARO_SUBPICTURE_DUMP");
    if (!folder) return;
    char path[256];
    std::snprintf(path, sizeof path, "%s/%s_%zu.raw", folder, name, n);
    if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(frame.data(), 1, frame.size(), f);
        std::fclose(f);
    }
}

struct Box {
    int x1 = kWidth, y1 = kHeight, x2 = -1, y2 = -1;
    void add(int x, int y) { x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y); }
    bool operator==(const Box&) const = default;
};

// Pixels whose bytes differ between two top-down frames (the first
// `compared` bytes of each pixel).
Box changedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int bytesPerPixel, int compared) {
    Box box;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const size_t at = (size_t(y) * kWidth + size_t(x)) * size_t(bytesPerPixel);
            for (int i = 0; i < compared; ++i)
                if (a[at + size_t(i)] != b[at + size_t(i)]) {
                    box.add(x, y);
                    break;
                }
        }
    return box;
}

struct Difference {
    double psnr;
    double meanAbsolute;
    int maximum;
};

Difference differenceInside(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const Box& box,
                            int bytesPerPixel, int compared) {
    double squares = 0, absolute = 0;
    int maximum = 0;
    size_t count = 0;
    for (int y = box.y1; y <= box.y2; ++y)
        for (int x = box.x1; x <= box.x2; ++x)
            for (int i = 0; i < compared; ++i) {
                const size_t at = (size_t(y) * kWidth + size_t(x)) * size_t(bytesPerPixel) + size_t(i);
                const int d = std::abs(int(a[at]) - int(b[at]));
                squares += double(d) * d, absolute += d, maximum = std::max(maximum, d), ++count;
            }
    const double mse = count ? squares / double(count) : 0;
    return {mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0, count ? absolute / double(count) : 0, maximum};
}

// The RGB formats as blue, green, red bytes per pixel; the 16-bit formats
// keep their quantised fields (5 or 6 bits, at the top of each byte).
enum class Rgb { k32, k24, k565, k555 };

int bytesPerPixelOf(Rgb f) { return f == Rgb::k32 ? 4 : f == Rgb::k24 ? 3 : 2; }

std::vector<uint8_t> comparable(const std::vector<uint8_t>& frame, Rgb f) {
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3);
    const int bpp = bytesPerPixelOf(f);
    for (size_t i = 0; i < size_t(kWidth) * kHeight; ++i) {
        const uint8_t* p = &frame[i * size_t(bpp)];
        uint8_t* o = &out[i * 3];
        if (bpp >= 3) {
            o[0] = p[0], o[1] = p[1], o[2] = p[2];
            continue;
        }
        const uint32_t w = uint32_t(p[0] | p[1] << 8);
        const bool six = f == Rgb::k565;
        o[0] = uint8_t((w & 31) << 3);
        o[1] = uint8_t(six ? (w >> 5 & 63) << 2 : (w >> 5 & 31) << 3);
        o[2] = uint8_t((w >> (six ? 11 : 10) & 31) << 3);
    }
    return out;
}

// ffmpeg's BGRA frame as the format would hold it: its top bits.
std::vector<uint8_t> comparableFromBgra(const std::vector<uint8_t>& bgra, Rgb f) {
    std::vector<uint8_t> out = comparable(bgra, Rgb::k32);
    if (f == Rgb::k565 || f == Rgb::k555)
        for (size_t i = 0; i < out.size(); ++i) out[i] &= (f == Rgb::k565 && i % 3 == 1) ? 0xFC : 0xF8;
    return out;
}

struct SpumuxCase {
    uint8_t substream;
    const GUID* subtype;
    const char* name;
};

class SpumuxOverlay : public SubpictureGraphTest, public ::testing::WithParamInterface<SpumuxCase> {};

TEST_P(SpumuxOverlay, CompositedFramesMatchFfmpegsOverlayInPlaceAndColour) {
    const SpumuxCase& c = GetParam();
    const bool yuy2 = *c.subtype == MEDIASUBTYPE_YUY2;
    const Rgb rgb = *c.subtype == MEDIASUBTYPE_RGB24    ? Rgb::k24
                    : *c.subtype == MEDIASUBTYPE_RGB565 ? Rgb::k565
                    : *c.subtype == MEDIASUBTYPE_RGB555 ? Rgb::k555
                                                        : Rgb::k32;
    const int bpp = yuy2 ? 2 : bytesPerPixelOf(rgb);
    std::vector<uint8_t> vob, reference, plainReference;
    READ_CORPUS_OR_SKIP("dvd_subtitles.vob", vob);
    char name[64];
    std::snprintf(name, sizeof name, "dvd_subtitles.sub%02x.ffmpeg.%s", c.substream, yuy2 ? "yuyv" : "bgra");
    ASSERT_TRUE(readCorpusFile(name, reference)) << name;
    if (!yuy2) {
        ASSERT_TRUE(readCorpusFile("dvd_subtitles.plain.ffmpeg.bgra", plainReference));
    }
    buildDvd(vob, c.substream, *c.subtype, false);
    runAllFrames();
    // The video has ended but "Subpicture In" has not: the output waits.
    Sleep(200);
    EXPECT_EQ(sink->endOfStreamCount(), 0u);

    // ffmpeg's frames are BGRA for every RGB format (compared on what the
    // format holds) and YUYV for YUY2.
    const size_t referenceBytes = size_t(kWidth) * kHeight * (yuy2 ? 2 : 4);
    ASSERT_EQ(reference.size(), referenceBytes * kComparedFrames);
    for (size_t n = 0; n < kComparedFrames; ++n) {
        const Delivered ours = delivered(kFirstComparedFrame + n, bpp);
        std::vector<uint8_t> theirs(reference.begin() + long(n * referenceBytes),
                                    reference.begin() + long((n + 1) * referenceBytes));
        std::vector<uint8_t> composited = ours.composited, plain = ours.plain, theirPlain;
        if (!yuy2) {
            composited = comparable(composited, rgb), plain = comparable(plain, rgb);
            theirs = comparableFromBgra(theirs, rgb);
            theirPlain =
                comparableFromBgra(std::vector<uint8_t>(plainReference.begin() + long(n * referenceBytes),
                                                        plainReference.begin() + long((n + 1) * referenceBytes)),
                                   rgb);
        }
        // Bytes per pixel of the frames compared from here on.
        const int stride = yuy2 ? 2 : 3;
        // Where the subpicture lands: the pixels it changed, ours against our
        // plain frame, ffmpeg's against its plain frame (luma only in YUY2,
        // where ffmpeg's chroma of a pair spreads one pixel further).
        const Box ourBox = changedPixels(composited, plain, stride, yuy2 ? 1 : 3);
        ASSERT_GE(ourBox.x2, ourBox.x1) << "nothing drawn on frame " << kFirstComparedFrame + n;
        Box theirBox;
        if (yuy2) {
            // ffmpeg's own plain YUYV is not in the corpus: its box is where its
            // luma differs from ours by more than the decoders' rounding.
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const size_t at = (size_t(y) * kWidth + size_t(x)) * 2;
                    if (std::abs(int(theirs[at]) - int(plain[at])) > 6) theirBox.add(x, y);
                }
        } else {
            theirBox = changedPixels(theirs, theirPlain, stride, 3);
        }
        EXPECT_EQ(ourBox, theirBox) << "ours " << ourBox.x1 << "," << ourBox.y1 << "-" << ourBox.x2 << "," << ourBox.y2
                                    << " ffmpeg " << theirBox.x1 << "," << theirBox.y1 << "-" << theirBox.x2 << ","
                                    << theirBox.y2;
        dumpFrame(c.name, n, ours.composited);
        const Difference inside = differenceInside(composited, theirs, ourBox, stride, yuy2 ? 2 : 3);
        std::printf(
            "[ figures ] %s frame %zu: area %d,%d-%d,%d; inside it ours vs ffmpeg PSNR %.2f dB, mean |d| %.2f, "
            "max %d\n",
            c.name, kFirstComparedFrame + n, ourBox.x1, ourBox.y1, ourBox.x2, ourBox.y2, inside.psnr,
            inside.meanAbsolute, inside.maximum);
        if (!yuy2) {
            // The two decoders' own difference there, without the subpicture.
            std::printf("[ figures ] %s frame %zu: the plain video in the same area: PSNR %.2f dB\n", c.name,
                        kFirstComparedFrame + n, differenceInside(plain, theirPlain, ourBox, stride, 3).psnr);
        }
        EXPECT_GT(inside.psnr, 30.0);
    }
}

const SpumuxCase kSpumuxCases[] = {
    {0x20, &MEDIASUBTYPE_RGB32, "sub20_rgb32"},   {0x20, &MEDIASUBTYPE_YUY2, "sub20_yuy2"},
    {0x21, &MEDIASUBTYPE_RGB32, "sub21_rgb32"},   {0x21, &MEDIASUBTYPE_YUY2, "sub21_yuy2"},
    {0x20, &MEDIASUBTYPE_RGB24, "sub20_rgb24"},   {0x21, &MEDIASUBTYPE_RGB24, "sub21_rgb24"},
    {0x20, &MEDIASUBTYPE_RGB565, "sub20_rgb565"}, {0x21, &MEDIASUBTYPE_RGB565, "sub21_rgb565"},
    {0x20, &MEDIASUBTYPE_RGB555, "sub20_rgb555"}, {0x21, &MEDIASUBTYPE_RGB555, "sub21_rgb555"},
};
INSTANTIATE_TEST_SUITE_P(Spumux, SpumuxOverlay, ::testing::ValuesIn(kSpumuxCases),
                         [](const ::testing::TestParamInfo<SpumuxCase>& i) { return std::string(i.param.name); });

TEST_F(SubpictureGraphTest, SubpictureEndingFirstLosesNoFrameAndTheOutputEndsOnce) {
    std::vector<uint8_t> vob;
    READ_CORPUS_OR_SKIP("dvd_subtitles.vob", vob);
    buildDvd(vob, 0x20, MEDIASUBTYPE_RGB32, true);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(spuSource->waitUntilFinished(20000));  // its end of stream is in
    Sleep(100);
    EXPECT_EQ(sink->endOfStreamCount(), 0u);
    source->setDeliveryLimit(-1);
    ASSERT_TRUE(sink->waitForEndOfStream(60000));
    Sleep(100);
    EXPECT_EQ(sink->sampleCount(), oracle.frames.size());
    EXPECT_EQ(sink->endOfStreamCount(), 1u);
}

TEST_F(SubpictureGraphTest, ButtonHighlightDrawsItsRectangleInTheHighlightColours) {
    std::vector<uint8_t> vob;
    READ_CORPUS_OR_SKIP("dvd_subtitles.vob", vob);
    buildDvd(vob, 0x20, MEDIASUBTYPE_RGB32, false);
    // A button over columns 200..299 (StopX excluded) and rows 460..479 (both
    // included): the white bars' pixels there take palette entry 6, opaque.
    AM_PROPERTY_SPPAL palette = testPalette();
    palette.sppal[6] = AM_DVD_YUV{0, 120, 60, 200};
    ASSERT_EQ(
        properties->Set(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_PALETTE, nullptr, 0, &palette, sizeof palette),
        S_OK);
    AM_PROPERTY_SPHLI hli{};
    hli.HLISS = 1;
    hli.StartX = 200, hli.StopX = 300, hli.StartY = 460, hli.StopY = 479;
    hli.ColCon.backcol = hli.ColCon.patcol = hli.ColCon.emph1col = hli.ColCon.emph2col = 6;
    hli.ColCon.backcon = 0;
    hli.ColCon.patcon = hli.ColCon.emph1con = hli.ColCon.emph2con = 15;
    ASSERT_EQ(properties->Set(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_HLI, nullptr, 0, &hli, sizeof hli), S_OK);
    runAllFrames();
    const vfilter::Rgb lit = vfilter::referenceYuvToRgb(120, 60, 200);
    const Delivered d = delivered(kFirstComparedFrame, 4);
    dumpFrame("highlight", 0, d.composited);
    int wrong = 0, litPixels = 0;
    // The bars of the picture spumux was given: rows 451..500, columns
    // 161..200, 211..300 and 311..480.
    for (int y = 440; y <= 510; ++y)
        for (int x = 190; x <= 320; ++x) {
            const bool bar = y >= 451 && y <= 500 && ((x >= 161 && x <= 200) || (x >= 211 && x <= 300) || x >= 311);
            const bool inside = x >= 200 && x < 300 && y >= 460 && y <= 479;
            const size_t at = (size_t(y) * kWidth + size_t(x)) * 4;
            const uint8_t* p = &d.composited[at];
            uint8_t want[3] = {d.plain[at], d.plain[at + 1], d.plain[at + 2]};
            if (bar && inside) {
                want[0] = lit.b, want[1] = lit.g, want[2] = lit.r;
                ++litPixels;
            } else if (bar) {
                want[0] = want[1] = want[2] = 255;
            }
            if (std::memcmp(p, want, 3) != 0 && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(p[2]) << "," << int(p[1]) << ","
                              << int(p[0]);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(litPixels, 20 * (1 + 89));
}

TEST_F(SubpictureGraphTest, PropertySetAnswersAndRefusesShortBuffers) {
    std::vector<uint8_t> vob;
    READ_CORPUS_OR_SKIP("dvd_subtitles.vob", vob);
    buildDvd(vob, 0x20, MEDIASUBTYPE_RGB32, false);
    DWORD support = 0, value = 7, returned = 9;
    struct Support {
        DWORD id;
        HRESULT result;
        DWORD flags;
    };
    for (const Support& s :
         {Support{AM_PROPERTY_DVDSUBPIC_PALETTE, S_OK, KSPROPERTY_SUPPORT_SET},
          Support{AM_PROPERTY_DVDSUBPIC_HLI, S_OK, KSPROPERTY_SUPPORT_SET},
          Support{AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON, S_OK, KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET},
          Support{3, E_PROP_ID_UNSUPPORTED, 0}}) {
        support = 0;
        EXPECT_EQ(properties->QuerySupported(AM_KSPROPSETID_DvdSubPic, s.id, &support), s.result) << s.id;
        EXPECT_EQ(support, s.flags) << s.id;
    }
    EXPECT_EQ(properties->QuerySupported(IID_IKsPropertySet, 0, &support), E_PROP_SET_UNSUPPORTED);
    // The composite switch is 1 after the connection, then as set.
    EXPECT_EQ(
        properties->Get(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON, nullptr, 0, &value, 4, &returned),
        S_OK);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(returned, 4u);
    value = 0;
    EXPECT_EQ(properties->Set(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON, nullptr, 0, &value, 4),
              S_OK);
    value = 7;
    EXPECT_EQ(
        properties->Get(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON, nullptr, 0, &value, 4, nullptr),
        S_OK);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(
        properties->Get(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_PALETTE, nullptr, 0, &value, 4, &returned),
        E_PROP_ID_UNSUPPORTED);
    // Buffers smaller than the property: refused, nothing read or written.
    uint8_t small[63] = {};
    EXPECT_EQ(properties->Set(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_PALETTE, nullptr, 0, small, 63),
              E_INVALIDARG);
    EXPECT_EQ(properties->Set(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_HLI, nullptr, 0, small, 23),
              E_INVALIDARG);
    EXPECT_EQ(properties->Set(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON, nullptr, 0, small, 3),
              E_INVALIDARG);
    uint8_t out[4] = {0xAB, 0xAB, 0xAB, 0xAB};
    returned = 9;
    EXPECT_EQ(
        properties->Get(AM_KSPROPSETID_DvdSubPic, AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON, nullptr, 0, out, 3, &returned),
        E_INVALIDARG);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(returned, 0u);
    // The corpus's units start with a forced start of display (spumux's
    // force="yes"): with the switch off and no highlight they are drawn all
    // the same, as forced subtitles are. (A unit without force is not:
    // subpicture_tests' timing table.)
    runAllFrames();
    const Delivered d = delivered(kFirstComparedFrame, 4);
    EXPECT_FALSE(d.composited == d.plain);
}

}  // namespace
