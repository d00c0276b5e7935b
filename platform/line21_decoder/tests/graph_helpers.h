// Graph plumbing shared by the stand-ins' tests: the libraries registered
// from the build tree, the video decoder made from QuintaroVideo.ax, and a
// caption graph of source, decoder, Line 21 Decoder, Overlay Mixer and a
// video renderer (or a capturing sink).
#pragma once

#include <windows.h>
#include <dshow.h>

#include <string>
#include <vector>

#include "harness/capture_sink.h"
#include "harness/push_source.h"
#include "platform/line21_decoder/am_line21_decoder.h"
#include "platform/line21_decoder/caption_screen_text.h"
#include "platform/line21_decoder/line21_identity.h"
#include "test_support.h"
#include "video/filter/video_decoder_control.h"

const CLSID& kLine21Clsid();
const CLSID& kMixerClsid();

// DllRegisterServer of both stand-ins, loaded from the build tree.
bool registerStandIns();
// The friendly name under which the mapper lists clsid for the type, or "".
std::wstring mapperName(const GUID& major, const GUID& subtype, const CLSID& clsid);
std::string utf8(const std::wstring& text);
// Each line trimmed, runs of spaces made one, empty lines dropped; UTF-8.
std::string normalizeCaption(const std::string& text);

struct CaptionGraph {
    ComPtr<IGraphBuilder> graph;
    ComPtr<PushSource> source;
    ComPtr<IBaseFilter> decoder;
    ComPtr<IVideoDecoderControl> decoderControl;
    ComPtr<IBaseFilter> line21;
    ComPtr<IAMLine21Decoder> line21Control;
    ComPtr<ICaptionScreenText> screen;
    ComPtr<IBaseFilter> mixer;
    ComPtr<IBaseFilter> renderer;
    ComPtr<CaptureSink> sink;
    HMODULE videoLibrary = nullptr;

    ~CaptionGraph();
    // The graph with the source (the stream as untimed chunks) and the
    // decoder in it; the Line 21 Decoder and the mixer made but not added.
    bool create(const std::vector<uint8_t>& stream, int width, int height);
    // Every link made with ConnectDirect: into one of Wine's video renderers,
    // or into a capturing sink when withRenderer is false; only decoder types
    // of `subtype` are tried unless it is GUID_NULL. withCaptions false leaves
    // the Line 21 Decoder out.
    bool connectByHand(bool withRenderer, bool withCaptions = true, const GUID& subtype = GUID_NULL,
                       const CLSID& rendererClsid = CLSID_VideoMixingRenderer);
    // Without a clock, so that the stream runs as fast as it decodes.
    bool runToCompletion(DWORD timeoutMs);
    // The screens the Line 21 Decoder showed, normalized, empty ones dropped.
    std::vector<std::string> shownCaptions();

    static IPin* pin(IBaseFilter* filter, const wchar_t* name);  // not counted
    bool connectedTo(IPin* from, IBaseFilter* to);
    bool connectedTo(IBaseFilter* from, IBaseFilter* to);

private:
    std::vector<IPin*> pins_;  // released at the end
};
