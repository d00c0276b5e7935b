// Transform tables: the constant window and bit reversals, and the twiddle
// tables built at each decoder start.
#include <cmath>
#include <cstring>

#include "audio/ac3/ac3_coupling.h"
#include "audio/ac3/ac3_dither.h"
#include "audio/ac3/ac3_fold_down.h"
#include "audio/ac3/ac3_imdct.h"
#include "audio/ac3/ac3_pcm.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {

ImdctTables imdctTables;
// One overlap row per channel, carried from block to block; initFixedTwiddles zeroes it, so the
// first block adds silence.
int16_t delay[6][256];

// The Kaiser-Bessel-derived window (alpha 5) as A/52 lists it to five
// decimals, times 32767, truncated.
const int16_t kImdctWindow[256] = {
    4,     7,     12,    16,    21,    28,    35,    42,    51,    61,    72,    83,    97,    111,   127,   145,
    164,   184,   207,   231,   257,   285,   315,   347,   382,   419,   458,   500,   544,   591,   641,   694,
    751,   810,   872,   938,   1006,  1079,  1155,  1235,  1318,  1406,  1497,  1593,  1692,  1795,  1903,  2016,
    2132,  2253,  2379,  2509,  2643,  2783,  2927,  3076,  3230,  3389,  3552,  3721,  3894,  4072,  4255,  4444,
    4637,  4835,  5038,  5246,  5459,  5676,  5899,  6127,  6359,  6595,  6837,  7083,  7333,  7589,  7848,  8112,
    8379,  8651,  8927,  9207,  9490,  9778,  10068, 10362, 10660, 10960, 11263, 11570, 11879, 12190, 12504, 12820,
    13138, 13458, 13779, 14102, 14427, 14752, 15079, 15406, 15734, 16063, 16391, 16720, 17048, 17377, 17704, 18032,
    18358, 18683, 19007, 19329, 19650, 19969, 20286, 20601, 20914, 21224, 21532, 21836, 22138, 22437, 22732, 23025,
    23313, 23598, 23879, 24156, 24430, 24699, 24963, 25224, 25480, 25731, 25978, 26220, 26458, 26691, 26918, 27141,
    27359, 27571, 27779, 27982, 28179, 28372, 28559, 28741, 28919, 29091, 29257, 29419, 29576, 29728, 29875, 30017,
    30154, 30287, 30414, 30537, 30656, 30770, 30879, 30984, 31085, 31181, 31274, 31362, 31446, 31527, 31604, 31677,
    31746, 31813, 31876, 31935, 31992, 32045, 32096, 32144, 32188, 32231, 32271, 32308, 32344, 32377, 32408, 32437,
    32464, 32489, 32513, 32534, 32554, 32574, 32591, 32607, 32622, 32635, 32648, 32660, 32670, 32680, 32689, 32697,
    32705, 32711, 32717, 32723, 32728, 32732, 32736, 32740, 32743, 32746, 32749, 32751, 32753, 32755, 32756, 32758,
    32759, 32760, 32761, 32762, 32763, 32763, 32764, 32764, 32765, 32765, 32765, 32766, 32766, 32766, 32766, 32766,
    32766, 32766, 32766, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767,
};

namespace {

// Rounds half up: 1.0 gives 32767, -1.0 gives floor(-32766.5) = -32767, and 0.5 gives 16384.
int16_t roundQ15(double x) { return static_cast<int16_t>(std::floor(32767.0 * x + 0.5)); }

}  // namespace

// Order matters: the pre/post and stage twiddles are built before prepareImdctMmxTables and
// prepareImdctSse2Tables, which copy from them; both table sets are prepared whatever level is
// chosen.
void initFixedTwiddles() {
    std::memset(delay, 0, sizeof delay);
    const double pi = 3.14159265358979323846;
    for (int k = 0; k < 128; ++k) {
        // For k = 0 the angle is 2π/4096, so tcos1[0] = -32767 and tsin1[0] = -roundQ15(0.001534)
        // = -50; both tables are stored negated.
        double a = 2.0 * pi * (8 * k + 1) / 4096.0;
        imdctTables.tcos1[k] = static_cast<int16_t>(-roundQ15(std::cos(a)));
        imdctTables.tsin1[k] = static_cast<int16_t>(-roundQ15(std::sin(a)));
    }
    for (int k = 0; k < 64; ++k) {
        double a = 2.0 * pi * (8 * k + 1) / 2048.0;
        imdctTables.tcos2[k] = static_cast<int16_t>(-roundQ15(std::cos(a)));
        imdctTables.tsin2[k] = static_cast<int16_t>(-roundQ15(std::sin(a)));
    }
    // Stage twiddles by a single-precision rotation recurrence; the volatile
    // stores pin every step to single precision whatever the FPU keeps.
    for (int m = 0; m < 7; ++m) {
        // Stage m has 2^m twiddles stepping by -2π/2^(m+1): stage 0 is just (32767, 0), and stage
        // 1 adds the quarter turn, about (0, -32767).
        double theta = -2.0 * pi / static_cast<double>(1 << (m + 1));
        volatile float c = static_cast<float>(std::cos(theta));
        volatile float s = static_cast<float>(std::sin(theta));
        volatile float re = 1.0f, im = 0.0f;
        // Stage m's entries start at offset 2^m - 1: stage 0 at 0, stage 1 at 1..2, stage 6 at
        // 63..126, 127 entries in all.
        int16_t* wr = imdctTables.stageRe + (1 << m) - 1;
        int16_t* wi = imdctTables.stageIm + (1 << m) - 1;
        for (int k = 0; k < (1 << m); ++k) {
            // Entry k is written before rotating, so entry 0 is always (32767, 0) and later
            // entries carry the recurrence's accumulated float error.
            wr[k] = roundQ15(re);
            wi[k] = roundQ15(im);
            double r = static_cast<double>(re), i = static_cast<double>(im);
            double cd = static_cast<double>(c), sd = static_cast<double>(s);
            // Products are formed in double and rounded to float once per step through the
            // volatile stores.
            volatile double nr = r * cd - i * sd;
            volatile double ni = i * cd + r * sd;
            re = static_cast<float>(nr);
            im = static_cast<float>(ni);
        }
    }
    // One level, detected or forced for testing, drives the transform kernels and every other
    // kernel selection below.
    int level = synthesisCpuLevel();
    activeImdctKernels = &imdctKernelsForLevel(level);
    prepareImdctMmxTables();
    prepareImdctSse2Tables();
    selectPcmKernel(level);
    selectFoldDownKernel(level);
    selectDitherKernel(level);
    selectDecoupleKernel(level);
}

}  // namespace ac3
