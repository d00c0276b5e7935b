// Rebuilding a coupled channel from the coupling channel.
#pragma once

#include <cstdint>

#include "audio/ac3/ac3_state.h"

namespace ac3 {

// Coupling coordinate of band b of channel ch (phase flag applied).
double couplingCoordinate(const Ac3Bsi* bsi, const Ac3AudioBlock* blk, int ch, int b);

// n bins of one band: row[k] = trunc(v[k] * cplco) >> exponent[k] (exponents
// 0 ... 31), saturated to 16 bits. Returns the largest magnitude written,
// limited to 32767 (all the headroom class asks of it).
using DecoupleBandFn = int (*)(const int16_t* v, const int16_t* exponent, double cplco, int16_t* row, int n);
int decoupleBandPlain(const int16_t* v, const int16_t* exponent, double cplco, int16_t* row, int n);
// SSE2: the products in double precision two lanes at a time, the shift as
// in ditherRunSse2.
int decoupleBandSse2(const int16_t* v, const int16_t* exponent, double cplco, int16_t* row, int n);
// The kernel of CpuLevel 0 .. 3 (the plain one below SSE2).
DecoupleBandFn decoupleBandForLevel(int cpuLevel);
// Makes decoupleChannel use the kernel of this level.
void selectDecoupleKernel(int cpuLevel);

// Writes bins cplstrtmant ... cplendmant - 1 of the channel's row from the
// coupling mantissas (or dither where the coupling bap is 0 and the channel
// dithers), continuing the channel's headroom class. Values beyond 16 bits
// saturate rather than wrap.
void decoupleChannel(int16_t* row, const Ac3Bsi* bsi, Ac3AudioBlock* blk, int ch);

}  // namespace ac3
