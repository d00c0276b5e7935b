// Module state of the AC-3 decoding core, shared by the parsing side
// (sync, bsi, audio blocks, exponents, bit allocation, mantissas) and the
// synthesis side (transform, fold-down, PCM). There is one decoder per
// process: everything here is process-wide and zero when the library loads.
// Field names are A/52's syntax element names.
#pragma once

#include <cstdint>

namespace ac3 {

constexpr int kMaxFbwChannels = 5;
constexpr int kCouplingRow = 5;  // exponent/bap row of the coupling channel
constexpr int kLfeRow = 5;       // coefficient row of the LFE channel
constexpr int kBlocksPerFrame = 6;
constexpr int kBlockSamples = 256;
constexpr int kBlockBytes = 1024;  // 256 stereo pairs of S16LE
constexpr int kMaxCouplingBands = 18;
constexpr int kMaxDeltaSegments = 8;

struct Ac3SyncInfo {
    uint16_t syncword;    // 0x0B77 once a frame is accepted
    uint16_t fscod;       // 0 48 kHz, 1 44.1 kHz, 2 32 kHz
    uint16_t frmsizecod;  // 0 ... 63
    uint16_t frameSize;   // frame length in 16-bit words, syncinfo included
    uint16_t bitRate;     // nominal kbit/s
    int32_t sampleRate;   // 48000, 44100 or 32000
};

struct Ac3Bsi {
    uint16_t bsid, bsmod, acmod;
    uint16_t cmixlev, surmixlev, dsurmod;
    uint16_t lfeon;
    uint16_t dialnorm, compre, compr, langcode, langcod;
    uint16_t audprodie, mixlevel, roomtyp;
    uint16_t dialnorm2, compr2e, compr2, langcod2e, langcod2;
    uint16_t audprodi2e, mixlevel2, roomtyp2;
    uint16_t copyrightb, origbs;
    uint16_t timecod1e, timecod1, timecod2e, timecod2;
    uint16_t addbsie, addbsil;
    uint8_t addbsi[64];
    uint16_t nfchans;  // full-bandwidth channels, from acmod
};

// Side information of the current audio block. Fields the stream does not
// resend keep the value of the block before, across frames too; only
// ac3DecoderInit zeroes the record.
struct Ac3AudioBlock {
    uint16_t blksw[kMaxFbwChannels];  // 1: 256-point transform pair
    uint16_t dithflag[kMaxFbwChannels];
    uint16_t dynrnge, dynrng, dynrng2e, dynrng2;
    uint16_t cplstre, cplinu;
    uint16_t chincpl[kMaxFbwChannels];
    uint16_t phsflginu;
    uint16_t cplbegf, cplendf;
    uint16_t cplbndstrc[kMaxCouplingBands];
    uint16_t cplcoe[kMaxFbwChannels], mstrcplco[kMaxFbwChannels];
    uint16_t cplcoexp[kMaxFbwChannels][kMaxCouplingBands];
    uint16_t cplcomant[kMaxFbwChannels][kMaxCouplingBands];
    uint16_t phsflg[kMaxCouplingBands];
    uint16_t rematstr, rematflg[4];
    uint16_t cplexpstr, chexpstr[kMaxFbwChannels], lfeexpstr;
    uint16_t chbwcod[kMaxFbwChannels];
    uint16_t cplabsexp, cplexps[72];
    uint16_t exps[kMaxFbwChannels][85];  // [0] absolute exponent, [1..84] groups
    uint16_t gainrng[kMaxFbwChannels];
    uint16_t lfeexps[3];
    uint16_t baie, sdcycod, fdcycod, sgaincod, dbpbcod, floorcod;
    uint16_t snroffste, csnroffst, cplfsnroffst, cplfgaincod;
    uint16_t fsnroffst[kMaxFbwChannels], fgaincod[kMaxFbwChannels];
    uint16_t lfefsnroffst, lfefgaincod;
    uint16_t cplleake, cplfleak, cplsleak;
    // Delta strategy: 0 reuse (the segments last sent in this frame), 1 new,
    // 2/3 none. A frame starts with none and no segments.
    uint16_t deltbaie, cpldeltbae, deltbae[kMaxFbwChannels];
    uint16_t cpldeltnseg;
    uint16_t cpldeltoffst[kMaxDeltaSegments], cpldeltlen[kMaxDeltaSegments], cpldeltba[kMaxDeltaSegments];
    uint16_t deltnseg[kMaxFbwChannels];
    uint16_t deltoffst[kMaxFbwChannels][kMaxDeltaSegments];
    uint16_t deltlen[kMaxFbwChannels][kMaxDeltaSegments];
    uint16_t deltba[kMaxFbwChannels][kMaxDeltaSegments];
    uint16_t skiple, skipl;
    int16_t cplmant[256];  // raw coupling mantissas, Q15, by bin
    uint16_t ncplsubnd, ncplbnd;
    uint16_t nchgrps[kMaxFbwChannels], ncplgrps;
    uint16_t endmant[kMaxFbwChannels];  // exclusive end bin of each channel
    uint16_t cplstrtmant, cplendmant;   // coupling region [strt, end)
    int16_t exponent[6][256];           // rows 0..4 channels, row 5 coupling
    int16_t lfeExponent[7];
    int16_t bap[6][256];  // same rows as exponent
    int16_t lfeBap[7];

    // Headroom class per channel (0..4 full bandwidth, 5 LFE), recomputed by
    // the mantissa unpack for every block; selects the transform's scaling:
    // 0 all |c| <= 8192, 2 some |c| > 8192, 1 some |c| > 16384.
    int16_t headroomClass[6];

    // Position of the block in its frame (0..5), set by decodeFrame before
    // the parse: block 0 starts the frame's delta bit allocation afresh.
    uint16_t blockIndex;
    // Set by the parse when something the bit allocation depends on changed
    // without a strategy or exists flag saying so (new coupling leaks, the
    // deltas dropped at a frame start): forces the recomputation.
    uint16_t bitAllocationStale;
};

// ---- module state (defined in ac3_state.cpp) ----
extern Ac3SyncInfo syncInfo;
extern Ac3Bsi bsi;
extern Ac3AudioBlock audioBlock;
extern int frameError;  // raised by any step; ends the frame

// Transform coefficients of the current block: rows 0..4 the full-bandwidth
// channels by bin, row 5 the LFE in bins 0..6. Q15 mantissa shifted right by
// the bin's exponent. Cleared for the frame's channels at each block start.
extern int16_t coefficients[6][256];

// Per full-bandwidth channel: [0..255] the block's PCM after overlap-add,
// [256..511] the windowed second half (512-point transforms).
extern int16_t imdctOut[5][512];

// The folded stereo block of the current audio block.
extern int16_t left[256];
extern int16_t right[256];

// ---- synthesis side, called by decodeFrame and ac3DecoderInit ----
// Clears the overlap rows and builds the transform tables (and picks the
// kernels); called by ac3DecoderInit.
void initFixedTwiddles();
// Transforms every channel ch < nfchans: blksw selects the 256-point pair,
// else the 512-point variant of the channel's headroom class.
void runImdct(const Ac3Bsi* bsi, const Ac3AudioBlock* block, const int16_t coefficients[6][256],
              int16_t imdctOut[5][512]);
// Routes the channels of acmod to left and right, each normalised by its
// own per-block gain.
void foldDownToStereo(const Ac3AudioBlock* block, const Ac3Bsi* bsi, const int16_t imdctOut[5][512], int16_t* left,
                      int16_t* right);
// Writes 256 interleaved S16LE pairs (1024 bytes), left first.
void interleaveStereo(uint8_t* dst, const int16_t* left, const int16_t* right);

}  // namespace ac3
