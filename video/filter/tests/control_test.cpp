// IVideoDecoderControl: each method's effect and edge cases, and the
// media-type sample that some setters deliver.
#include "decoder_graph.h"

#include <dvdmedia.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "harness/message_pump.h"
#include "video/engine/engine_state.h"
#include "video/filter/filter_records.h"
#include "video/filter/video_decoder_filter.h"

namespace {

int callbacks = 0;

void CALLBACK countFrame(VideoFramePlanes, LONG w, LONG h, LONG, LONG) {
    if (w == 352 && h == 288) ++callbacks;
}

class ControlTest : public DecoderGraphTest {
protected:
    void TearDown() override {
        // The settings are process-wide: leave them as a fresh library has them.
        decoderControl->setAspectOverride(0, 0, 0);
        decoderControl->setBrightness(0);
        decoderControl->setContrast(128);
        decoderControl->setFlip(0);
        decoderControl->setStrideAdjust(0);
        decoderControl->setFilmDetection(0);
        decoderControl->setFrameCallback(nullptr);
        DecoderGraphTest::TearDown();
    }
    size_t typeSamples() {
        size_t n = 0;
        for (const CapturedSample& s : sink->samples()) n += s.mediaType.has_value();
        return n;
    }
    // Intra pictures after a discontinuity, then no more data and no end of
    // stream: the stall the still timer answers.
    void runIntoAStill() {
        std::vector<uint8_t> stream;
        READ_CORPUS_OR_SKIP("intra_default.m2v", stream);
        std::vector<SourceSample> chunks = elementaryStreamChunks(stream, 4096);
        chunks.front().discontinuity = true;
        build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), std::move(chunks), MEDIASUBTYPE_RGB32);
        source->setEndOfStreamAtEnd(false);
        ASSERT_EQ(control->Run(), S_OK);
        ASSERT_TRUE(source->waitUntilFinished(20000));
    }
    // Still re-deliveries: untimed frames, not media-type samples.
    size_t redeliveries() {
        size_t n = 0;
        for (const CapturedSample& s : sink->samples()) n += !s.hasStart && !s.mediaType;
        return n;
    }
};

TEST_F(ControlTest, BrightnessContrastFlipStride) {
    signed char b = 1;
    decoderControl->setBrightness(0xFF);
    decoderControl->getBrightness(&b);
    EXPECT_EQ(b, -1);
    EXPECT_TRUE(pictureAdjustConstants.brightnessActive);
    BYTE c = 0;
    decoderControl->setContrast(127);
    decoderControl->getContrast(&c);
    EXPECT_EQ(c, 127);
    EXPECT_TRUE(pictureAdjustConstants.contrastActive);
    decoderControl->setContrast(128);
    decoderControl->setBrightness(0);
    EXPECT_FALSE(pictureAdjustConstants.contrastActive || pictureAdjustConstants.brightnessActive);
    BYTE flip = 0;
    decoderControl->setFlip(1);
    decoderControl->getFlip(&flip);
    EXPECT_EQ(flip, 1);
    LONG stride = 0;
    decoderControl->setStrideAdjust(8);
    decoderControl->getStrideAdjust(&stride);
    EXPECT_EQ(stride, 8);
}

TEST_F(ControlTest, DeinterlaceAndFilmDetection) {
    filmDetectState = vfilter::FilmDetectState{false, false, true};  // as after detecting film
    decoderControl->setFilmDetection(5);
    LONG value = 0;
    decoderControl->getFilmDetection(&value);
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(filmDetectState.detectArmed);  // 5 re-arms nothing
    decoderControl->setFilmDetection(0);
    EXPECT_TRUE(filmDetectState.detectArmed);
    EXPECT_FALSE(filmDetectState.filmDetected);
    EXPECT_FALSE(filmDetectState.blendAllowed);  // blending stays off
    decoderControl->setDeinterlaceMode(0);
    EXPECT_TRUE(filmDetectState.blendAllowed);
    LONG mode = -1;
    decoderControl->setDeinterlaceMode(2);
    decoderControl->getDeinterlaceMode(&mode);
    EXPECT_EQ(mode, 2);
}

TEST_F(ControlTest, RectanglesAspectAndTheTypeSample) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("intra_default.m2v", stream);
    build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_RGB32);
    source->setDeliveryLimit(0);
    ASSERT_EQ(control->Pause(), S_OK);

    // A refused rectangle stores nothing and asks for no type.
    RECT wide{0, 0, 353, 288}, negative{-1, 0, 10, 10};
    EXPECT_EQ(decoderControl->setTargetRect(&wide), E_FAIL);
    EXPECT_EQ(decoderControl->setTargetRect(&negative), E_FAIL);
    // Past the engine's fill threshold (the stream's VBV buffer), so frames
    // come out.
    source->setDeliveryLimit(100);
    ASSERT_TRUE(source->waitForDelivered(100, 20000)) << "the first 100 input samples were not delivered";
    ASSERT_GT(sink->sampleCount(), 0u);
    EXPECT_EQ(typeSamples(), 0u);

    RECT inside{0, 0, 352, 288};
    EXPECT_EQ(decoderControl->setTargetRect(&inside), S_OK);
    RECT got{};
    decoderControl->getTargetRect(&got);
    EXPECT_EQ(got.right, 352);
    RECT source{8, 8, 100, 100};
    decoderControl->setSourceRect(&source);
    decoderControl->getSourceRect(&got);
    EXPECT_EQ(got.left, 8);
    decoderControl->setAspectOverride(0, 16, 9);
    LONG enabled = 1, ax = 0, ay = 0;
    decoderControl->getAspectOverride(&enabled, &ax, &ay);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(ax, 4);
    EXPECT_EQ(ay, 3);
    decoderControl->setAspectOverride(1, 16, 9);
    decoderControl->getAspectOverride(&enabled, &ax, &ay);
    EXPECT_EQ(ax, 16);
    // Nothing goes out from the caller's thread ...
    const size_t before = sink->sampleCount();
    EXPECT_EQ(typeSamples(), 0u);

    // ... but one type sample with every change, ahead of the next frame.
    this->source->setDeliveryLimit(-1);
    ASSERT_TRUE(sink->waitForSamples(before + 2, 20000)) << "no frame after the changes";
    const std::vector<CapturedSample> samples = sink->samples();
    ASSERT_TRUE(samples[before].mediaType.has_value());
    EXPECT_FALSE(samples[before + 1].mediaType.has_value());
    EXPECT_EQ(typeSamples(), 1u);
    const CMediaType& type = *samples[before].mediaType;
    ASSERT_EQ(type.formattype, FORMAT_VideoInfo2);
    auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
    EXPECT_EQ(vih->dwPictAspectRatioY, 352u * 9 / 16);
    EXPECT_EQ(vih->rcSource.left, 8);
    EXPECT_EQ(vih->rcTarget.right, 352);
}

// The three setters that change the output type, each run on a thread of
// its own as a host's window thread would.
struct TypeSetter {
    const char* name;
    HRESULT (*call)(IVideoDecoderControl*);
};
const TypeSetter kTypeSetters[] = {
    {"setAspectOverride", [](IVideoDecoderControl* c) { return c->setAspectOverride(1, 16, 9); }},
    {"setTargetRect",
     [](IVideoDecoderControl* c) {
         const RECT target{16, 16, 336, 272};
         return c->setTargetRect(&target);
     }},
    {"setSourceRect",
     [](IVideoDecoderControl* c) {
         const RECT source{8, 8, 344, 280};
         return c->setSourceRect(&source);
     }},
};

struct SetterThread {
    const TypeSetter* setter;
    IVideoDecoderControl* control;
    HRESULT result = E_PENDING;
    static DWORD WINAPI run(void* self) {
        auto* t = static_cast<SetterThread*>(self);
        t->result = t->setter->call(t->control);
        return 0;
    }
};

// Runs each setter on a second thread and waits for it to return. A setter
// that waits on the streaming thread's delivery never returns while the
// delivery is held, so the bound is generous; the threads still out are
// returned to the caller, to be joined once the delivery is let go.
std::vector<HANDLE> callSettersFromASecondThread(IVideoDecoderControl* control, std::vector<SetterThread>& threads) {
    std::vector<HANDLE> stuck;
    threads.clear();
    for (const TypeSetter& s : kTypeSetters) threads.push_back({&s, control});
    for (SetterThread& t : threads) {
        HANDLE h = CreateThread(nullptr, 0, &SetterThread::run, &t, 0, nullptr);
        EXPECT_TRUE(h);
        if (!h) continue;
        if (WaitForSingleObject(h, 20000) == WAIT_OBJECT_0) {
            CloseHandle(h);
            EXPECT_EQ(t.result, S_OK) << t.setter->name;
        } else {
            ADD_FAILURE() << t.setter->name << " did not return while the delivery was held";
            stuck.push_back(h);
        }
    }
    return stuck;
}

void joinStuck(std::vector<HANDLE>& stuck) {
    for (HANDLE h : stuck) {
        WaitForSingleObject(h, 20000);
        CloseHandle(h);
    }
    stuck.clear();
}

void expectTheSettersType(const CMediaType& type) {
    ASSERT_EQ(type.formattype, FORMAT_VideoInfo2);
    auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
    EXPECT_EQ(vih->dwPictAspectRatioY, 352u * 9 / 16);
    EXPECT_EQ(vih->rcTarget.left, 16);
    EXPECT_EQ(vih->rcTarget.bottom, 272);
    EXPECT_EQ(vih->rcSource.left, 8);
    EXPECT_EQ(vih->rcSource.right, 344);
}

TEST_F(ControlTest, TypeSettersReturnWhileADeliveryIsHeldAndTheNextFrameCarriesTheirType) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("intra_default.m2v", stream);
    build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_RGB32);
    // The sink holds the streaming thread in its first delivery, as a paused
    // renderer does with the frame it shows.
    sink->blockReceive(true);
    ASSERT_EQ(control->Pause(), S_OK);
    ASSERT_TRUE(sink->waitForBlockedReceive(20000)) << "no delivery reached the sink";
    std::vector<SetterThread> threads;
    std::vector<HANDLE> stuck = callSettersFromASecondThread(decoderControl.get(), threads);

    const size_t held = sink->sampleCount();
    sink->blockReceive(false);
    joinStuck(stuck);
    ASSERT_TRUE(sink->waitForSamples(held + 3, 20000)) << "no frame after the held one";
    const std::vector<CapturedSample> samples = sink->samples();
    EXPECT_FALSE(samples[held].mediaType.has_value());  // the held frame
    ASSERT_TRUE(samples[held + 1].mediaType.has_value());
    expectTheSettersType(*samples[held + 1].mediaType);
    EXPECT_FALSE(samples[held + 2].mediaType.has_value());
    EXPECT_EQ(typeSamples(), 1u);
}

TEST_F(ControlTest, CurrentFrameIsACopyAndTheCallbackSeesEachFrame) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("intra_default.m2v", stream);
    callbacks = 0;
    decoderControl->setFrameCallback(countFrame);
    build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_RGB32);
    runToEnd();
    EXPECT_GT(callbacks, 10);
    EXPECT_LT(static_cast<size_t>(callbacks), sink->sampleCount());  // not for drained frames

    BYTE* planes[3] = {};
    EXPECT_EQ(decoderControl->getCurrentFrame(planes, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(planes[0] && planes[1] && planes[2]);
    mpeg2::FramePlanes stores = nullptr;
    mpeg2::displayFramePlanes(&stores);
    EXPECT_NE(planes[0], stores[0]);
    EXPECT_EQ(std::memcmp(planes[0], stores[0], 352), 0);
    LONG w = 0, h = 0;
    decoderControl->getCurrentFrame(planes, &w, &h, nullptr, nullptr);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(h, 288);
}

// Stands between "Video Out" and the renderer's input pin and notes what
// each delivery carried and what the renderer answered.
class ReceiveTap final : public IMemInputPin {
public:
    struct Delivery {
        bool typed;
        CMediaType type;
        HRESULT result;
    };
    explicit ReceiveTap(IMemInputPin* inner) : inner_(inner) {}
    ~ReceiveTap() { inner_->Release(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IMemInputPin) return inner_->QueryInterface(riid, ppv);
        *ppv = static_cast<IMemInputPin*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    STDMETHODIMP GetAllocator(IMemAllocator** allocator) override { return inner_->GetAllocator(allocator); }
    STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override {
        return inner_->NotifyAllocator(allocator, readOnly);
    }
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override {
        return inner_->GetAllocatorRequirements(props);
    }
    STDMETHODIMP Receive(IMediaSample* sample) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ++entered_;
        }
        Delivery d{false, {}, E_PENDING};
        AM_MEDIA_TYPE* type = nullptr;
        if (sample->GetMediaType(&type) == S_OK && type) {
            d.typed = true;
            d.type = *type;
            DeleteMediaType(type);
        }
        const HRESULT result = d.result = inner_->Receive(sample);
        std::lock_guard<std::mutex> guard(mutex_);
        deliveries_.push_back(std::move(d));
        return result;
    }
    STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override {
        long done = 0;
        HRESULT hr = S_OK;
        while (done < count && (hr = Receive(samples[done])) == S_OK) ++done;
        if (processed) *processed = done;
        return hr;
    }
    STDMETHODIMP ReceiveCanBlock() override { return inner_->ReceiveCanBlock(); }

    size_t entered() {
        std::lock_guard<std::mutex> guard(mutex_);
        return entered_;
    }
    std::vector<Delivery> deliveries() {
        std::lock_guard<std::mutex> guard(mutex_);
        return deliveries_;
    }

private:
    IMemInputPin* inner_;
    std::atomic<ULONG> refs_{1};
    std::mutex mutex_;
    size_t entered_ = 0;
    std::vector<Delivery> deliveries_;
};

TEST_F(ControlTest, TypeSettersReturnWhileAPausedVideoRendererHoldsAFrame) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("intra_default.m2v", stream);
    buildWithVideoRenderer(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 8192));
    auto* out = static_cast<CBaseOutputPin*>(videoOut);
    ASSERT_TRUE(out->m_pInputPin);
    ReceiveTap* tap = new ReceiveTap(out->m_pInputPin);  // takes over the pin's reference
    out->m_pInputPin = tap;

    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    // Paused once the renderer holds its first frame; the streaming thread
    // then waits in that delivery until the graph runs.
    ASSERT_TRUE(pumpMessagesUntil(
        [&] {
            OAFilterState state = State_Stopped;
            return control->GetState(0, &state) == S_OK && state == State_Paused;
        },
        30000))
        << "the renderer never took a first frame";
    const size_t held = tap->entered();
    ASSERT_EQ(held, tap->deliveries().size() + 1) << "no delivery held by the paused renderer";
    std::vector<SetterThread> threads;
    std::vector<HANDLE> stuck = callSettersFromASecondThread(decoderControl.get(), threads);

    ASSERT_TRUE(SUCCEEDED(control->Run()));
    joinStuck(stuck);
    EXPECT_TRUE(waitForCompletion(graph.get(), 60000)) << "the graph did not play to its end";
    const std::vector<ReceiveTap::Delivery> deliveries = tap->deliveries();
    ASSERT_GT(deliveries.size(), held + 1);
    EXPECT_FALSE(deliveries[held - 1].typed);  // the frame the paused renderer held
    // The next delivery after the run carries the new type, and the renderer
    // takes it.
    ASSERT_TRUE(deliveries[held].typed);
    expectTheSettersType(deliveries[held].type);
    EXPECT_EQ(deliveries[held].result, S_OK);
    EXPECT_FALSE(deliveries[held + 1].typed);
    size_t typed = 0;
    for (const auto& d : deliveries) typed += d.typed;
    EXPECT_EQ(typed, 1u);
}

TEST_F(ControlTest, ClosedCaptionSwitchReadsTheLowByteOnly) {
    struct Case {
        const char* what;
        BOOL value;
        bool on;
    } const cases[] = {
        {"0", 0, false},
        {"1", 1, true},
        {"256: low byte 0", 256, false},
        {"257: low byte 1", 257, true},
        {"0xFFFFFF00: low byte 0", static_cast<BOOL>(0xFFFFFF00u), false},
    };
    for (const Case& c : cases) {
        // From the other state, so each value shows its own effect.
        decoderControl->enableClosedCaptions(c.on ? 0 : 1);
        EXPECT_EQ(decoderControl->enableClosedCaptions(c.value), S_OK) << c.what;
        EXPECT_EQ(mpeg2::userDataCallback != nullptr, c.on) << c.what;
        if (c.on) {
            EXPECT_EQ(mpeg2::userDataCallback, &ClosedCaptionOutputPin::deliverUserData) << c.what;
        }
    }
    decoderControl->enableClosedCaptions(0);
}

TEST_F(ControlTest, ClosedCaptionsAndPinConnections) {
    EXPECT_EQ(decoderControl->enableClosedCaptions(256), S_OK);
    EXPECT_EQ(decoderControl->enableClosedCaptions(TRUE), S_OK);
    BYTE connected = 1;
    decoderControl->arePinsConnected(&connected);
    EXPECT_EQ(connected, 0);
    source.reset(PushSource::create(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), {}));
    graph->AddFilter(source.get(), L"source");
    graph->AddFilter(decoder.get(), L"decoder");
    ASSERT_EQ(
        graph->ConnectDirect(source->GetPin(0), static_cast<VideoDecoderFilter*>(decoder.get())->GetPin(0), nullptr),
        S_OK);
    decoderControl->arePinsConnected(&connected);
    EXPECT_EQ(connected, 0);  // only "Video In"
}

TEST_F(ControlTest, StillFrameIsRedeliveredAfterADiscontinuityAndAStall) {
    ASSERT_NO_FATAL_FAILURE(runIntoAStill());
    if (IsSkipped()) return;
    // The graph thread pumps: the timer fires there.
    auto untimed = [&] { return redeliveries(); };
    EXPECT_TRUE(pumpMessagesUntil([&] { return untimed() >= 3; }, 5000)) << untimed();
    ASSERT_EQ(control->Stop(), S_OK);
    const size_t afterStop = sink->sampleCount();
    pumpMessagesFor(300);
    EXPECT_EQ(sink->sampleCount(), afterStop);  // the timer died with the stream
}

TEST_F(ControlTest, AStillThatWaitsDownstreamLeavesTheTimersThreadPumping) {
    ASSERT_NO_FATAL_FAILURE(runIntoAStill());
    if (IsSkipped()) return;
    auto untimed = [&] { return redeliveries(); };
    ASSERT_TRUE(pumpMessagesUntil([&] { return untimed() >= 1; }, 5000));
    // A renderer that holds a picture until it is due: the next re-delivery
    // waits in the sink. The thread the timer fires on (the player's window
    // thread) must go on dispatching meanwhile; were the delivery made on it,
    // this pump would stay inside the tick until the guard below lets go.
    sink->blockReceive(true);
    std::mutex guardMutex;
    std::condition_variable guardWake;
    bool testDone = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> held(guardMutex);
        if (!guardWake.wait_for(held, std::chrono::seconds(30), [&] { return testDone; })) sink->blockReceive(false);
    });
    const bool pumpedWhileHeld = pumpMessagesUntil([&] { return sink->waitForBlockedReceive(0); }, 20000);
    {
        std::lock_guard<std::mutex> held(guardMutex);
        testDone = true;
    }
    guardWake.notify_one();
    guard.join();
    EXPECT_TRUE(pumpedWhileHeld) << "the still's delivery held the thread that started streaming";
    // The pump came back with the delivery still waiting in the sink.
    EXPECT_TRUE(sink->waitForBlockedReceive(0));
    ASSERT_EQ(control->Stop(), S_OK);
    sink->blockReceive(false);
}

}  // namespace
