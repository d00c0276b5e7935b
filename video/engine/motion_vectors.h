// Motion vector decoding: field selects, motion codes and residuals, the
// dual-prime differential, and the predictor update with wrap-around.
#pragma once

namespace mpeg2 {

// Forward vectors of the current macroblock into pmv[.][0][.]; error 10 on an
// invalid motion_code, kErrorInvalidFCode when f_code gives no range.
void decodeForwardMotionVectors();
// The same for the backward direction (no dual prime).
void decodeBackwardMotionVectors();

// One component: predictor updated by motion_code and residual with the
// range r_size gives. Exposed for tests.
int decodeMotionComponent(int predictor, int rSize);

}  // namespace mpeg2
