// Which stream the engine reports as playing, from the flags a splitter
// gives: a small IAMStreamSelect that answers from a table.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <vector>

#include "player/engines/stream_selection.h"

namespace {

// One table row: the flags Info reports for that index and the HRESULT Info returns with them,
// S_OK unless a case sets another, as in {1, E_FAIL}.
struct Stream {
    DWORD flags;
    HRESULT info = S_OK;
};

// Lives on the test's stack, so AddRef and Release return constants and free nothing, and
// QueryInterface offers no further interface; Enable accepts anything.
class FakeStreamSelect final : public IAMStreamSelect {
public:
    explicit FakeStreamSelect(std::vector<Stream> streams) : streams_(std::move(streams)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Count(DWORD* count) override {
        *count = DWORD(streams_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Info(long index, AM_MEDIA_TYPE** type, DWORD* flags, LCID* language, DWORD* group,
                                   WCHAR** name, IUnknown** object, IUnknown** unknown) override {
        // The code under test may ask Info for flags alone; a non-null pointer for any other
        // output fails the test.
        EXPECT_FALSE(type || language || group || name || object || unknown);
        // An index outside the table answers S_FALSE and leaves flags untouched.
        if (index < 0 || size_t(index) >= streams_.size()) return S_FALSE;
        if (flags) *flags = streams_[size_t(index)].flags;
        return streams_[size_t(index)].info;
    }
    HRESULT STDMETHODCALLTYPE Enable(long, DWORD) override { return S_OK; }

private:
    std::vector<Stream> streams_;
};

}  // namespace

// Expected current stream: the first whose Info returns S_OK with flags exactly ENABLED (1) or
// exactly EXCLUSIVE (2), else -1. For {3}, {0}, {2}: 3 holds both bits, 0 holds none, so the
// answer is index 2.
TEST(CurrentStream, FirstWithFlagsExactlyEnabledOrExclusive) {
    const struct {
        const char* what;
        std::vector<Stream> streams;
        int current;
    } cases[] = {
        {"none", {}, -1},
        {"first enabled", {{1}, {0}}, 0},
        {"enabled and exclusive together is skipped", {{3}, {1}}, 1},
        {"exclusive alone counts", {{3}, {0}, {2}}, 2},
        {"only both-flags streams", {{3}, {3}}, -1},
        {"no flags", {{0}, {0}}, -1},
        {"a failing Info is skipped", {{1, E_FAIL}, {1}}, 1},
        {"S_FALSE is not success here", {{2, S_FALSE}, {0}}, -1},
        {"other bits make it not exact", {{1 | 4}, {2}}, 1},
    };
    for (const auto& c : cases) {
        FakeStreamSelect select(c.streams);
        EXPECT_EQ(currentStreamOf(&select), c.current) << c.what;
        // The count is the table size whatever the flags, including an empty table.
        EXPECT_EQ(streamCountOf(&select), c.streams.size()) << c.what;
    }
}
