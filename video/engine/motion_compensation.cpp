// Motion compensation of one macroblock: picks the reference frame and field
// of each prediction, derives the chroma vectors and runs the kernels.
#include "video/engine/motion_compensation.h"

#include <cstdint>

#include "video/engine/cpu_detection.h"
#include "video/engine/engine_state.h"
#include "video/engine/mc_kernels.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {

namespace {

// One block prediction: luma and both chroma planes from one reference field
// (or frame) with one vector.
struct Prediction {
    uint8_t* const* reference;  // Y, Cb, Cr of a frame store
    int field;                  // 0 top, 1 bottom; 0 for frame prediction
    int vx;                     // half samples of the lines being predicted
    int vy;
    int line;                // first predicted line, in those lines
    int lineStep;            // 1 frame lines, 2 field lines
    int lumaRows;            // 16 or 8
    int lumaDestinationRow;  // first row of the prediction buffer written
    int chromaDestinationRow;
    int destinationPitch;  // 8, or 16 for every other row
    bool average;
};

// Where predict() writes: the prediction buffer (pitch 8 in every plane), or
// the macroblock's own place in the picture being decoded when it has no
// residual, which spares copying the buffer out.
struct PredictionTarget {
    uint8_t* plane[3];
    int pitch[3];
    bool inPlace;
    int macroblocks;  // in place: a run of neighbours sharing one prediction
};
PredictionTarget target;

int64_t clampTo(int64_t value, int64_t low, int64_t high) { return value < low ? low : (value > high ? high : value); }

// Places the source block of one plane. A hostile vector must never make a
// kernel read outside the plane, so the whole rectangle the kernel reads
// (with its extra half-sample row and column) is moved inside the plane
// field; a plane too small for it is left out. Returns false when left out.
inline bool placeSource(const uint8_t* plane, int64_t planeWidth, int64_t linesInField, const Prediction& p,
                        int64_t firstLine, int64_t firstColumn, int rows, int columns, bool vertical, bool horizontal) {
    const int64_t rowsRead = rows + (vertical ? 1 : 0);
    const int64_t columnsRead = columns + (horizontal ? 1 : 0);
    if (rowsRead > linesInField || columnsRead > planeWidth) return false;
    const int64_t line = clampTo(firstLine, 0, linesInField - rowsRead);
    const int64_t column = clampTo(firstColumn, 0, planeWidth - columnsRead);
    const int64_t pitch = planeWidth * p.lineStep;
    mcKernelArgs.source = plane + p.field * planeWidth + line * pitch + column;
    mcKernelArgs.sourcePitch = static_cast<int32_t>(pitch);
    mcKernelArgs.rowCount = rows;
    mcKernelArgs.destinationPitch = p.destinationPitch;
    return true;
}

// True when the source rectangle (with its extra half-sample row and column)
// lies inside the plane field as it stands, so nothing would be clamped.
inline bool fitsUnclamped(int64_t planeWidth, int64_t linesInField, int64_t firstLine, int64_t firstColumn, int rows,
                          int columns, bool vertical, bool horizontal) {
    return firstLine >= 0 && firstColumn >= 0 && firstLine + rows + (vertical ? 1 : 0) <= linesInField &&
           firstColumn + columns + (horizontal ? 1 : 0) <= planeWidth;
}

// Runs `kernel` on `count` neighbouring 8-wide blocks, or copies them as one
// when it is the full-sample put.
void runKernel(McKernel kernel, int halfCase, int count) {
    if (halfCase == 0 && target.inPlace) {
        mcCopyRows(8 * count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        kernel();
        mcKernelArgs.source += 8;
        mcKernelArgs.destination += 8;
    }
}

void predict(const Prediction& p, int x) {
    const int64_t width = frameGeometry.codedWidth;
    // Lines of the frame, or of one field: lineStep is 1 or 2.
    const int64_t lines = int64_t{frameGeometry.codedHeight} >> (p.lineStep - 1);
    const int average = p.average ? 4 : 0;
    const bool lumaV = (p.vy & 1) != 0;
    const bool lumaH = (p.vx & 1) != 0;
    const int64_t lumaLine = int64_t{p.line} + (p.vy >> 1);
    const int64_t lumaColumn = int64_t{x} + (p.vx >> 1);
    // Chroma: the luma vector halved with truncation toward zero, as the
    // standard derives it; a floor here would pull every odd negative vector a
    // half sample too far and the error would drift through predicted pictures.
    const int cx = p.vx / 2;
    const int cy = p.vy / 2;
    const bool chromaV = (cy & 1) != 0;
    const bool chromaH = (cx & 1) != 0;
    const int64_t chromaLine = int64_t{p.line >> 1} + (cy >> 1);
    const int64_t chromaColumn = int64_t{x >> 1} + (cx >> 1);

    // A run of skipped macroblocks shares one prediction; it is formed as one
    // wide block unless some member would be clamped at the plane's edge, and
    // then macroblock by macroblock, exactly as each alone.
    const int n = target.inPlace ? target.macroblocks : 1;
    if (n > 1 &&
        !(fitsUnclamped(width, lines, lumaLine, lumaColumn, p.lumaRows, 16 * n, lumaV, lumaH) &&
          fitsUnclamped(width >> 1, lines >> 1, chromaLine, chromaColumn, p.lumaRows >> 1, 8 * n, chromaV, chromaH))) {
        const PredictionTarget run = target;
        target.macroblocks = 1;
        for (int i = 0; i < n; ++i) {
            predict(p, x + 16 * i);
            target.plane[0] += 16;
            target.plane[1] += 8;
            target.plane[2] += 8;
        }
        target = run;
        return;
    }

    // Luma.
    if (placeSource(p.reference[0], width, lines, p, lumaLine, lumaColumn, p.lumaRows, 16, lumaV, lumaH)) {
        const int halfCase = average + (lumaV ? 1 : 0) + (lumaH ? 2 : 0);
        if (target.inPlace) {
            // The 16-wide kernels put the right half in the buffer's other column,
            // so a picture takes 8-wide halves instead.
            mcKernelArgs.destination = target.plane[0] + p.lumaDestinationRow * target.pitch[0];
            mcKernelArgs.destinationPitch = p.destinationPitch / 8 * target.pitch[0];
            runKernel(mcKernels8[halfCase], halfCase, 2 * n);
        } else {
            mcKernelArgs.destination = predictionBuffer.lumaLeft[p.lumaDestinationRow];
            mcKernels16[halfCase]();
        }
    }

    // Chroma.
    const int chromaCase = average + (chromaV ? 1 : 0) + (chromaH ? 2 : 0);
    const McKernel kernel = mcKernels8[chromaCase];
    if (placeSource(p.reference[1], width >> 1, lines >> 1, p, chromaLine, chromaColumn, p.lumaRows >> 1, 8, chromaV,
                    chromaH)) {
        const uint8_t* cbSource = mcKernelArgs.source;
        mcKernelArgs.destination = target.plane[1] + p.chromaDestinationRow * target.pitch[1];
        mcKernelArgs.destinationPitch = p.destinationPitch / 8 * target.pitch[1];
        runKernel(kernel, chromaCase, n);
        // Cr has Cb's geometry: only the plane differs.
        mcKernelArgs.source = p.reference[2] + (cbSource - p.reference[1]);
        mcKernelArgs.destination = target.plane[2] + p.chromaDestinationRow * target.pitch[2];
        runKernel(kernel, chromaCase, n);
    }
}

Prediction framePrediction(uint8_t* const* reference, int s, int y, bool average) {
    const auto& mv = macroblockState.pmv[0][s];
    return {reference, 0, mv[0], mv[1], y, 1, 16, 0, 0, 8, average};
}

// The top-field (r 0) or bottom-field (r 1) lines of a frame macroblock.
Prediction fieldLinesPrediction(uint8_t* const* reference, int field, int vx, int vy, int r, int y, bool average) {
    return {reference, field, vx, vy, y / 2, 2, 8, r, r, 16, average};
}

// Halves vector and rounds halves away from zero, for the dual-prime vectors.
int scaledHalf(int v, int m) { return (v * m + (v > 0 ? 1 : 0)) >> 1; }

// Returns false for a motion type that has no prediction.
bool predictFramePicture(int s, int x, int y, bool average) {
    const MacroblockState& mb = macroblockState;
    uint8_t* const* reference = s == 0 ? frameStores.olderReference : frameStores.newerReference;
    const bool forwardWithoutMotion = s == 0 && !(mb.macroblockType & kMbMotionForward);
    int motion = mb.motionType;
    if (forwardWithoutMotion) motion = 2;
    if (s == 1 && motion != 2) motion = 1;  // backward: anything but frame is field
    switch (motion) {
        case 2: predict(framePrediction(reference, s, y, average), x); return true;
        case 1:
            for (int r = 0; r < 2; ++r) {
                predict(fieldLinesPrediction(reference, mb.motionVerticalFieldSelect[r][s], mb.pmv[r][s][0],
                                             mb.pmv[r][s][1] >> 1, r, y, average),
                        x);
            }
            return true;
        case 3: {
            const int vx = mb.pmv[0][0][0];
            const int vy = mb.pmv[0][0][1] >> 1;
            const bool topFirst = pictureState.topFieldFirst == 1;
            const int mTop = topFirst ? 1 : 3;
            const int mBottom = topFirst ? 3 : 1;
            const int ax = scaledHalf(vx, mTop) + mb.dmvector[0];
            const int ay = scaledHalf(vy, mTop) + mb.dmvector[1] - 1;
            const int bx = scaledHalf(vx, mBottom) + mb.dmvector[0];
            const int by = scaledHalf(vy, mBottom) + mb.dmvector[1] + 1;
            predict(fieldLinesPrediction(reference, 0, vx, vy, 0, y, false), x);
            predict(fieldLinesPrediction(reference, 1, ax, ay, 0, y, true), x);
            predict(fieldLinesPrediction(reference, 1, vx, vy, 1, y, false), x);
            predict(fieldLinesPrediction(reference, 0, bx, by, 1, y, true), x);
            return true;
        }
        default: return false;
    }
}

// Forward reference of one field prediction: the second field of a P pair
// reads the first field, held in the frame being decoded, when the vector
// selects the other parity.
uint8_t* const* fieldReference(int s, int selectedField) {
    if (s == 1) return frameStores.newerReference;
    const int parity = pictureState.pictureStructure == kBottomField ? 1 : 0;
    if (pictureState.pictureCodingType == kPictureP && decoderState.secondFieldPending == 1 &&
        selectedField != parity) {
        return frameStores.newerReference;
    }
    return frameStores.olderReference;
}

bool predictFieldPicture(int s, int x, int y, bool average) {
    const MacroblockState& mb = macroblockState;
    int motion = mb.motionType;
    if (s == 0 && !(mb.macroblockType & kMbMotionForward)) motion = 1;
    switch (motion) {
        case 1: {
            const int field = mb.motionVerticalFieldSelect[0][s];
            predict({fieldReference(s, field), field, mb.pmv[0][s][0], mb.pmv[0][s][1], y, 2, 16, 0, 0, 8, average}, x);
            return true;
        }
        case 2:
            for (int r = 0; r < 2; ++r) {
                const int field = mb.motionVerticalFieldSelect[r][s];
                predict({fieldReference(s, field), field, mb.pmv[r][s][0], mb.pmv[r][s][1], y + 8 * r, 2, 8, 8 * r,
                         4 * r, 8, average},
                        x);
            }
            return true;
        case 3: {
            if (s == 1) return false;
            const bool bottom = pictureState.pictureStructure == kBottomField;
            const int vx = mb.pmv[0][0][0];
            const int vy = mb.pmv[0][0][1];
            const int dx = scaledHalf(vx, 1) + mb.dmvector[0];
            const int dy = scaledHalf(vy, 1) + mb.dmvector[1] + (bottom ? 1 : -1);
            uint8_t* const* opposite =
                decoderState.secondFieldPending == 1 ? frameStores.newerReference : frameStores.olderReference;
            predict({frameStores.olderReference, bottom ? 1 : 0, vx, vy, y, 2, 16, 0, 0, 8, false}, x);
            predict({opposite, bottom ? 0 : 1, dx, dy, y, 2, 16, 0, 0, 8, true}, x);
            return true;
        }
        default: return false;
    }
}

void predictInto(int x, int y) {
    const int type = macroblockState.macroblockType;
    const bool framePicture = pictureState.pictureStructure == kFramePicture;
    const bool forward = (type & kMbMotionForward) || pictureState.pictureCodingType == kPictureP;
    const bool backward = (type & kMbMotionBackward) != 0;
    bool formed = false;
    if (forward) {
        formed = framePicture ? predictFramePicture(0, x, y, false) : predictFieldPicture(0, x, y, false);
        if (!formed) DecoderErrorCode = kErrorInvalidMotionType;
    }
    if (backward) {
        const bool ok = framePicture ? predictFramePicture(1, x, y, formed) : predictFieldPicture(1, x, y, formed);
        if (!ok) DecoderErrorCode = kErrorInvalidMotionType;
    }
}

}  // namespace

void formPredictions(int x, int y) {
    target = {{predictionBuffer.lumaLeft[0], predictionBuffer.cb[0], predictionBuffer.cr[0]}, {8, 8, 8}, false, 1};
    predictInto(x, y);
}

void formPredictionsInPlace(int x, int y, int macroblocks) {
    // The macroblock's rows in the frame, or in its field.
    const int width = frameGeometry.codedWidth;
    const bool framePicture = pictureState.pictureStructure == kFramePicture;
    const int lumaPitch = framePicture ? width : 2 * width;
    const int chromaPitch = framePicture ? width / 2 : width;
    uint8_t* const* planes = decoderState.currentPlanes;
    target = {{planes[0] + x + y * lumaPitch, planes[1] + x / 2 + (y / 2) * chromaPitch,
               planes[2] + x / 2 + (y / 2) * chromaPitch},
              {lumaPitch, chromaPitch, chromaPitch},
              true,
              macroblocks};
    predictInto(x, y);
}

int selectMotionKernels() {
    fillMotionKernelTables(kernelLevel());
    return 1;
}

}  // namespace mpeg2
