// A graph of the harness source, the video decoder filter (created in this
// process, so the test sees its process-wide engine) and a capturing sink.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <vector>

#include "harness/capture_sink.h"
#include "harness/manual_clock.h"
#include "harness/push_source.h"
#include "test_support.h"
#include "video/filter/video_decoder_control.h"

class DecoderGraphTest : public ComTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Source and decoder connected; the sink takes only `subtype`.
    void build(const CMediaType& inputType, std::vector<SourceSample> samples, const GUID& subtype);
    // Source, decoder and Wine's Video Renderer connected, on the graph's own
    // clock (the renderer waits for each frame's time).
    void buildWithVideoRenderer(const CMediaType& inputType, std::vector<SourceSample> samples);
    // Runs to end of stream (pumping messages).
    void runToEnd();

    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IBaseFilter> decoder;
    ComPtr<IVideoDecoderControl> decoderControl;
    ComPtr<PushSource> source;
    ComPtr<CaptureSink> sink;
    ComPtr<ManualClock> clock;
    ComPtr<IBaseFilter> renderer;
    IPin* videoIn = nullptr;
    IPin* videoOut = nullptr;
};

// The decoder filter, made through its class-factory entry.
IBaseFilter* createDecoderFilter();

// An MPEG-2 video input type with the given picture size and aspect.
CMediaType mpeg2InputType(const GUID& major, int width, int height, int aspectX, int aspectY);

// A decoded frame of the oracle, rows the coded width apart.
struct OracleFrame {
    std::vector<uint8_t> y, cb, cr;
};

struct OracleDecode {
    int codedWidth = 0;
    int codedHeight = 0;
    std::vector<OracleFrame> frames;  // display order, the last reference flushed at the end
};

// The engine driven as the decode tool drives it, before the filter runs.
OracleDecode decodeWithEngine(const std::vector<uint8_t>& stream);

// The expected output bytes of one frame for the negotiated type: the
// reference converters through the same output-side rules, without line
// blending or picture adjustment.
std::vector<uint8_t> referenceConversion(const OracleFrame& frame, const OracleDecode& decode,
                                         const AM_MEDIA_TYPE& type, int width, int height);

// The video elementary stream of a program stream's video packs.
std::vector<uint8_t> videoPayloadOfPacks(const std::vector<SourceSample>& packs);
