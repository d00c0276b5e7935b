/*
 * Reads a frame's bit-stream information header in stream order into Ac3Bsi and derives nfchans
 * from acmod. Optional fields are read only when their flag or the channel mode calls for them;
 * absent ones keep earlier values.
 */
#include "audio/ac3/ac3_bsi.h"

#include "audio/ac3/ac3_bit_reader.h"

namespace ac3 {
namespace {
constexpr uint16_t kChannelsOfAcmod[8] = {2, 1, 2, 3, 3, 4, 4, 5};
}

void parseBsi(Ac3Bsi* b) {
    b->bsid = getBits(5);
    b->bsmod = getBits(3);
    b->acmod = getBits(3);
    // acmod has 3 bits, so it always indexes the table; for example, acmod 7 gives 5 channels.
    b->nfchans = kChannelsOfAcmod[b->acmod];
    // The centre mix level is present only for acmod 3, 5 and 7.
    if ((b->acmod & 1) && b->acmod != 1) b->cmixlev = getBits(2);
    if (b->acmod & 4) b->surmixlev = getBits(2);
    if (b->acmod == 2) b->dsurmod = getBits(2);
    b->lfeon = getBits(1);
    b->dialnorm = getBits(5);
    if ((b->compre = getBits(1))) b->compr = getBits(8);
    if ((b->langcode = getBits(1))) b->langcod = getBits(8);
    if ((b->audprodie = getBits(1))) {
        b->mixlevel = getBits(5);
        b->roomtyp = getBits(2);
    }
    if (b->acmod == 0) {
        b->dialnorm2 = getBits(5);
        if ((b->compr2e = getBits(1))) b->compr2 = getBits(8);
        if ((b->langcod2e = getBits(1))) b->langcod2 = getBits(8);
        if ((b->audprodi2e = getBits(1))) {
            b->mixlevel2 = getBits(5);
            b->roomtyp2 = getBits(2);
        }
    }
    b->copyrightb = getBits(1);
    b->origbs = getBits(1);
    if ((b->timecod1e = getBits(1))) b->timecod1 = getBits(14);
    if ((b->timecod2e = getBits(1))) b->timecod2 = getBits(14);
    if ((b->addbsie = getBits(1))) {
        b->addbsil = getBits(6);
        // Up to 64 bytes; reads past the frame come back as zeros and the
        // frame loop rejects the frame by its bit count.
        for (int i = 0; i <= b->addbsil; ++i) b->addbsi[i] = static_cast<uint8_t>(getBits(8));
    }
}

}  // namespace ac3
