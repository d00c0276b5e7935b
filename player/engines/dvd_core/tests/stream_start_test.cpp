#include "../stream_start.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dvdcore;

namespace {

constexpr int64_t ms = 10000;

struct Step {
    enum { Run, Pause, Stop } op;
    int64_t at;  // reference time, ms
};

}  // namespace

// Where the stream stands once the renderers run (the last run's time plus
// the margin): a run goes on from the last pause, a stop from 0.
TEST(DvdStreamStart, TheStreamGoesOnFromWhereItWasPaused) {
    struct Case {
        const char* name;
        std::vector<Step> steps;  // the last one a run
        int64_t streamTime;       // ms, at that run plus the margin
    } cases[] = {
        {"first run", {{Step::Run, 5000}}, 0},
        {"run after a pause", {{Step::Run, 0}, {Step::Pause, 3000}, {Step::Run, 9000}}, 3000 - 20},
        {"two pauses add up",
         {{Step::Run, 0}, {Step::Pause, 1000}, {Step::Run, 5000}, {Step::Pause, 6000}, {Step::Run, 10000}},
         2000 - 40},
        {"paused before the stream began", {{Step::Run, 1000}, {Step::Pause, 1010}, {Step::Run, 4000}}, -10},
        {"a second pause keeps the first",
         {{Step::Run, 0}, {Step::Pause, 500}, {Step::Pause, 900}, {Step::Run, 2000}},
         500 - 20},
        {"a stop starts from 0", {{Step::Run, 0}, {Step::Pause, 2000}, {Step::Stop, 2500}, {Step::Run, 7000}}, 0},
        {"stopped while running", {{Step::Run, 0}, {Step::Stop, 2000}, {Step::Run, 3000}}, 0},
    };
    static_assert(kRunMargin == 20 * ms, "the cases count 20 ms a run");
    for (const Case& c : cases) {
        StreamStart stream;
        int64_t start = 0, lastRun = 0;
        for (const Step& s : c.steps) {
            if (s.op == Step::Run) start = stream.run((lastRun = s.at) * ms);
            if (s.op == Step::Pause) stream.pause(s.at * ms);
            if (s.op == Step::Stop) stream.stop();
        }
        EXPECT_EQ(lastRun * ms + kRunMargin - start, c.streamTime * ms) << c.name;
    }
}
