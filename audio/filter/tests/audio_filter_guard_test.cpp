// One filter instance at a time owns the process-wide AC-3 core and ring: a
// further one is refused by the class factory while the first decodes, and
// the first one's PCM stays that of the reference decode.
#include <gtest/gtest.h>

#include "audio_test_support.h"

namespace {

class AudioGuardTest : public AudioGraphTest {};

TEST_F(AudioGuardTest, ASecondInstanceIsRefusedAndTheFirstDecodesOnUnchanged) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ac3_tone_5_1.ac3", stream);
    const ReferenceDecode reference = referenceDecode(stream);
    ASSERT_FALSE(reference.pcm.empty());

    build(ac3InputType(false, 48000), elementaryStreamChunks(stream, 2048));
    // Held in the middle of the stream while more instances are asked for,
    // as a graph rendering another pin would.
    sink->blockReceive(true);
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    ASSERT_TRUE(sink->waitForBlockedReceive(30000));
    for (int attempt = 0; attempt < 3; ++attempt) {
        ComPtr<IBaseFilter> second;
        EXPECT_EQ(library.create(nullptr, IID_IBaseFilter, second.outVoid()), E_AUDIO_DECODER_IN_USE);
        EXPECT_FALSE(second);
    }
    sink->blockReceive(false);
    ASSERT_TRUE(sink->waitForEndOfStream(60000));
    const auto got = sink->samples();
    EXPECT_EQ(got.size(), reference.frameBytes.size());
    EXPECT_TRUE(capturedPcm(got) == reference.pcm) << "the first instance's PCM changed";

    // Once the owner is gone, the next instance gets the core.
    control->Stop();
    graph.reset();
    control.reset();
    decoderControl.reset();
    filter.reset();
    ComPtr<IBaseFilter> next;
    EXPECT_EQ(library.create(nullptr, IID_IBaseFilter, next.outVoid()), S_OK);
    EXPECT_TRUE(next);
}

}  // namespace
