// Storage of the macroblock working buffers.
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {

alignas(16) int32_t blockCoefficients[6][64];
int32_t* currentBlock = blockCoefficients[0];
PredictionBuffer predictionBuffer;
PredictionBlockRef currentPredictionBlock = {predictionBuffer.lumaLeft[0], 8};

}  // namespace mpeg2
