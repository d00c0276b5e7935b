#include "video/filter/core/pack_unwrap.h"

namespace vfilter {

PackPayload unwrapDvdPack(const uint8_t* data, size_t length) {
    PackPayload none{false, 0, 0};
    if (!data || length < kMinimumPackBytes) return none;
    for (size_t at = 0; at < kStartCodeSearchEnd; ++at) {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1 || data[at + 3] != 0xE0) continue;
        // The header-length byte must itself be inside the sample, and the
        // payload may not start beyond its end.
        if (at + 8 >= length) return none;
        const size_t skip = 9 + data[at + 8];
        if (at + skip > length) return none;
        return PackPayload{true, at + skip, length - at - skip};
    }
    return none;
}

}  // namespace vfilter
