// The harness itself: samples cut from the corpus, pack selection by stream
// id, and the manual clock.
#include <cstring>

#include "harness/manual_clock.h"
#include "harness/source_samples.h"
#include "test_support.h"

namespace {

// Payload of the PES packet of a pack, after its header (and, for private
// stream 1, after the given number of substream header bytes).
std::vector<uint8_t> pesPayload(const std::vector<uint8_t>& pack, size_t substreamHeader) {
    // This uses the same walk as dvdPacks: skip the pack header and its stuffing, then step from
    // packet to packet.
    size_t offset = 14 + (pack[13] & 7);
    while (offset + 9 < pack.size()) {
        uint8_t id = pack[offset + 3];
        size_t length = static_cast<size_t>(pack[offset + 4]) << 8 | pack[offset + 5];
        // System headers (0xBB), padding (0xBE) and private stream 2 (0xBF) have no header-data
        // length byte, so they are skipped; the first packet of any other stream gives the
        // payload.
        if (id != 0xBB && id != 0xBE && id != 0xBF) {
            size_t begin = offset + 9 + pack[offset + 8] + substreamHeader;
            // The payload ends where the packet's length field says; for example, a length of 2028
            // at offset 14 ends at 14 + 6 + 2028 = 2048.
            return std::vector<uint8_t>(pack.begin() + begin, pack.begin() + offset + 6 + length);
        }
        offset += 6 + length;
    }
    return {};
}

TEST(SourceSamplesTest, ElementaryChunksCoverTheFileInOrder) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    std::vector<SourceSample> chunks = elementaryStreamChunks(stream, 5000);
    // This is ceiling division, one chunk for each started 5000 bytes.
    ASSERT_EQ(chunks.size(), (stream.size() + 4999) / 5000);
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < chunks.size(); ++i) {
        // Only the last chunk may be shorter than 5000 bytes.
        if (i + 1 < chunks.size()) {
            EXPECT_EQ(chunks[i].bytes.size(), 5000u);
        }
        EXPECT_FALSE(chunks[i].hasTime);
        joined.insert(joined.end(), chunks[i].bytes.begin(), chunks[i].bytes.end());
    }
    EXPECT_EQ(joined, stream);
}

// The packs chosen from ffmpeg's DVD program stream carry exactly the
// elementary streams that ffmpeg itself extracts from it.
TEST(SourceSamplesTest, DvdPacksOfEachStreamCarryThatWholeStream) {
    std::vector<uint8_t> program, video, audio;
    READ_CORPUS_OR_SKIP("dvd_program.vob", program);
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", video);
    READ_CORPUS_OR_SKIP("dvd_program.audio.ac3", audio);

    struct Case {
        const char* what;
        PackSelector selector;
        size_t substreamHeader;
        const std::vector<uint8_t>* expected;
    };
    // The AC-3 packs carry 4 substream header bytes after the PES header, and the extracted .ac3
    // file lacks them; the video packs have none.
    for (const Case& c : {Case{"video", kVideoPacks, 0, &video}, Case{"AC-3", kAc3Packs, 4, &audio}}) {
        SCOPED_TRACE(c.what);
        std::vector<SourceSample> packs = dvdPacks(program, c.selector);
        ASSERT_FALSE(packs.empty());
        std::vector<uint8_t> joined;
        size_t timed = 0;
        for (const SourceSample& pack : packs) {
            ASSERT_EQ(pack.bytes.size(), 2048u);
            // Each sample is a whole pack that begins with its pack start code.
            ASSERT_EQ(std::memcmp(pack.bytes.data(), "\0\0\1\xBA", 4), 0);
            if (pack.hasTime) {
                ++timed;
                EXPECT_TRUE(pack.syncPoint);
                EXPECT_GT(pack.start, 0);
            }
            std::vector<uint8_t> payload = pesPayload(pack.bytes, c.substreamHeader);
            joined.insert(joined.end(), payload.begin(), payload.end());
        }
        EXPECT_GT(timed, 0u);
        EXPECT_EQ(joined.size(), c.expected->size());
        EXPECT_TRUE(joined == *c.expected);
    }
    EXPECT_TRUE(dvdPacks(program, kSubpicturePacks).empty()) << "the corpus program has no subpicture stream";
}

// One pack holding one PES packet of the given stream (and substream), with
// an optional PTS.
std::vector<uint8_t> makePack(uint8_t streamId, int substream, long long pts) {
    std::vector<uint8_t> pack(2048, 0xFF);
    // The low three bits of the last byte (0xF8) are zero, so there is no stuffing and the PES
    // packet starts at offset 14.
    const uint8_t header[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xC3, 0xF8};
    std::memcpy(pack.data(), header, 14);
    size_t p = 14;
    pack[p] = 0;
    pack[p + 1] = 0;
    pack[p + 2] = 1;
    pack[p + 3] = streamId;
    // The PES packet fills the rest of the pack: 2048 - 14 - 6 = 2028 bytes after its length
    // field.
    size_t length = 2048 - p - 6;
    pack[p + 4] = static_cast<uint8_t>(length >> 8);
    pack[p + 5] = static_cast<uint8_t>(length);
    // 0x81 carries the '10' marker bits that readPts checks; 0x80 in the next byte flags a PTS,
    // and 5 is the length of the header data that holds it.
    pack[p + 6] = 0x81;
    pack[p + 7] = pts >= 0 ? 0x80 : 0;
    pack[p + 8] = pts >= 0 ? 5 : 0;
    size_t q = p + 9;
    if (pts >= 0) {
        // This packs the 33-bit PTS into five bytes with marker bits, the inverse of readPts: bits
        // 32..30, 29..22, 21..15, 14..7 and 6..0.
        pack[q] = static_cast<uint8_t>(0x21 | ((pts >> 29) & 0x0E));
        pack[q + 1] = static_cast<uint8_t>(pts >> 22);
        pack[q + 2] = static_cast<uint8_t>(((pts >> 14) & 0xFE) | 1);
        pack[q + 3] = static_cast<uint8_t>(pts >> 7);
        pack[q + 4] = static_cast<uint8_t>(((pts << 1) & 0xFE) | 1);
        q += 5;
    }
    // The substream id goes in the first payload byte, where dvdPacks looks for it; -1 leaves the
    // 0xFF fill in place.
    if (substream >= 0) pack[q] = static_cast<uint8_t>(substream);
    return pack;
}

TEST(SourceSamplesTest, PackSelectionFollowsStreamAndSubstreamIds) {
    struct Pack {
        uint8_t stream;
        int substream;
        long long pts;
    };
    // These are packs 0 to 9. Video takes 0 and 9, and AC-3 takes substreams 0x80 and 0x87 (packs
    // 2 and 5) but not 0x88. Subpicture takes 0x20 and 0x3F (packs 1 and 3), while 0x40, 0xA0 and
    // stream 0xC0 match no case.
    const Pack packs[] = {
        {0xE0, -1, 90000}, {0xBD, 0x20, 180000}, {0xBD, 0x80, -1},   {0xBD, 0x3F, 0x1FFFFFFFFLL},
        {0xBD, 0x40, 0},   {0xBD, 0x87, 45},     {0xBD, 0x88, 4500}, {0xBD, 0xA0, 9},
        {0xC0, -1, 9},     {0xE0, -1, -1},
    };
    std::vector<uint8_t> program;
    for (const Pack& pack : packs) {
        std::vector<uint8_t> bytes = makePack(pack.stream, pack.substream, pack.pts);
        program.insert(program.end(), bytes.begin(), bytes.end());
    }
    struct Case {
        const char* what;
        PackSelector selector;
        std::vector<int> chosen;  // indexes into packs
    };
    const Case cases[] = {
        {"video", kVideoPacks, {0, 9}},
        {"AC-3", kAc3Packs, {2, 5}},
        {"subpicture", kSubpicturePacks, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SourceSample> chosen = dvdPacks(program, c.selector);
        ASSERT_EQ(chosen.size(), c.chosen.size());
        for (size_t i = 0; i < chosen.size(); ++i) {
            const Pack& pack = packs[c.chosen[i]];
            EXPECT_EQ(chosen[i].bytes, makePack(pack.stream, pack.substream, pack.pts));
            EXPECT_EQ(chosen[i].hasTime, pack.pts >= 0);
            if (pack.pts >= 0) {
                EXPECT_EQ(chosen[i].start, ptsToReferenceTime(static_cast<uint64_t>(pack.pts)));
            }
        }
    }
    // 90000 ticks is one second at 90 kHz, which is 10,000,000 units of 100 ns.
    EXPECT_EQ(ptsToReferenceTime(90000), 10000000);
    // 0x1FFFFFFFF times 1000 is about 8.6e12 and fits easily in 64 bits, so multiplying before
    // dividing by 9 loses nothing.
    EXPECT_EQ(ptsToReferenceTime(0x1FFFFFFFFULL), 0x1FFFFFFFFLL * 1000 / 9) << "33-bit PTS without overflow";
}

TEST(ManualClockTest, AdviceFiresOnlyWhenTheTimeIsSetPastIt) {
    ManualClock* clock = ManualClock::create(1000);
    ASSERT_NE(clock, nullptr);
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 100, nullptr);
    DWORD_PTR once = 0, periodic = 0, cancelled = 0;
    // AdviseTime fires at base plus offset, here 1000 + 500 = 1500, so setting 1499 leaves the
    // event unset and one more tick sets it.
    ASSERT_EQ(clock->AdviseTime(1000, 500, reinterpret_cast<HEVENT>(event), &once), S_OK);
    // The periodic advice starts at 2000 and repeats every 100 units, releasing the semaphore once
    // for each period reached.
    ASSERT_EQ(clock->AdvisePeriodic(2000, 100, reinterpret_cast<HSEMAPHORE>(semaphore), &periodic), S_OK);
    HANDLE other = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // This one is due at 0 + 1200, before the 1499 set below, so only the Unadvise keeps it from
    // firing.
    ASSERT_EQ(clock->AdviseTime(0, 1200, reinterpret_cast<HEVENT>(other), &cancelled), S_OK);
    EXPECT_EQ(clock->Unadvise(cancelled), S_OK);

    clock->setTime(1499);
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    clock->advance(1);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(other, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "unadvised";

    clock->setTime(2250);  // periods due at 2000, 2100 and 2200
    LONG released = 0;
    while (WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0) ++released;
    EXPECT_EQ(released, 3);
    EXPECT_EQ(clock->Unadvise(periodic), S_OK);
    clock->setTime(5000);
    // After Unadvise, jumping far past later periods releases nothing more.
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    REFERENCE_TIME now = 0;
    EXPECT_EQ(clock->GetTime(&now), S_OK);
    EXPECT_EQ(now, 5000);

    CloseHandle(event);
    CloseHandle(other);
    CloseHandle(semaphore);
    EXPECT_EQ(clock->Release(), 0u);
}

}  // namespace
