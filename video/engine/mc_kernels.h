// Prediction kernels of motion compensation: copy or average one 16-wide luma
// or 8-wide chroma block at a full- or half-sample position of a reference
// plane into the prediction buffer. Kernels take no arguments; they read the
// set-up record mcKernelArgs, which the caller fills before each call.
#pragma once

#include <cstdint>

namespace mpeg2 {

struct McKernelArgs {
    const uint8_t* source;     // first source byte in a reference plane
    uint8_t* destination;      // into the prediction buffer
    int32_t rowCount;          // 4, 8 or 16
    int32_t destinationPitch;  // 8 or 16
    int32_t sourcePitch;       // bytes from one source row to the next
};
extern McKernelArgs mcKernelArgs;

using McKernel = void (*)();

// Tables indexed by the half-sample case yHalf + 2 * xHalf. A put table is
// followed directly by its average table, so index + 4 turns a put into the
// matching average.
extern McKernel mcKernels16[8];
extern McKernel mcKernels8[8];
inline constexpr McKernel* mcPut16 = mcKernels16;
inline constexpr McKernel* mcAvg16 = mcKernels16 + 4;
inline constexpr McKernel* mcPut8 = mcKernels8;
inline constexpr McKernel* mcAvg8 = mcKernels8 + 4;

// The right half of a 16-wide luma row lies this far after its left half.
constexpr int kLumaRightOffset = 128;

// Every kernel forms the rounded average (a + b + 1) >> 1 of two samples and,
// with both half samples, the four-sample rounding (a + b + c + d + 2) >> 2
// of ISO/IEC 13818-2 7.6.4 (a cascade of two rounded averages would lie high).
//
// Fills the four tables for a CPU level: 2 and 3 the kernels on the byte-average
// instruction, 0 and 1 the plain-MMX ones. Both families give the same bytes.
// At level 3 the 16-wide entries are the SSE2 members of the byte-average
// family.
void fillMotionKernelTables(int cpuLevel);

// Shared by both families.
void mcPut16Full();
void mcPut8Full();
// A full-sample copy `bytes` wide (a multiple of 8) straight into a picture,
// for a run of macroblocks. Never a library call: the packed (MMX) state is
// live while a picture decodes, and a library copy may use the FPU.
void mcCopyRows(int bytes);

// Plain-MMX family: the average formed from or, xor and a shift.
void mcPut16VMmx();
void mcPut16HMmx();
void mcPut16HVMmx();
void mcAvg16FullMmx();
void mcAvg16VMmx();
void mcAvg16HMmx();
void mcAvg16HVMmx();
void mcPut8VMmx();
void mcPut8HMmx();
void mcPut8HVMmx();
void mcAvg8FullMmx();
void mcAvg8VMmx();
void mcAvg8HMmx();
void mcAvg8HVMmx();

// Byte-average family: average (a + b + 1) >> 1 in one instruction.
void mcPut16VMmxExt();
void mcPut16HMmxExt();
void mcPut16HVMmxExt();
void mcAvg16FullMmxExt();
void mcAvg16VMmxExt();
void mcAvg16HMmxExt();
void mcAvg16HVMmxExt();
void mcPut8VMmxExt();
void mcPut8HMmxExt();
void mcPut8HVMmxExt();
void mcAvg8FullMmxExt();
void mcAvg8VMmxExt();
void mcAvg8HMmxExt();
void mcAvg8HVMmxExt();
void mcPut16FullSse2();
void mcPut16VSse2();
void mcPut16HSse2();
void mcPut16HVSse2();
void mcAvg16FullSse2();
void mcAvg16VSse2();
void mcAvg16HSse2();
void mcAvg16HVSse2();

// Plain-integer statement of every kernel of both families, for the tests:
// width 16 or 8, half-sample case 0..3, average into the destination or put.
// Reads mcKernelArgs like the kernels.
void mcReferenceKernel(int width, int halfCase, bool average);

}  // namespace mpeg2
