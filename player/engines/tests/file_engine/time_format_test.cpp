// The file engine's seconds against a graph whose seeking answers another
// time format than media time (Wine's graph knows media time alone): a
// seeking object that counts in frames, fields or bytes and records the
// conversions and the seek it is asked for.
#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <vector>

#include "player/engines/file_seeking.h"

namespace {

// One ConvertTimeFormat call as it was asked: the target and source format, with the value before
// conversion.
struct Conversion {
    GUID target, source;
    LONGLONG value;
};

// Answers in one fixed format and converts only between it and media time by a single factor, so
// each expected number in the test is a multiplication or an integer division.
class FormatSeeking final : public IMediaSeeking {
public:
    // `unitTime`: media time per unit of `format`; `duration` and `position`
    // in that unit.
    FormatSeeking(const GUID& format, LONGLONG unitTime, LONGLONG duration, LONGLONG position,
                  HRESULT formatResult = S_OK)
        : format_(format), unitTime_(unitTime), duration_(duration), position_(position), formatResult_(formatResult) {}

    std::vector<Conversion> conversions;
    // seekTo stays -1, seekFlags 0 and stopFlags 0xFFFF until SetPositions runs, so the final
    // checks show that the engine really called it.
    LONGLONG seekTo = -1;
    DWORD seekFlags = 0, stopFlags = 0xFFFF;
    bool stopGiven = false;

    // No other interfaces; the fixed counts keep Release from ever freeing the object, which lives
    // on the test's stack.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
    // Media time is refused: the graph counts in its own format only.
    HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override {
        // Only format_ is supported, so media time counts as supported just in the media time
        // case.
        return IsEqualGUID(*format, format_) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override {
        *format = format_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override {
        // In the E_FAIL case the format cannot be read, and the test expects the values to be
        // taken as media time.
        if (FAILED(formatResult_)) return formatResult_;
        *format = format_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override {
        return IsEqualGUID(*format, format_) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override {
        *duration = duration_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* position) override {
        *position = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                const GUID* sourceFormat) override {
        // A null format pointer means the current format, as IMediaSeeking defines it.
        const GUID to = targetFormat ? *targetFormat : format_;
        const GUID from = sourceFormat ? *sourceFormat : format_;
        // Recorded before the conversion, so refused calls are kept too.
        conversions.push_back({to, from, source});
        // Same formats pass through; media time into the format is an integer division, so 3 s =
        // 30,000,000 over 400,000 gives 75 frames.
        if (IsEqualGUID(to, from)) {
            *target = source;
        } else if (IsEqualGUID(to, TIME_FORMAT_MEDIA_TIME) && IsEqualGUID(from, format_)) {
            *target = source * unitTime_;
        } else if (IsEqualGUID(to, format_) && IsEqualGUID(from, TIME_FORMAT_MEDIA_TIME)) {
            *target = source / unitTime_;
        } else {
            // Any other pair, such as frames to bytes, is refused after being recorded.
            return E_INVALIDARG;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                           DWORD stopFlags_) override {
        // -1 marks a call without a current position.
        seekTo = current ? *current : -1;
        seekFlags = currentFlags;
        // Only whether a stop pointer came is kept; the test expects none.
        stopGiven = stop != nullptr;
        stopFlags = stopFlags_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRate(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRate(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG*) override { return E_NOTIMPL; }

private:
    GUID format_;
    LONGLONG unitTime_, duration_, position_;
    HRESULT formatResult_;
};

}  // namespace

// Traced for fields: 1499 × 200,000 = 299,800,000 media time, truncated to 29 s; position 149
// gives 29,800,000, so 2 s; a 7 s seek is 70,000,000 / 200,000 = 350 fields. For bytes, 39,999,999
// × 10 reads 39 s, not 40.
TEST(FileEngineTimeFormat, SecondsAreConvertedThroughTheGraphsOwnFormat) {
    const struct {
        const char* what;
        GUID format;
        LONGLONG unitTime, duration, position;  // duration and position in the format's unit
        HRESULT formatResult;
        int seekSeconds;
        int durationSeconds, positionSeconds;
        LONGLONG seekTarget;  // in the format's unit
        bool converts;
    } cases[] = {
        {"media time", TIME_FORMAT_MEDIA_TIME, 1, 100000000, 25000000, S_OK, 3, 10, 2, 30000000, false},
        {"frames at 25 a second", TIME_FORMAT_FRAME, 400000, 250, 63, S_OK, 3, 10, 2, 75, true},
        {"fields at 50 a second", TIME_FORMAT_FIELD, 200000, 1499, 149, S_OK, 7, 29, 2, 350, true},
        {"bytes at 1 MB a second", TIME_FORMAT_BYTE, 10, 40000000, 39999999, S_OK, 2, 40, 39, 2000000, true},
        {"a zero duration in frames reads 1", TIME_FORMAT_FRAME, 400000, 0, 0, S_OK, 0, 1, 0, 0, true},
        // A seek past 32 bits of media time converts the whole target.
        {"frames, far seek", TIME_FORMAT_FRAME, 400000, 250, 0, S_OK, 400000, 10, 0, 10000000, true},
        {"a format that cannot be read counts as media time", TIME_FORMAT_FRAME, 400000, 100000000, 25000000, E_FAIL, 3,
         10, 2, 30000000, false},
    };
    // Each case builds a fresh seeking object, so no recorded conversion or seek carries over
    // between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FormatSeeking seeking(c.format, c.unitTime, c.duration, c.position, c.formatResult);
        // A zero duration reads 1 s, as the zero-length frames case expects; every other duration
        // is truncated to whole seconds.
        EXPECT_EQ(graphDurationSeconds(&seeking), c.durationSeconds);
        EXPECT_EQ(graphPositionSeconds(&seeking), c.positionSeconds);
        // Duration is read before position, so conversion 0 holds the duration and conversion 1
        // the position.
        if (c.converts) {
            // Into media time, from the graph's format, the value the graph gave.
            ASSERT_EQ(seeking.conversions.size(), 2u);
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_TRUE(IsEqualGUID(seeking.conversions[i].target, TIME_FORMAT_MEDIA_TIME));
                EXPECT_TRUE(IsEqualGUID(seeking.conversions[i].source, c.format));
            }
            EXPECT_EQ(seeking.conversions[0].value, c.duration);
            EXPECT_EQ(seeking.conversions[1].value, c.position);
        } else {
            // Media time and the unreadable format use their values raw: 100,000,000 media time is
            // 10 s with no conversion.
            EXPECT_TRUE(seeking.conversions.empty());
        }
        // Cleared so the seek's single conversion is counted on its own.
        seeking.conversions.clear();
        seekGraphTo(&seeking, c.seekSeconds);
        if (c.converts) {
            // From media time into the graph's format.
            ASSERT_EQ(seeking.conversions.size(), 1u);
            EXPECT_TRUE(IsEqualGUID(seeking.conversions[0].target, c.format));
            EXPECT_TRUE(IsEqualGUID(seeking.conversions[0].source, TIME_FORMAT_MEDIA_TIME));
            // Seconds become media time at 10,000,000 per second; the far seek of 400,000 s is
            // 4,000,000,000,000, beyond 32 bits, yet reaches the graph whole as 10,000,000 frames.
            EXPECT_EQ(seeking.conversions[0].value, LONGLONG(c.seekSeconds) * 10000000);
        } else {
            EXPECT_TRUE(seeking.conversions.empty());
        }
        EXPECT_EQ(seeking.seekTo, c.seekTarget);
        // Every seek is absolute and goes to a key frame, with the stop position left alone.
        EXPECT_EQ(seeking.seekFlags, DWORD(AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame));
        EXPECT_FALSE(seeking.stopGiven);
        EXPECT_EQ(seeking.stopFlags, DWORD(AM_SEEKING_NoPositioning));
    }
}
