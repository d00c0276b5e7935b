// Real captions end to end under Wine: a stream with DVD caption user data
// through QuintaroVideo, whose "Video Out" goes to the Overlay Mixer and on
// to Wine's Video Renderer, and whose "~Closed Caption Out" goes to the
// Line 21 Decoder and from there into the mixer. The captions the decoder
// shows must be those ffmpeg's own caption reader finds in the stream
// (captions.srt of the corpus), whether the graph is built by hand or by
// Render.
#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graph_helpers.h"
#include "harness/registry_checks.h"
#include "harness/push_source.h"
#include "harness/source_samples.h"
#include "platform/line21_decoder/am_line21_decoder.h"
#include "platform/line21_decoder/caption_screen_text.h"
#include "test_support.h"

namespace {

// Each caption of an SRT file, its markup dropped.
std::vector<std::string> srtCaptions(const std::string& srt) {
    // Splits the text on '\n' and drops a trailing '\r' from each line. The loop runs while at <=
    // size so that a last line without a newline is kept. A file that ends in '\n' yields one
    // extra empty line, which only ends a caption block.
    std::vector<std::string> captions;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= srt.size()) {
        size_t end = srt.find('\n', at);
        if (end == std::string::npos) end = srt.size();
        std::string line = srt.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line containing the arrow is a timing line and starts a caption. The lines after it,
        // up to the next empty line, are its text, joined with '\n'.
        if (lines[i].find("-->") == std::string::npos) continue;
        std::string text;
        // This loop leaves i on the blank line, which the outer ++i then skips.
        for (++i; i < lines.size() && !lines[i].empty(); ++i) text += (text.empty() ? "" : "\n") + lines[i];
        std::string plain;
        // Drops <...> tags and {...} blocks; an unclosed '<' or '{' drops the rest of the caption.
        // For example "<i>Hi</i> {pos}there" becomes "Hi there".
        for (size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '<') {
                k = text.find('>', k);
                if (k == std::string::npos) break;
            } else if (text[k] == '{') {
                k = text.find('}', k);
                if (k == std::string::npos) break;
            } else {
                plain += text[k];
            }
        }
        // Normalized the same way as the filter's text, so spacing and blank lines do not affect
        // the comparison.
        captions.push_back(normalizeCaption(plain));
    }
    return captions;
}

// One way of building the caption graph; name becomes the suffix of the test's name.
struct BuildCase {
    const char* name;
    bool byRender;
};

class CaptionGraphTest : public ComTest, public ::testing::WithParamInterface<BuildCase> {};

// Reads the stream and its reference captions, skipping the test when either is absent. It builds
// the graph by hand or through Render, switches captions on, runs the stream to its end and
// compares the line-21 filter's history with the reference.
TEST_P(CaptionGraphTest, ShownCaptionsEqualFfmpegsReading) {
    std::vector<uint8_t> stream, srt;
    READ_CORPUS_OR_SKIP("captions.m2v", stream);
    READ_CORPUS_OR_SKIP("captions.srt", srt);
    const std::vector<std::string> expected = srtCaptions(std::string(srt.begin(), srt.end()));
    // At least four reference captions, so the comparison covers more than a single screen.
    ASSERT_GE(expected.size(), 4u);
    ASSERT_TRUE(registerStandIns());

    CaptionGraph g;
    // 720 x 480 is the size given to the source's MPEG-2 type.
    ASSERT_TRUE(g.create(stream, 720, 480));
    if (GetParam().byRender) {
        // As the player does: its filters added, the pins rendered.
        ASSERT_EQ(g.graph->AddFilter(g.mixer.get(), L"Overlay Mixer"), S_OK);
        ASSERT_EQ(g.graph->Render(g.source->GetPin(0)), S_OK);
        ASSERT_EQ(g.graph->Render(g.pin(g.decoder.get(), L"~Closed Caption Out")), S_OK);
        ComPtr<IBaseFilter> found;
        ASSERT_EQ(g.graph->FindFilterByName(L"Line 21 Decoder", found.out()), S_OK);
        ASSERT_EQ(found->QueryInterface(kIidAmLine21Decoder, g.line21Control.outVoid()), S_OK);
        ASSERT_EQ(found->QueryInterface(IID_ICaptionScreenText, g.screen.outVoid()), S_OK);
        ComPtr<IBaseFilter> renderer;
        ASSERT_EQ(g.graph->FindFilterByName(L"Video Renderer", renderer.out()), S_OK);
        // The video went through the mixer, the captions into its second input.
        EXPECT_TRUE(g.connectedTo(g.pin(g.decoder.get(), L"Video Out"), g.mixer.get()));
        EXPECT_TRUE(g.connectedTo(g.pin(g.mixer.get(), L"Output"), renderer.get()));
        EXPECT_TRUE(g.connectedTo(found.get(), g.mixer.get()));
    } else {
        ASSERT_TRUE(g.connectByHand(true));
    }
    // The filter starts with its service off, which stops only the pictures; turning it on makes
    // the run exercise picture delivery as well.
    ASSERT_EQ(g.line21Control->SetServiceState(AM_L21_CCSTATE_On), S_OK);
    ASSERT_EQ(g.decoderControl->enableClosedCaptions(TRUE), S_OK);
    // Waits up to 120 seconds. runToCompletion removes the clock, so the stream runs as fast as
    // the filters allow.
    ASSERT_TRUE(g.runToCompletion(120000));

    // shownCaptions drops empty screens and repeats, so only the sequence of distinct captions is
    // compared.
    EXPECT_EQ(g.shownCaptions(), expected);
}

// The third argument names each instance after its case, giving by_hand and by_render.
INSTANTIATE_TEST_SUITE_P(Graphs, CaptionGraphTest,
                         ::testing::Values(BuildCase{"by_hand", false}, BuildCase{"by_render", true}),
                         [](const ::testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

class Line21DecoderTest : public ComTest {};

// Byte pairs of channel CC1 with odd parity.
uint8_t oddParity(uint8_t b) { return __builtin_parity(b) ? b : uint8_t(b | 0x80); }
// Gives both bytes odd parity. A byte with an even count of set bits gets its top bit set: 0x14,
// with two set bits, becomes 0x94, while 0x20, with one set bit, stays as it is.
void addPair(std::vector<uint8_t>& out, uint8_t a, uint8_t b) {
    out.push_back(oddParity(a));
    out.push_back(oddParity(b));
}
// Text steps are packed two characters per pair, and an odd-length text is padded with 0x00. "AB"
// is one pair; "HELLO" is three, the last being 'O' and 0x00.
std::vector<uint8_t> pairs(std::initializer_list<const char*> steps) {
    // A step is a control ("RCL", "EOC", "PAC15": row 15, column 0) or text.
    std::vector<uint8_t> out;
    for (const char* step : steps) {
        const std::string s = step;
        if (s == "RCL")
            addPair(out, 0x14, 0x20);
        else if (s == "EOC")
            addPair(out, 0x14, 0x2F);
        else if (s == "PAC15")
            addPair(out, 0x14, 0x70);
        else
            for (size_t i = 0; i < s.size(); i += 2)
                addPair(out, uint8_t(s[i]), i + 1 < s.size() ? uint8_t(s[i + 1]) : 0x00);
    }
    return out;
}

// A caption loaded or shown before a flush or a new segment (a jump, a
// bookmark resume) must not be mixed into the first caption after it.
TEST_F(Line21DecoderTest, AFlushOrANewSegmentClearsTheScreenAndTheMemory) {
    ASSERT_TRUE(registerStandIns());
    using Command = PushSource::Command;
    // In the loaded cases the first text is never shown, so only SECOND may appear. In the shown
    // cases HELLO is seen once, and the later text, loaded without EOC, must leave the final
    // screen empty. The last case checks that a caption after a flush is still shown.
    struct Case {
        const char* name;
        std::vector<uint8_t> before, after;
        Command between;
        std::vector<std::string> shown;  // the screens in order, empty ones dropped
        std::string last;                // the screen at the end
    } cases[] = {
        {"loaded caption, flush",
         pairs({"RCL", "PAC15", "FIRST LINE"}),
         pairs({"RCL", "PAC15", "SECOND", "EOC"}),
         Command::Flush,
         {"SECOND"},
         "SECOND"},
        {"loaded caption, new segment",
         pairs({"RCL", "PAC15", "FIRST LINE"}),
         pairs({"RCL", "PAC15", "SECOND", "EOC"}),
         Command::NewSegment,
         {"SECOND"},
         "SECOND"},
        {"shown caption, flush",
         pairs({"RCL", "PAC15", "HELLO", "EOC"}),
         pairs({"RCL", "PAC15", "AB"}),
         Command::Flush,
         {"HELLO"},
         ""},
        {"shown caption, new segment",
         pairs({"RCL", "PAC15", "HELLO", "EOC"}),
         pairs({"RCL", "PAC15", "AB"}),
         Command::NewSegment,
         {"HELLO"},
         ""},
        {"shown caption, then one after a flush",
         pairs({"RCL", "PAC15", "FIRST LINE", "EOC"}),
         pairs({"RCL", "PAC15", "TWO", "EOC"}),
         Command::Flush,
         {"FIRST LINE", "TWO"},
         "TWO"},
    };
    for (const Case& c : cases) {
        CMediaType type;
        type.InitMediaType();
        type.SetType(&MEDIATYPE_AUXLine21Data);
        type.SetSubtype(&MEDIASUBTYPE_Line21_BytePair);
        type.SetFormatType(&GUID_NULL);
        std::vector<SourceSample> samples(2);
        samples[0].bytes = c.before;
        samples[1].bytes = c.after;
        ComPtr<PushSource> source(PushSource::create(type, samples));
        // Schedules c.between at index 1, which the cases treat as the point between the two
        // samples.
        source->schedule({1, c.between});
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()),
            S_OK);
        ComPtr<IBaseFilter> line21;
        ASSERT_EQ(CoCreateInstance(kLine21Clsid(), nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, line21.outVoid()),
                  S_OK);
        ComPtr<ICaptionScreenText> screen;
        ASSERT_EQ(line21->QueryInterface(IID_ICaptionScreenText, screen.outVoid()), S_OK);
        ComPtr<CaptureSink> sink(CaptureSink::create());
        ASSERT_EQ(graph->AddFilter(source.get(), L"source"), S_OK);
        ASSERT_EQ(graph->AddFilter(line21.get(), L"Line 21 Decoder"), S_OK);
        ASSERT_EQ(graph->AddFilter(sink.get(), L"sink"), S_OK);
        // XForm In and XForm Out are the transform base class's pin names.
        ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), CaptionGraph::pin(line21.get(), L"XForm In"), nullptr), S_OK)
            << c.name;
        ASSERT_EQ(graph->ConnectDirect(CaptionGraph::pin(line21.get(), L"XForm Out"), sink->pin(), nullptr), S_OK)
            << c.name;
        ComPtr<IMediaFilter> media;
        ComPtr<IMediaControl> control;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, media.outVoid()), S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
        // Without a clock the samples are not held for their time stamps, so the run ends quickly.
        media->SetSyncSource(nullptr);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        EXPECT_TRUE(waitForCompletion(graph.get(), 20000)) << c.name << ": no end of stream in 20 s";
        control->Stop();

        // The history is read after Stop. StartStreaming clears it only on the next run, so it
        // still holds this run's screens.
        std::vector<std::string> shown;
        ULONG count = 0;
        ASSERT_EQ(screen->GetShownCount(&count), S_OK);
        for (ULONG i = 0; i < count; ++i) {
            WCHAR text[1024];
            // 1024 WCHARs per entry; a longer entry would come back truncated with S_FALSE, which
            // still counts as success here.
            if (FAILED(screen->GetShownText(i, text, 1024))) continue;
            const std::string caption = normalizeCaption(utf8(text));
            // Same filtering as CaptionGraph::shownCaptions: empty screens and consecutive repeats
            // are dropped.
            if (!caption.empty() && (shown.empty() || shown.back() != caption)) shown.push_back(caption);
        }
        EXPECT_EQ(shown, c.shown) << c.name;
        WCHAR last[1024] = {};
        // The result is not checked; a failure leaves the zeroed buffer, which reads as an empty
        // screen.
        screen->GetScreenText(last, 1024);
        EXPECT_EQ(normalizeCaption(utf8(last)), c.last) << c.name;
    }
}

// Defaults come first: service off and opaque background, each read into a variable preset to a
// different value.
TEST_F(Line21DecoderTest, RegistersAndAnswersItsInterface) {
    ASSERT_TRUE(registerStandIns());
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(CoCreateInstance(kLine21Clsid(), nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.outVoid()), S_OK);
    ComPtr<IAMLine21Decoder> control;
    ASSERT_EQ(filter->QueryInterface(kIidAmLine21Decoder, control.outVoid()), S_OK);
    AM_LINE21_CCSTATE state = AM_L21_CCSTATE_On;
    EXPECT_EQ(control->GetServiceState(&state), S_OK);
    EXPECT_EQ(state, AM_L21_CCSTATE_Off);
    EXPECT_EQ(control->SetServiceState(AM_L21_CCSTATE_On), S_OK);
    EXPECT_EQ(control->GetServiceState(&state), S_OK);
    EXPECT_EQ(state, AM_L21_CCSTATE_On);
    // 7 is neither On nor Off, so it is rejected.
    EXPECT_EQ(control->SetServiceState(static_cast<AM_LINE21_CCSTATE>(7)), E_INVALIDARG);
    AM_LINE21_DRAWBGMODE mode = AM_L21_DRAWBGMODE_Transparent;
    EXPECT_EQ(control->GetDrawBackgroundMode(&mode), S_OK);
    EXPECT_EQ(mode, AM_L21_DRAWBGMODE_Opaque);
    EXPECT_EQ(control->SetDrawBackgroundMode(AM_L21_DRAWBGMODE_Transparent), S_OK);
    EXPECT_EQ(control->GetDrawBackgroundMode(&mode), S_OK);
    EXPECT_EQ(mode, AM_L21_DRAWBGMODE_Transparent);
    AM_LINE21_CCLEVEL level = static_cast<AM_LINE21_CCLEVEL>(5);
    EXPECT_EQ(control->GetDecoderLevel(&level), S_OK);
    EXPECT_EQ(level, AM_L21_CCLEVEL_TC2);
    EXPECT_EQ(control->SetCurrentService(AM_L21_CCSERVICE_Caption1), S_OK);
    // A text service is known but not implemented.
    EXPECT_EQ(control->SetCurrentService(AM_L21_CCSERVICE_Text1), E_NOTIMPL);
    EXPECT_EQ(control->SetOutputFormat(nullptr), E_NOTIMPL);
    BITMAPINFOHEADER header{};
    EXPECT_EQ(control->GetOutputFormat(&header), S_OK);
    EXPECT_EQ(header.biWidth, 640);
    EXPECT_EQ(header.biBitCount, 32);
    // The mapper finds it for line-21 data, under the platform's name.
    EXPECT_EQ(mapperName(MEDIATYPE_AUXLine21Data, MEDIASUBTYPE_Line21_BytePair, kLine21Clsid()), L"Line 21 Decoder");
    EXPECT_EQ(mapperName(MEDIATYPE_AUXLine21Data, MEDIASUBTYPE_Line21_GOPPacket, kLine21Clsid()), L"Line 21 Decoder");
}

}  // namespace

namespace {

// Joins QUINTARO_BUILD, or "." when it is unset, with the relative path. Each byte is widened to
// one wchar_t, so only ASCII paths convert unchanged.
std::wstring libraryPath(const char* relative) {
    const char* build = std::getenv("QUINTARO_BUILD");
    std::string path = std::string(build ? build : ".") + "/" + relative;
    return std::wstring(path.begin(), path.end());
}

class StandInRegistrationTest : public ComTest {};

// For each library, the call with true must leave no InprocServer32 key. The call with false must
// register the class with ThreadingModel Both and the expected default name.
TEST_F(StandInRegistrationTest, Regsvr32InstallsAndRemovesBoth) {
    struct Library {
        const char* file;
        const wchar_t* clsid;
        const wchar_t* name;
    };
    const Library libraries[] = {
        {"platform/line21_decoder/Line21Decoder.ax", L"{6E8D4A20-310C-11D0-B79A-00AA003767A7}", L"Line 21 Decoder"},
        {"platform/overlay_mixer/OverlayMixer.ax", L"{CD8743A1-3736-11D0-9E69-00C04FD7C15B}", L"Overlay Mixer"},
    };
    for (const Library& l : libraries) {
        const std::wstring key = std::wstring(L"CLSID\\") + l.clsid;
        EXPECT_EQ(harness::runRegsvr32(libraryPath(l.file), true), 0) << l.file;
        EXPECT_FALSE(harness::keyExists(key + L"\\InprocServer32")) << l.file;
        EXPECT_EQ(harness::runRegsvr32(libraryPath(l.file), false), 0) << l.file;
        std::wstring model, name;
        EXPECT_TRUE(harness::readString(key + L"\\InprocServer32", L"ThreadingModel", model)) << l.file;
        EXPECT_EQ(model, L"Both");
        EXPECT_TRUE(harness::readString(key, L"", name)) << l.file;
        EXPECT_EQ(name, l.name);
    }
}

}  // namespace
