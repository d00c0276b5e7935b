// The snapshot writer's conversion of the decoder's frame, which runs the
// MMX RGB24 converter and must hand the floating-point state back clear.
#include <gtest/gtest.h>

#include <vector>

#include "player/engines/snapshot/snapshot_image.h"
#include "tests/packed_state/entry_table.h"

namespace packed_state {

std::vector<Entry> snapshotEntries() {
    return {{"snapshot_convertToBottomUpRgb24", [] {
                 constexpr int32_t kWidth = 32, kHeight = 8;
                 std::vector<uint8_t> y(kWidth * kHeight, 90), c(kWidth * kHeight / 4, 140);
                 const snapshot::SourceFrame frame{y.data(), c.data(),   c.data(), kWidth,  kHeight,
                                                   kWidth,   kWidth / 2, y.size(), c.size()};
                 std::vector<uint8_t> image(snapshot::rgb24ImageBytes(kWidth, kHeight));
                 if (!snapshot::convertToBottomUpRgb24(frame, image.data(), image.size()))
                     ADD_FAILURE() << "the snapshot converter refused a 32 x 8 frame";
             }}};
}

}  // namespace packed_state
