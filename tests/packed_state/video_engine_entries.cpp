// The video engine's kernels (coefficient, inverse DCT, prediction) at every
// processor level, and picture decoding on corpus streams. The kernels leave
// the packed state in use by contract, since the engine clears it once per
// picture; decodePicture itself must return with it clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/packed_state/entry_table.h"
#include "video/engine/coefficient_kernels.h"
#include "video/engine/coefficient_tables.h"
#include "video/engine/engine_state.h"
#include "video/engine/frame_stores.h"
#include "video/engine/idct.h"
#include "video/engine/mc_kernels.h"
#include "video/engine/message_box.h"
#include "video/engine/prediction_buffer.h"
#include "video/engine/test_hooks.h"
#include "video/engine/tests/block_test_support.h"
#include "video/engine/video_decoder.h"

namespace packed_state {
namespace {

using mpeg2::testing::BitWriter;
using mpeg2::testing::CodeTable;
using mpeg2::testing::CoefficientEncoder;

// A few coefficients and the end of the block, in the code table the kernel reads.
std::vector<uint8_t> codedBlock(CodeTable first, CodeTable later) {
    // Static, so the encoder is built once and shared by every entry that codes a block.
    static const CoefficientEncoder encoder;
    BitWriter w;
    // Four coefficients go in, the last one through the escape code. Only the first uses the
    // `first` table, so the nonIntra entry meets B14First and then B14Next, while the intra
    // entries use one table throughout.
    encoder.coefficient(w, first, 0, 3);
    encoder.coefficient(w, later, 2, -5);
    encoder.coefficient(w, later, 1, 40);
    CoefficientEncoder::escape(w, 7, -300);
    encoder.endOfBlock(w, later);
    return w.bytes();
}

void runCoefficientKernel(mpeg2::CoefficientKernel kernel, CodeTable first, CodeTable later) {
    // Built once on the first call: q[i] = 16 + i, so the values run from 16 to 79. Both the intra
    // and the non-intra row point at it, so either kind of kernel finds a matrix.
    static const std::array<uint16_t, 64> quant = [] {
        std::array<uint16_t, 64> q{};
        for (int i = 0; i < 64; ++i) q[size_t(i)] = uint16_t(16 + i);
        return q;
    }();
    const std::vector<uint8_t> bits = codedBlock(first, later);
    // The exact bit length is the byte count times 8. For example, 6 bytes give 48 bits.
    mpeg2::testing::loadRing(bits, uint32_t(bits.size() * 8));
    mpeg2::intraQuantRow = quant.data();
    mpeg2::nonIntraQuantRow = quant.data();
    // The destination block is zeroed before each run, so the result does not depend on which
    // entry ran before.
    std::memset(mpeg2::blockCoefficients[0], 0, sizeof mpeg2::blockCoefficients[0]);
    mpeg2::currentBlock = mpeg2::blockCoefficients[0];
    // The kernel reads the ring, the quantiser rows and currentBlock, which is why all of them are
    // set before this call.
    kernel(mpeg2::scanOrders[0], 1024);
}

void runIdct(void (*idct)(uint8_t*, int)) {
    // Static destination of 16 rows of 32 bytes, matching the pitch of 32 passed to the idct
    // below.
    static uint8_t picture[16 * 32];
    // Coefficients lie in -100..99. For example, i = 1 gives 37 - 100 = -63, and i = 3 gives 111 -
    // 100 = 11.
    for (int i = 0; i < 64; ++i) mpeg2::blockCoefficients[0][i] = int16_t((i * 37) % 200 - 100);
    mpeg2::currentBlock = mpeg2::blockCoefficients[0];
    // Every prediction byte is 0x40, so the add variants add to a known, nonzero prediction.
    std::memset(&mpeg2::predictionBuffer, 0x40, sizeof mpeg2::predictionBuffer);
    mpeg2::currentPredictionBlock = {mpeg2::predictionBuffer.lumaLeft[0], 8};
    // put and both add variants take the same picture and pitch, so the three entries differ only
    // in the routine.
    idct(picture, 32);
}

// One prediction kernel over a 16-row block of a small reference plane.
void runMotionKernel(mpeg2::McKernel kernel, int destinationPitch) {
    // A 40-by-24 plane filled with i * 13 truncated to a byte, so neighbouring samples differ. For
    // example, i = 20 gives 260, stored as 4.
    static uint8_t reference[40 * 24];
    for (size_t i = 0; i < sizeof reference; ++i) reference[i] = uint8_t(i * 13);
    // rows times destinationPitch is 128 in both cases (8 × 16 and 16 × 8), so both calls cover
    // the same span of the prediction buffer.
    const int rows = destinationPitch == 16 ? 8 : 16;
    mpeg2::mcKernelArgs = {reference, mpeg2::predictionBuffer.lumaLeft[0], rows, destinationPitch, 40};
    kernel();
}

void runCopyRows() {
    static uint8_t reference[256 * 8], picture[256 * 8];
    // Source and destination are both 256-by-8 static planes with pitch 256, the same width passed
    // to mcCopyRows.
    mpeg2::mcKernelArgs = {reference, picture, 8, 256, 256};
    mpeg2::mcCopyRows(256);
}

// Level 2 gives "_level2". It ends every per-level entry name, so a failure shows the processor
// level.
std::string levelName(int level) { return "_level" + std::to_string(level); }

void addKernelEntries(std::vector<Entry>& out) {
    // Each level gets its own kernel set, so every kernel kind is checked once per level.
    for (int level = 0; level <= 3; ++level) {
        const mpeg2::BlockKernels k = mpeg2::blockKernelsForLevel(level);
        struct Coefficient {
            const char* name;
            mpeg2::CoefficientKernel kernel;
            CodeTable first, later;
        };
        for (const Coefficient& c : {Coefficient{"intraB14", k.intraB14, CodeTable::B14Next, CodeTable::B14Next},
                                     Coefficient{"intraB15", k.intraB15, CodeTable::B15Next, CodeTable::B15Next},
                                     Coefficient{"nonIntra", k.nonIntra, CodeTable::B14First, CodeTable::B14Next}}) {
            // The lambda copies c, so each entry keeps its own kernel pointer and tables after the
            // loop ends.
            out.push_back({std::string("coefficients_") + c.name + levelName(level),
                           [c] { runCoefficientKernel(c.kernel, c.first, c.later); }, mpeg2::clearPackedState});
        }
        // Eight indices for each of two widths give 16 motion entries per level. With the 3
        // coefficient entries, that makes 19 per level and 76 over four levels.
        for (int width : {16, 8}) {
            for (int index = 0; index < 8; ++index) {
                out.push_back({"motion" + std::to_string(width) + "_entry" + std::to_string(index) + levelName(level),
                               [level, width, index] {
                                   // The tables are refilled for this entry's level on every run,
                                   // because an entry run earlier may have filled them for another
                                   // level. The kernel is looked up only after the refill.
                                   mpeg2::fillMotionKernelTables(level);
                                   const mpeg2::McKernel kernel =
                                       (width == 16 ? mpeg2::mcKernels16 : mpeg2::mcKernels8)[index];
                                   // Each kernel runs with destination pitch 8 and then with 16.
                                   runMotionKernel(kernel, 8);
                                   runMotionKernel(kernel, 16);
                               },
                               mpeg2::clearPackedState});
            }
        }
    }
    // This entry and the three idct entries are added once, not per level.
    out.push_back({"motion_copyRows", runCopyRows, mpeg2::clearPackedState});
    out.push_back({"idct_put", [] { runIdct(mpeg2::idctPut); }, mpeg2::clearPackedState});
    out.push_back({"idct_addFrameDct", [] { runIdct(mpeg2::idctAddFrameDct); }, mpeg2::clearPackedState});
    out.push_back({"idct_addFieldDct", [] { runIdct(mpeg2::idctAddFieldDct); }, mpeg2::clearPackedState});
}

// Decodes the start of a corpus stream the way the filter does, checking
// after every decodePicture: frame and field pictures, every prediction
// kind the stream uses.
void decodePictures(const std::string& stream, int level, int maxPictures) {
    // A stream that reads as empty ends the entry without a failure.
    const std::vector<unsigned char> data = readMediaFile(stream);
    if (data.empty()) return;
    // The engine is reset both before and after, so state from earlier entries, or from this one,
    // does not carry into the next.
    mpeg2::resetEngineForTesting();
    mpeg2::recordMessageBoxesForTesting(true);
    mpeg2::initDecoder();
    mpeg2::forceCpuLevelForTesting(level);
    bool opened = false;
    int pictures = 0, references = 0;
    // Opens the sequence on first use, then handles one picture. false means no sequence could be
    // opened or no picture headers were found, and it stops the calling loop. true means go on,
    // including for a skipped picture.
    auto decodeOne = [&]() -> bool {
        if (!opened) {
            mpeg2::SequenceInfo info;
            if (!mpeg2::openSequence(&info)) return false;
            opened = true;
        }
        if (!mpeg2::decodeNextPictureHeaders()) return false;
        const int type = mpeg2::pictureCodingType();
        if (type == 3 && references < 2) return true;  // no references to predict from yet
        // Every type other than 3 counts. Once two have been seen, type-3 pictures are decoded as
        // well.
        if (type != 3) ++references;
        mpeg2::FramePlanes display;
        mpeg2::decodePicture(&display);
        // Checked after each decodePicture, with a label naming the stream, the picture index and
        // the level.
        expectPackedStateClear(stream + " picture " + std::to_string(pictures) + " at level " + std::to_string(level));
        ++pictures;
        return true;
    };
    // The data is fed in 2048-byte pieces: 5000 bytes go in as 2048, 2048 and 904. After each
    // piece, as many pictures are decoded as the data allows.
    constexpr size_t kPiece = 2048;
    for (size_t offset = 0; offset < data.size() && pictures < maxPictures; offset += kPiece) {
        mpeg2::appendBitstream(data.data() + offset, uint32_t(std::min(kPiece, data.size() - offset)));
        while (pictures < maxPictures && mpeg2::hasDecodableData())
            if (!decodeOne()) break;
    }
    // After the end-of-stream signal, the pictures left in the engine are drained, up to the
    // limit.
    mpeg2::signalEndOfStream();
    while (pictures < maxPictures && !mpeg2::isDrained())
        if (!decodeOne()) break;
    mpeg2::closeDecoder();
    mpeg2::resetEngineForTesting();
    // Reached only when the stream read non-empty, so decoding nothing from real data fails the
    // entry.
    if (pictures == 0) ADD_FAILURE() << stream << ": no picture decoded";
}

void addPictureEntries(std::vector<Entry>& out) {
    struct Stream {
        const char* name;  // corpus file without .m2v
        // The most pictures decodePictures will decode from that stream.
        int pictures;
    };
    // Field pictures, interlaced frame and field prediction with both DCT
    // types, dual prime, odd sizes (edge blocks), the B15 intra table.
    const Stream streams[] = {{"field_pictures", 12},  {"ipb_interlaced", 16},  {"dualprime", 12},
                              {"ipb_odd_350x238", 16}, {"ipb_progressive", 16}, {"intra_vlc_b15", 4}};
    // Six streams times four levels give 24 entries. Unlike the kernel entries, these pass no
    // clearing routine.
    for (const Stream& s : streams) {
        for (int level = 0; level <= 3; ++level) {
            out.push_back({std::string("decodePicture_") + s.name + levelName(level),
                           [s, level] { decodePictures(std::string(s.name) + ".m2v", level, s.pictures); }});
        }
    }
}

}  // namespace

// The kernel entries come first, then the picture entries.
std::vector<Entry> videoEngineEntries() {
    std::vector<Entry> out;
    addKernelEntries(out);
    addPictureEntries(out);
    return out;
}

}  // namespace packed_state
