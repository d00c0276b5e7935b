// play_graph: plays an MPEG-2 elementary stream or a DVD program stream in a
// real graph: the harness source, QuintaroVideo into the Video Renderer and,
// when the file has AC-3 and the library is there, QuintaroAudio into the
// DirectSound renderer. Where the Overlay Mixer and the Line 21 Decoder are
// registered, the video goes through the mixer and the closed captions are
// shown over it.
//
//   play_graph VIDEO.ax [AUDIO.ax] FILE
//
// Prints "playing" once the graph runs and "complete" at its end. Exit
// status 0 when the graph played to its end.
#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "harness/message_pump.h"
#include "harness/push_source.h"
#include "harness/source_samples.h"
#include "platform/line21_decoder/am_line21_decoder.h"
#include "platform/line21_decoder/line21_identity.h"
#include "platform/overlay_mixer/overlay_mixer_identity.h"
#include "video/filter/video_decoder_control.h"
#include "video/filter/video_decoder_identity.h"

namespace {

// {DB791313-CABB-461C-B74A-4CDC16D1E236}
const CLSID kAudioDecoderClsid = {0xDB791313, 0xCABB, 0x461C, {0xB7, 0x4A, 0x4C, 0xDC, 0x16, 0xD1, 0xE2, 0x36}};

// Each byte becomes one code unit of the same value, which leaves ASCII paths as they are.
std::wstring widen(const char* s) {
    std::wstring w;
    for (; *s; ++s) w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
    return w;
}

// A filter straight from its library's class factory: no registration needed.
IBaseFilter* createFromLibrary(const char* path, REFCLSID clsid) {
    // The module is not freed here; the created filter runs from it.
    HMODULE module = LoadLibraryW(widen(path).c_str());
    if (!module) return nullptr;
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (!get) return nullptr;
    IClassFactory* factory = nullptr;
    // A null result stands for any failure along the way: library, export, factory or instance.
    if (FAILED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
    IBaseFilter* filter = nullptr;
    factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    factory->Release();
    return filter;
}

// Returns the first pin of the given direction whose name matches, or any name when name is null.
// The caller owns the returned reference.
IPin* findPin(IBaseFilter* filter, PIN_DIRECTION direction, const wchar_t* name) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* found = nullptr;
    for (IPin* pin = nullptr; !found && pins->Next(1, &pin, nullptr) == S_OK;) {
        PIN_INFO info{};
        pin->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the owning filter, which is released at once.
        if (info.pFilter) info.pFilter->Release();
        if (info.dir == direction && (!name || wcscmp(info.achName, name) == 0)) {
            found = pin;
        } else {
            pin->Release();
        }
    }
    pins->Release();
    return found;
}

// Reads the whole file in 64 KiB pieces; returns false only when the file can't be opened.
bool readFile(const char* path, std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    fclose(f);
    return true;
}

// Input type for the decoder: DVD packs for a program stream, plain video otherwise. It carries an
// MPEG2VIDEOINFO block whose size main fills in once a sequence header is found, and a variable
// sample size.
CMediaType videoType(bool packs) {
    CMediaType type(packs ? &MEDIATYPE_DVD_ENCRYPTED_PACK : &MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    type.SetFormatType(&FORMAT_MPEG2Video);
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(type.AllocFormatBuffer(sizeof(MPEG2VIDEOINFO)));
    info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    type.SetVariableSize();
    return type;
}

// The picture size of the first sequence header, for the input format.
bool sequenceSize(const std::vector<uint8_t>& s, int& width, int& height) {
    // Scans for the sequence header start code 00 00 01 B3. The bound i + 7 keeps the three size
    // bytes that follow in range.
    for (size_t i = 0; i + 7 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0xB3) {
            // Width is the first 12 bits after the code and height the next 12. For example, bytes
            // 2D 01 E0 give 720x480.
            width = (s[i + 4] << 4) | (s[i + 5] >> 4);
            height = ((s[i + 5] & 0x0F) << 8) | s[i + 6];
            return true;
        }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Two or three arguments: the audio library is optional and the file always comes last.
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: play_graph VIDEO.ax [AUDIO.ax] FILE\n");
        return 2;
    }
    const char* videoLibrary = argv[1];
    const char* audioLibrary = argc == 4 ? argv[2] : nullptr;
    const char* file = argv[argc - 1];
    std::vector<uint8_t> bytes;
    if (!readFile(file, bytes) || bytes.size() < 4) {
        fprintf(stderr, "play_graph: cannot read %s\n", file);
        return 1;
    }
    // A pack start code 00 00 01 BA at the start marks a program stream. Anything else is taken as
    // elementary video.
    const bool program = bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0xBA;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph)))) {
        fprintf(stderr, "play_graph: no filter graph\n");
        return 1;
    }
    // Program streams are split into their video packs, and elementary streams into 16384-byte
    // chunks.
    std::vector<SourceSample> video = program ? dvdPacks(bytes, kVideoPacks) : elementaryStreamChunks(bytes, 16384);
    CMediaType vtype = videoType(program);
    int width = 0, height = 0;
    // Without a sequence header, the format keeps zero width and height and no aspect.
    if (sequenceSize(bytes, width, height)) {
        auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(vtype.pbFormat);
        info->hdr.bmiHeader.biWidth = width;
        info->hdr.bmiHeader.biHeight = height;
        // The aspect is set to 4:3 whatever the stream declares.
        info->hdr.dwPictAspectRatioX = 4;
        info->hdr.dwPictAspectRatioY = 3;
    }
    PushSource* videoSource = PushSource::create(vtype, std::move(video));
    IBaseFilter* decoder = createFromLibrary(videoLibrary, CLSID_VideoDecoderFilter);
    IBaseFilter* renderer = nullptr;
    CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&renderer));
    // If any of the three filters is missing, the run ends with status 1.
    if (!videoSource || !decoder || !renderer) {
        fprintf(stderr, "play_graph: cannot create the video filters\n");
        return 1;
    }
    graph->AddFilter(videoSource, L"Video source");
    graph->AddFilter(decoder, kVideoDecoderName);
    graph->AddFilter(renderer, L"Video Renderer");
    IPin* videoIn = findPin(decoder, PINDIR_INPUT, kVideoInPinName);
    IPin* videoOut = findPin(decoder, PINDIR_OUTPUT, kVideoOutPinName);
    IPin* rendererIn = findPin(renderer, PINDIR_INPUT, nullptr);
    // The source connects straight to the decoder's video input, and that result decides whether
    // the mixer path is tried.
    HRESULT hr = graph->ConnectDirect(videoSource->GetPin(0), videoIn, nullptr);
    IBaseFilter* mixer = nullptr;
    IBaseFilter* line21 = nullptr;
    CoCreateInstance(kOverlayMixerClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&mixer));
    CoCreateInstance(kLine21DecoderClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                     reinterpret_cast<void**>(&line21));
    // The mixer path needs both platform filters. Otherwise the decoder output goes straight to
    // the renderer.
    if (SUCCEEDED(hr) && mixer && line21) {
        graph->AddFilter(mixer, kOverlayMixerName);
        IPin* mixerIn = findPin(mixer, PINDIR_INPUT, L"Input0");
        IPin* mixerOut = findPin(mixer, PINDIR_OUTPUT, nullptr);
        // The decoder's types in its order, until the renderer takes the mixer's.
        IEnumMediaTypes* types = nullptr;
        hr = videoOut->EnumMediaTypes(&types);
        bool linked = false;
        // Tries each decoder output type in order and keeps the first one the mixer accepts whose
        // mixer output then reaches the renderer. Otherwise both links are undone before the next
        // type is tried.
        for (AM_MEDIA_TYPE* t = nullptr; SUCCEEDED(hr) && !linked && types->Next(1, &t, nullptr) == S_OK;) {
            if (graph->ConnectDirect(videoOut, mixerIn, t) == S_OK) {
                linked = graph->ConnectDirect(mixerOut, rendererIn, nullptr) == S_OK;
                if (!linked) {
                    graph->Disconnect(videoOut);
                    graph->Disconnect(mixerIn);
                }
            }
            // Each enumerated type is owned here and freed after its try.
            DeleteMediaType(t);
        }
        if (types) types->Release();
        // If no type linked both ways, the video path has failed.
        hr = linked ? S_OK : VFW_E_CANNOT_CONNECT;
        graph->AddFilter(line21, kLine21DecoderName);
        IPin* captionOut = findPin(decoder, PINDIR_OUTPUT, kClosedCaptionOutPinName);
        IPin* line21In = findPin(line21, PINDIR_INPUT, nullptr);
        IPin* line21Out = findPin(line21, PINDIR_OUTPUT, nullptr);
        IPin* mixerCaptions = findPin(mixer, PINDIR_INPUT, L"Input1");
        IAMLine21Decoder* captions = nullptr;
        IVideoDecoderControl* decoderControl = nullptr;
        if (linked && graph->ConnectDirect(captionOut, line21In, nullptr) == S_OK && mixerCaptions &&
            graph->ConnectDirect(line21Out, mixerCaptions, nullptr) == S_OK &&
            SUCCEEDED(line21->QueryInterface(kIidAmLine21Decoder, reinterpret_cast<void**>(&captions))) &&
            SUCCEEDED(decoder->QueryInterface(IID_IVideoDecoderControl, reinterpret_cast<void**>(&decoderControl)))) {
            captions->SetServiceState(AM_L21_CCSTATE_On);
            // TRUE has low byte 1, so the decoder turns captions on.
            decoderControl->enableClosedCaptions(TRUE);
            printf("captions: Line 21 Decoder over the video in the Overlay Mixer\n");
        }
    } else if (SUCCEEDED(hr)) {
        hr = graph->ConnectDirect(videoOut, rendererIn, nullptr);
    }
    if (FAILED(hr)) {
        fprintf(stderr, "play_graph: cannot connect the video path (0x%08lx)\n", static_cast<unsigned long>(hr));
        return 1;
    }
    AM_MEDIA_TYPE connected{};
    // Reports the subtype and header kind the decoder settled on, with the size taken from the
    // sequence header.
    if (videoOut->ConnectionMediaType(&connected) == S_OK) {
        const char* names[] = {"YUY2", "RGB32", "RGB24", "RGB565", "RGB555"};
        const GUID* subtypes[] = {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB32, &MEDIASUBTYPE_RGB24, &MEDIASUBTYPE_RGB565,
                                  &MEDIASUBTYPE_RGB555};
        for (int i = 0; i < 5; ++i)
            if (connected.subtype == *subtypes[i])
                printf("video: %dx%d as %s (%s)\n", width, height, names[i],
                       connected.formattype == FORMAT_VideoInfo2 ? "VIDEOINFOHEADER2" : "VIDEOINFOHEADER");
        FreeMediaType(connected);
    }

    // Audio is tried only for a program stream with an audio library given. No AC-3 packs, or no
    // decoder, prints none.
    if (program && audioLibrary) {
        std::vector<SourceSample> audio = dvdPacks(bytes, kAc3Packs);
        IBaseFilter* audioDecoder = audio.empty() ? nullptr : createFromLibrary(audioLibrary, kAudioDecoderClsid);
        if (audioDecoder) {
            CMediaType atype(&MEDIATYPE_DVD_ENCRYPTED_PACK);
            atype.SetSubtype(&MEDIASUBTYPE_DOLBY_AC3);
            PushSource* audioSource = PushSource::create(atype, std::move(audio));
            graph->AddFilter(audioSource, L"Audio source");
            graph->AddFilter(audioDecoder, L"Quintaro Audio Decoder Filter");
            IPin* audioIn = findPin(audioDecoder, PINDIR_INPUT, nullptr);
            IPin* audioOut = findPin(audioDecoder, PINDIR_OUTPUT, nullptr);
            hr = graph->ConnectDirect(audioSource->GetPin(0), audioIn, nullptr);
            // Render lets the graph build the rest of the audio path to a renderer.
            if (SUCCEEDED(hr)) hr = graph->Render(audioOut);
            printf("audio: %s\n", SUCCEEDED(hr) ? "AC-3 into the DirectSound renderer" : "not connected");
        } else {
            printf("audio: none\n");
        }
    }

    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events));
    // A graph that doesn't run exits with status 1.
    if (FAILED(control->Run())) {
        fprintf(stderr, "play_graph: the graph does not run\n");
        return 1;
    }
    printf("playing\n");
    fflush(stdout);
    // Tells a waiting script that the picture is up.
    if (const char* mark = getenv("QUINTARO_PLAY_MARK")) {
        pumpMessagesFor(1000);
        if (FILE* f = fopen(mark, "w")) fclose(f);
    }
    bool complete = false, failed = false;
    // Events are drained without waiting on each pump turn. The wait ends on completion, on an
    // abort, or after 120000 ms.
    pumpMessagesUntil(
        [&] {
            long code = 0;
            LONG_PTR p1 = 0, p2 = 0;
            while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
                if (code == EC_COMPLETE) complete = true;
                // An abort ends the wait but leaves complete false, so the exit status is 1.
                if (code == EC_ERRORABORT || code == EC_USERABORT) failed = true;
                events->FreeEventParams(code, p1, p2);
            }
            return complete || failed;
        },
        120000);
    // The last picture stays up a moment for the screenshot.
    pumpMessagesFor(1500);
    printf(complete ? "complete\n" : "not complete\n");
    fflush(stdout);
    // Exit status 0 only when EC_COMPLETE arrived before the wait ended.
    control->Stop();
    return complete ? 0 : 1;
}
