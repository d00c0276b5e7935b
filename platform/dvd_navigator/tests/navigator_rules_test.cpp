// The disc's rules under Wine, on copies of the corpus disc with their
// information files changed: prohibited user operations, parental
// blocking, VOBU stills; and the reported place following the clock.
#include <dvdevcod.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "navigator_fixture.h"
#include "platform/dvd_navigator/core/user_operations.h"

using namespace dvdnav;

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

uint32_t be32(const std::vector<uint8_t>& b, size_t o) {
    return uint32_t(b[o]) << 24 | uint32_t(b[o + 1]) << 16 | uint32_t(b[o + 2]) << 8 | b[o + 3];
}
void put16(std::vector<uint8_t>& b, size_t o, uint16_t v) {
    b[o] = uint8_t(v >> 8);
    b[o + 1] = uint8_t(v);
}
void put32(std::vector<uint8_t>& b, size_t o, uint32_t v) {
    put16(b, o, uint16_t(v >> 16));
    put16(b, o + 2, uint16_t(v));
}

// Changes the first title chain (title 1's) of the title set's information.
void changeTitleChain(const std::string& folder, const std::function<void(std::vector<uint8_t>&, size_t)>& change) {
    std::string path = folder + "\\VTS_01_0.IFO";
    std::vector<uint8_t> ifo = readFile(path);
    size_t table = size_t(be32(ifo, 0xCC)) * 2048;
    change(ifo, table + be32(ifo, table + 8 + 4));
    writeFile(path, ifo);
}

HRESULT sampleLocation(IDvdInfo2* info, double& seconds) {
    DVD_PLAYBACK_LOCATION2 where{};
    HRESULT hr = info->GetCurrentLocation(&where);
    seconds = where.TimeCode.bHours * 3600.0 + where.TimeCode.bMinutes * 60.0 + where.TimeCode.bSeconds +
              where.TimeCode.bFrames / 25.0;
    return hr;
}

}  // namespace

class NavigatorRules : public NavigatorGraph {};

TEST_F(NavigatorRules, ProhibitedOperationsAreRefused) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    const uint32_t barred = kUopAudioStream | menuOperation(DVD_MENU_Root);
    std::string folder = damagedCopy("uops", [&](const std::string& f) {
        changeTitleChain(f, [&](std::vector<uint8_t>& ifo, size_t pgc) { put32(ifo, pgc + 8, barred); });
    });
    ASSERT_NO_FATAL_FAILURE(build(folder));
    ComPtr<IDvdControl> control1;
    ASSERT_EQ(navigator->QueryInterface(IID_IDvdControl, control1.outVoid()), S_OK);
    ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
    ULONG uops = 0;
    ASSERT_EQ(info->GetCurrentUOPS(&uops), S_OK);
    EXPECT_EQ(uops & barred, barred);
    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT inTitle1;
    } cases[] = {
        {"SelectAudioStream", [&] { return dvd->SelectAudioStream(1, DVD_CMD_FLAG_None, nullptr); },
         VFW_E_DVD_OPERATION_INHIBITED},
        {"AudioStreamChange", [&] { return control1->AudioStreamChange(1); }, VFW_E_DVD_OPERATION_INHIBITED},
        {"SetSubpictureState", [&] { return dvd->SetSubpictureState(TRUE, DVD_CMD_FLAG_None, nullptr); }, S_OK},
        {"ShowMenu root", [&] { return dvd->ShowMenu(DVD_MENU_Root, DVD_CMD_FLAG_None, nullptr); },
         VFW_E_DVD_OPERATION_INHIBITED},
        {"MenuCall root", [&] { return control1->MenuCall(DVD_MENU_Root); }, VFW_E_DVD_OPERATION_INHIBITED},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
        EXPECT_EQ(c.call(), c.inTitle1) << c.name << " in title 1";
        // Title 2's chain prohibits nothing.
        ASSERT_EQ(dvd->PlayTitle(2, DVD_CMD_FLAG_None, nullptr), S_OK);
        EXPECT_EQ(c.call(), S_OK) << c.name << " in title 2";
    }
    ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
    DVD_PLAYBACK_LOCATION2 where{};
    ASSERT_EQ(info->GetCurrentLocation(&where), S_OK);
    EXPECT_EQ(where.TitleNum, 1u) << "a refused menu call leaves play where it was";
    EXPECT_EQ(dvd->ShowMenu(DVD_MENU_Title, DVD_CMD_FLAG_None, nullptr), S_OK) << "the title menu is not barred";
}

TEST_F(NavigatorRules, ParentalLevelBlocksATitle) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    // Title 1 gets parental id 1, which the one country's table (appended as
    // a sector of its own) allows from level 6 up.
    std::string folder = damagedCopy("parental", [](const std::string& f) {
        std::string path = f + "\\VIDEO_TS.IFO";
        std::vector<uint8_t> ifo = readFile(path);
        size_t titles = size_t(be32(ifo, 0xC4)) * 2048;
        put16(ifo, titles + 8 + 4, 0x0001);
        size_t sector = (ifo.size() + 2047) / 2048;
        ifo.resize((sector + 1) * 2048);
        size_t t = sector * 2048;
        put16(ifo, t, 1);      // countries
        put16(ifo, t + 2, 1);  // title sets
        put32(ifo, t + 4, 16 + 8 * 2 * 2 - 1);
        put16(ifo, t + 8, 'U' << 8 | 'S');
        put16(ifo, t + 12, 16);  // the country's masks
        for (int level = 8; level >= 6; --level) put16(ifo, t + 16 + (8 - level) * 4 + 2, 0x0001);
        put32(ifo, 0xCC, uint32_t(sector));
        writeFile(path, ifo);
    });
    ASSERT_NO_FATAL_FAILURE(build(folder));
    ULONG levels = 0;
    ASSERT_EQ(info->GetTitleParentalLevels(1, &levels), S_OK);
    EXPECT_EQ(levels, ULONG(DVD_PARENTAL_LEVEL_6 | DVD_PARENTAL_LEVEL_7 | DVD_PARENTAL_LEVEL_8));
    ASSERT_EQ(info->GetTitleParentalLevels(2, &levels), S_OK);
    EXPECT_EQ(levels, 0xFF00u) << "an unrated title plays at every level";
    ASSERT_EQ(dvd->SelectParentalLevel(5), S_OK);
    ULONG level = 0;
    BYTE country[2] = {};
    ASSERT_EQ(info->GetPlayerParentalLevel(&level, country), S_OK);
    EXPECT_EQ(level, 5u);
    run();
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu));
    EXPECT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), VFW_E_DVD_OPERATION_INHIBITED);
    EXPECT_TRUE(waitForEvent(EC_DVD_ERROR, DVD_ERROR_LowParentalLevel));
    EXPECT_TRUE(waitForDomain(DVD_DOMAIN_Stop));
    EXPECT_EQ(dvd->PlayTitle(2, DVD_CMD_FLAG_None, nullptr), S_OK);
    ASSERT_EQ(dvd->SelectParentalLevel(6), S_OK);
    // Without a clock the sinks take the title as fast as it is read: a
    // pause holds the reader at its start, before it ends in the menu.
    ASSERT_EQ(dvd->Pause(TRUE), S_OK);
    EXPECT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
    EXPECT_TRUE(waitForDomain(DVD_DOMAIN_Title));
}

// Title 1's post command becomes a temporary parental level change to 4.
// With the application asking to be told, the event comes and play holds at
// the title's end until the answer: accepted, the level is 4; refused, it
// stays. Without, the level is taken at once and no event comes.
TEST_F(NavigatorRules, ATemporaryParentalLevelWaitsForTheApplicationsAnswer) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    std::string folder = damagedCopy("tmppml", [](const std::string& f) {
        changeTitleChain(f, [](std::vector<uint8_t>& ifo, size_t pgc) {
            const size_t table = pgc + (size_t(ifo[pgc + 0xE4]) << 8 | ifo[pgc + 0xE5]);
            const size_t pre = size_t(ifo[table]) << 8 | ifo[table + 1];
            const uint8_t setTmpPml[8] = {0x00, 0x03, 0, 0, 0, 0, 0x04, 0x00};
            std::copy(setTmpPml, setTmpPml + 8, ifo.begin() + std::ptrdiff_t(table + 8 + pre * 8));
        });
    });
    struct Case {
        const char* what;
        bool notify;
        WINBOOL answer;
        ULONG level;
    } cases[] = {
        {"accepted", true, TRUE, 4},
        {"refused", true, FALSE, 0xFFFFFFFF},
        {"the application not told", false, FALSE, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        ASSERT_NO_FATAL_FAILURE(build(folder));
        ASSERT_EQ(dvd->SetOption(DVD_NotifyParentalLevelChange, c.notify), S_OK);
        ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
        run();
        ULONG level = 0;
        if (c.notify) {
            ASSERT_TRUE(waitForEvent(EC_DVD_PARENTAL_LEVEL_CHANGE, 4)) << "the level asked for";
            // Without a clock the sinks take the title as fast as it is read:
            // unheld, the stop domain would follow at once.
            EXPECT_FALSE(waitForDomain(DVD_DOMAIN_Stop, 3000)) << "play holds for the answer";
            ASSERT_EQ(info->GetPlayerParentalLevel(&level, nullptr), S_OK);
            EXPECT_EQ(level, 0xFFFFFFFFu) << "not taken before the answer";
            EXPECT_EQ(dvd->AcceptParentalLevelChange(c.answer), S_OK);
            EXPECT_EQ(dvd->AcceptParentalLevelChange(c.answer), VFW_E_DVD_INVALIDDOMAIN) << "answered once";
        }
        EXPECT_TRUE(waitForDomain(DVD_DOMAIN_Stop)) << "the title's end goes on to the stop domain";
        ASSERT_EQ(info->GetPlayerParentalLevel(&level, nullptr), S_OK);
        EXPECT_EQ(level, c.level);
        if (!c.notify) {
            EXPECT_FALSE(sawEvent(EC_DVD_PARENTAL_LEVEL_CHANGE, 4));
        }
        TearDown();
        SetUp();
    }
}

TEST_F(NavigatorRules, VobuStillsHoldUntilReleased) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    // Title 1's first cell in VOBU still mode.
    std::string folder = damagedCopy("vobustill", [](const std::string& f) {
        changeTitleChain(f, [](std::vector<uint8_t>& ifo, size_t pgc) {
            size_t cells = pgc + (size_t(ifo[pgc + 0xE8]) << 8 | ifo[pgc + 0xE9]);
            ifo[cells + 1] |= 0x40;
        });
    });
    ASSERT_NO_FATAL_FAILURE(build(folder));
    ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
    run();
    auto stills = [&] {
        int n = 0;
        for (const auto& e : seen) n += e.code == EC_DVD_STILL_ON && e.p1 == TRUE && e.p2 == -1;
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return stills() >= 1; }));
    waitFor([] { return false; }, 300);
    size_t held = videoSink->sampleCount();
    waitFor([] { return false; }, 500);
    EXPECT_EQ(videoSink->sampleCount(), held) << "nothing more while the first VOBU holds";
    size_t all = titlePacks(1, PackKind::Video).size();
    EXPECT_GT(held, 0u);
    EXPECT_LT(held, all / 4);
    DVD_PLAYBACK_LOCATION2 where{};
    ASSERT_EQ(info->GetCurrentLocation(&where), S_OK);
    EXPECT_EQ(where.ChapterNum, 1u);

    ASSERT_EQ(dvd->StillOff(), S_OK);
    EXPECT_TRUE(waitForEvent(EC_DVD_STILL_OFF, 0));
    ASSERT_TRUE(waitFor([&] { return stills() >= 2; })) << "the next VOBU holds too";
    EXPECT_TRUE(waitFor([&] { return videoSink->sampleCount() > held; }));
    // Releasing each VOBU of the cell in turn plays on into chapter 2, which
    // has no stills, and to the title's end in the menu (whose own still a
    // late release would end).
    for (int k = 3; k < 20 && !sawEvent(EC_DVD_CHAPTER_START, 2); ++k) {
        ASSERT_EQ(dvd->StillOff(), S_OK);
        waitFor([&] { return stills() >= k || sawEvent(EC_DVD_CHAPTER_START, 2); });
    }
    int atChapter2 = stills();
    EXPECT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 60000));
    EXPECT_EQ(stills(), atChapter2);
}

// Through the decoders into Wine's renderers: the reported time is the
// time on the graph's clock, not the reader's, which runs up to a second
// ahead.
TEST_F(NavigatorRules, LocationFollowsTheClock) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    ASSERT_NO_FATAL_FAILURE(buildWithDecoders(mediaPath("dvd/basic/VIDEO_TS"), true));
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, seeking.outVoid()), S_OK);
    ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
    run();
    OAFilterState state = 0;
    ASSERT_TRUE(waitFor([&] { return control->GetState(0, &state) == S_OK; }, 60000)) << "the graph never ran";
    // Sampled on a thread of its own: this thread dispatches the renderer's
    // window messages, some of which keep it for most of a second under Wine.
    int samples = 0;
    double worstAhead = -1e9, worstBehind = -1e9;
    std::atomic<bool> sampled{false};
    std::thread sampler([&] {
        const DWORD begin = GetTickCount();
        while (GetTickCount() - begin < 60000) {
            // The place read between two readings of the clock: a loaded
            // machine may stop this thread between any two calls, and only
            // the clock's bracket says what the place was measured against.
            LONGLONG before = 0, after = 0;
            double location = 0;
            if (SUCCEEDED(seeking->GetCurrentPosition(&before)) && SUCCEEDED(sampleLocation(info.get(), location)) &&
                SUCCEEDED(seeking->GetCurrentPosition(&after))) {
                double early = double(before) / 1e7, late = double(after) / 1e7;
                if (early > 5.0) break;
                if (early > 0.3) {
                    ++samples;
                    worstAhead = std::max(worstAhead, location - late);
                    worstBehind = std::max(worstBehind, early - location);
                }
            }
            Sleep(50);
        }
        sampled = true;
    });
    waitFor([&] { return sampled.load(); }, 70000);
    sampler.join();
    ASSERT_GT(samples, 20) << "the clock did not pass 5 s within 60 s of playing";
    EXPECT_LE(worstAhead, 0.5) << "ahead of the clock";
    EXPECT_LE(worstBehind, 1.0) << "behind the clock";
}

// Forward scan: the first reference picture of every other VOBU at four
// times the speed, untimed, without sound; back to normal speed, everything.
TEST_F(NavigatorRules, ForwardScanShowsFirstReferencePictures) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    // What the scan should deliver, from the disc: per cell, every second
    // VOBU from its first, the video packs up to its first reference's end.
    std::vector<std::vector<uint8_t>> want;
    {
        Disc disc;
        ASSERT_EQ(disc.open(mediaPath("dvd/basic/VIDEO_TS")), DiscError::None);
        const VtsInfo& vts = disc.titleSets[0];
        VobSet vobs;
        ASSERT_TRUE(vobs.open(disc.folder, 1, false));
        uint8_t pack[kPackBytes];
        for (const CellPlayback& c : vts.pgcs[vts.ptts[0][0].pgcn - 1].pgc.cells) {
            int index = 0;
            for (uint32_t s = c.firstSector; s <= c.lastSector;) {
                NavPack nav;
                ASSERT_TRUE(vobs.read(s, pack) && parseNavPack(pack, nav));
                if (index++ % 2 == 0)
                    for (uint32_t p = s + 1; p <= s + nav.firstRefEnd; ++p) {
                        ASSERT_TRUE(vobs.read(p, pack));
                        if (classifyPack(pack).kind == PackKind::Video) want.emplace_back(pack, pack + kPackBytes);
                    }
                s += nav.vobuEnd + 1;
            }
        }
    }
    ASSERT_NO_FATAL_FAILURE(build(mediaPath("dvd/basic/VIDEO_TS")));
    ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
    ASSERT_EQ(dvd->PlayForwards(4.0, DVD_CMD_FLAG_None, nullptr), S_OK);
    DWORD start = GetTickCount();
    run();
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 60000));
    DWORD took = GetTickCount() - start;
    EXPECT_GT(took, 800u) << "six seconds at four times the speed";
    EXPECT_LT(took, 4000u);
    // Without a clock the reader is at the menu before the pins' threads have
    // passed on all it queued: what the sinks get is waited for.
    ASSERT_TRUE(waitFor([&] { return videoSink->sampleCount() >= want.size(); }, 60000))
        << "the scan's " << want.size() << " video packs never all came";
    auto got = videoSink->samples();
    ASSERT_GE(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(got[i].bytes == want[i]) << "video pack " << i;
        EXPECT_FALSE(got[i].hasStart) << "video pack " << i;
    }
    // The menu after the title plays at normal speed.
    for (size_t i = want.size(); i < got.size(); ++i) EXPECT_TRUE(got[i].hasStart || i > want.size()) << i;
    auto titleSound = titlePacks(1, PackKind::Audio);
    for (const auto& a : audioSink->samples())
        EXPECT_TRUE(std::find(titleSound.begin(), titleSound.end(), a.bytes) == titleSound.end()) << "no sound";

    // Back to normal speed mid-title: sound again, and whole VOBUs. The
    // scan reaches the title's end some 1.5 s after its first picture (by
    // the wall clock), and a return to normal speed in the menu changes
    // nothing: the return follows that first picture at once, and the
    // looks for it copy no packs.
    seen.clear();
    videoSink->clear();
    audioSink->clear();
    ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
    ASSERT_EQ(dvd->PlayForwards(4.0, DVD_CMD_FLAG_None, nullptr), S_OK);
    ASSERT_TRUE(waitFor([&] {
        size_t after = 0;
        bool flushed = false;
        for (const CaptureEvent& e : videoSink->events()) {
            if (e.kind == CaptureEvent::Kind::BeginFlush) {
                flushed = true;
                after = 0;
            } else if (e.kind == CaptureEvent::Kind::Sample && flushed) {
                ++after;
            }
        }
        return after > 0;
    })) << "the scan's first picture never came";
    ASSERT_EQ(dvd->PlayForwards(1.0, DVD_CMD_FLAG_Block, nullptr), S_OK);
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 60000));
    // Normal play from here starts with a flush of every pin. Without a clock
    // the reader queues the rest of the title at once and is at the menu
    // before the sinks have it all, and the sinks may take some of it before
    // this thread looks: what came after that flush is judged, waited for.
    auto titleVideo = titlePacks(1, PackKind::Video);
    size_t timed = 0;
    bool titleSoundCame = false;
    auto judge = [&] {
        auto sound = samplesAfterLastFlush(audioSink.get());
        titleSoundCame = std::any_of(sound.begin(), sound.end(), [&](const CapturedSample& a) {
            return std::find(titleSound.begin(), titleSound.end(), a.bytes) != titleSound.end();
        });
        // The title's own pictures with their times (the menu's follow them).
        auto pictures = samplesAfterLastFlush(videoSink.get());
        timed = std::count_if(pictures.begin(), pictures.end(), [&](const CapturedSample& v) {
            return v.hasStart && std::find(titleVideo.begin(), titleVideo.end(), v.bytes) != titleVideo.end();
        });
        return titleSoundCame && timed > 2;
    };
    waitFor(judge, 60000);
    EXPECT_TRUE(titleSoundCame) << "the title's sound after the return to normal speed (waited 60 s)";
    EXPECT_GT(timed, 2u) << "pictures with their times after the return to normal speed (waited 60 s)";
}

// A navigation pack whose VOBU end address is the largest there is, in title
// 1's second VOBU (the reader's sector arithmetic wrapped back to the pack
// itself): time play past it and a scan over it play on to the title's end,
// and Stop ends the reader.
TEST_F(NavigatorRules, AVobuEndAddressPastEverySectorHoldsNeitherPlayNorStop) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    std::string folder = damagedCopy("vobuend", [](const std::string& f) {
        const std::string path = f + "\\VTS_01_1.VOB";
        std::vector<uint8_t> vob = readFile(path);
        const size_t vobuEnd = 0x400 + 7 + 8;  // in the DSI packet
        ASSERT_GT(vob.size(), size_t(kPackBytes));
        ASSERT_EQ(be32(vob, 0x400), 0x000001BFu) << "title 1 starts with a navigation pack";
        const size_t second = (size_t(be32(vob, vobuEnd)) + 1) * kPackBytes;
        ASSERT_LT(second + kPackBytes, vob.size());
        ASSERT_EQ(be32(vob, second + 0x400), 0x000001BFu) << "the second VOBU's navigation pack";
        put32(vob, second + vobuEnd, 0xFFFFFFFFu);
        writeFile(path, vob);
    });
    ASSERT_NO_FATAL_FAILURE(build(folder));
    run();
    // The sinks take what comes at once: a title and its time in one command.
    auto timePlay = [&] {
        DVD_HMSF_TIMECODE at{0, 0, 1, 12};  // in cell 1 (to 1.84 s), past its second VOBU
        return dvd->PlayAtTimeInTitle(1, &at, DVD_CMD_FLAG_None, nullptr);
    };
    ASSERT_EQ(timePlay(), S_OK);
    EXPECT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 30000)) << "time play went on to the title's end";

    // Stop while the reader skips to the time.
    ASSERT_EQ(timePlay(), S_OK);
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        control->Stop();
        stopped = true;
    });
    const bool ended = waitFor([&] { return stopped.load(); }, 30000);
    if (!ended) {
        stopper.detach();
        FAIL() << "Stop did not return within 30 s: the reader never ended";
    }
    stopper.join();

    // The scan set up with the graph stopped, as above.
    ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
    ASSERT_EQ(dvd->PlayForwards(8.0, DVD_CMD_FLAG_None, nullptr), S_OK);
    seen.clear();
    run();
    EXPECT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 30000)) << "the scan went on to the title's end";
}
