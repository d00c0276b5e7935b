// The navigator in a real Wine graph: title packs in order, streams chosen
// by the registers, the subpicture palette before its packs, menu buttons,
// chapter and time play.
#include <dvdevcod.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "navigator_fixture.h"
#include "platform/dvd_navigator/core/subpicture_properties.h"

using namespace dvdnav;

namespace {
std::string basic() { return mediaPath("dvd/basic/VIDEO_TS"); }

bool samePacks(const std::vector<CapturedSample>& got, const std::vector<std::vector<uint8_t>>& want, size_t count) {
    if (got.size() < count || want.size() < count) return false;
    for (size_t i = 0; i < count; ++i)
        if (got[i].bytes != want[i]) return false;
    return true;
}
}  // namespace

class NavigatorPlayback : public NavigatorGraph {};

TEST_F(NavigatorPlayback, TitleDeliversEveryVideoPackInOrderAndTheChosenAudio) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    struct Case {
        ULONG audioStream;
        int substream;
    } cases[] = {{0, 0x80}, {1, 0x81}};
    auto video = titlePacks(1, PackKind::Video);
    ASSERT_GT(video.size(), 100u);
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(build(basic()));
        ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
        ASSERT_EQ(dvd->SelectAudioStream(c.audioStream, DVD_CMD_FLAG_None, nullptr), S_OK);
        run();
        // The title's post command calls the manager's menu: by then every pack
        // of the title has been handed over.
        ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 60000));
        auto audio = titlePacks(1, PackKind::Audio, c.substream);
        waitFor([&] { return videoSink->sampleCount() >= video.size() && audioSink->sampleCount() >= audio.size(); });
        auto gotVideo = videoSink->samples();
        auto gotAudio = audioSink->samples();
        EXPECT_TRUE(samePacks(gotVideo, video, video.size()))
            << "video packs " << gotVideo.size() << " of " << video.size();
        EXPECT_TRUE(samePacks(gotAudio, audio, audio.size()))
            << "audio packs " << gotAudio.size() << " of " << audio.size();
        // Times rise from 0 across the title's three cells.
        REFERENCE_TIME last = -1;
        int timed = 0;
        for (size_t i = 0; i < video.size() && i < gotVideo.size(); ++i)
            if (gotVideo[i].hasStart) {
                ++timed;
                EXPECT_GE(gotVideo[i].start, 0);
                last = std::max(last, gotVideo[i].start);
            }
        EXPECT_GT(timed, 50);
        EXPECT_NEAR(double(last) / 1e7, 6.0, 0.5) << "the last picture of a six-second title";
        EXPECT_TRUE(sawEvent(EC_DVD_DOMAIN_CHANGE, DVD_DOMAIN_Title));
        EXPECT_TRUE(sawEvent(EC_DVD_TITLE_CHANGE, 1));
        EXPECT_TRUE(sawEvent(EC_DVD_CHAPTER_START, 3));
        bool fourSeconds = false;
        for (const auto& e : seen) fourSeconds |= e.code == EC_DVD_CURRENT_HMSF_TIME && (e.p1 >> 16 & 0xFF) == 4;
        EXPECT_TRUE(fourSeconds) << "a time event for 0:00:04";
        TearDown();
        SetUp();
    }
}

// The selected stream's units go to the decoder whether or not subtitles
// are shown (forced ones show regardless); the composite switch says which.
TEST_F(NavigatorPlayback, SubpicturePaletteComesBeforeItsPacks) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    struct Case {
        const char* what;
        WINBOOL shown;
        uint8_t composite;
    } cases[] = {{"subtitles shown", TRUE, 1}, {"subtitles hidden", FALSE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(build(basic()));
        ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
        ASSERT_EQ(dvd->SetSubpictureState(c.shown, DVD_CMD_FLAG_None, nullptr), S_OK);
        ULONG count = 0, current = 9;
        WINBOOL disabled = TRUE;
        ASSERT_EQ(info->GetCurrentSubpicture(&count, &current, &disabled), S_OK);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(current, 0u);
        EXPECT_EQ(disabled, !c.shown);
        LCID language = 0;
        ASSERT_EQ(info->GetSubpictureLanguage(0, &language), S_OK);
        EXPECT_EQ(language, 0x0409u);
        run();
        ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 60000));
        auto packs = titlePacks(1, PackKind::Subpicture, 0x20);
        waitFor([&] {
            size_t n = 0;
            for (const auto& r : subpictureSink->records()) n += r.kind == PropertyRecord::Pack;
            return n >= packs.size();
        });
        auto records = subpictureSink->records();
        ASSERT_FALSE(packs.empty());
        Disc disc;
        ASSERT_EQ(disc.open(basic()), DiscError::None);
        uint8_t palette[64];
        paletteProperty(disc.titleSets[0].pgcs[0].pgc, palette);
        size_t firstPalette = records.size(), firstPack = records.size(), packCount = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            const auto& r = records[i];
            if (r.kind == PropertyRecord::Set && r.id == AM_PROPERTY_DVDSUBPIC_PALETTE &&
                firstPalette == records.size() && r.bytes.size() == 64 && std::memcmp(r.bytes.data(), palette, 64) == 0)
                firstPalette = i;
            if (r.kind == PropertyRecord::Pack) {
                if (firstPack == records.size()) firstPack = i;
                if (packCount < packs.size() && r.bytes == packs[packCount]) ++packCount;
            }
        }
        ASSERT_LT(firstPalette, records.size()) << "the title's palette was set";
        EXPECT_LT(firstPalette, firstPack) << "before the first subpicture pack";
        EXPECT_EQ(packCount, packs.size()) << "every pack of the subtitle stream, in order";
        bool composite = false;
        for (const auto& r : records)
            composite |= r.kind == PropertyRecord::Set && r.id == AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON &&
                         r.bytes.size() == 4 && r.bytes[0] == c.composite;
        EXPECT_TRUE(composite);
        TearDown();
        SetUp();
    }
}

// Title 1 and the manager's menu it calls at its end carry different
// palettes, and the menu follows without a flush: the reader reaches the
// menu about a second before its pictures show, and the title's last
// subtitles must keep the title's colours until then.
TEST_F(NavigatorPlayback, ANewChainsPaletteTakesEffectWithItsFirstPicture) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    Disc disc;
    ASSERT_EQ(disc.open(basic()), DiscError::None);
    ASSERT_FALSE(disc.vmg.menus.empty());
    ASSERT_FALSE(disc.vmg.menus[0].pgcs.empty());
    uint8_t titlePalette[64], menuPalette[64];
    paletteProperty(disc.titleSets[0].pgcs[0].pgc, titlePalette);
    paletteProperty(disc.vmg.menus[0].pgcs[0].pgc, menuPalette);
    ASSERT_NE(std::memcmp(titlePalette, menuPalette, 64), 0) << "the disc's two chains share a palette";
    auto isPalette = [](const PropertyRecord& r, const uint8_t* palette) {
        return r.kind == PropertyRecord::Set && r.id == AM_PROPERTY_DVDSUBPIC_PALETTE && r.bytes.size() == 64 &&
               std::memcmp(r.bytes.data(), palette, 64) == 0;
    };
    const auto titleVideo = titlePacks(1, PackKind::Video);
    ASSERT_FALSE(titleVideo.empty());

    ASSERT_NO_FATAL_FAILURE(build(basic()));
    // A clock, so that the reader keeps its pace and the sink sees when.
    ComPtr<IReferenceClock> clock;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock, clock.outVoid()),
              S_OK);
    ComPtr<IMediaFilter> media;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, media.outVoid()), S_OK);
    ASSERT_EQ(media->SetSyncSource(clock.get()), S_OK);
    ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
    run();
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 60000));
    // The menu's first timed video pack follows the title's last pack.
    auto menuStart = [&](REFERENCE_TIME& start) {
        const auto video = videoSink->samples();
        if (video.size() <= titleVideo.size() || video[titleVideo.size() - 1].bytes != titleVideo.back()) return false;
        for (size_t i = titleVideo.size(); i < video.size(); ++i)
            if (video[i].hasStart) {
                start = video[i].start;
                return true;
            }
        return false;
    };
    REFERENCE_TIME firstMenuPicture = 0;
    std::vector<PropertyRecord> records;
    size_t menuAt = 0;
    auto menuPaletteArrived = [&] {
        records = subpictureSink->records();
        for (menuAt = 0; menuAt < records.size(); ++menuAt)
            if (isPalette(records[menuAt], menuPalette)) return true;
        return false;
    };
    ASSERT_TRUE(waitFor([&] { return menuStart(firstMenuPicture) && menuPaletteArrived(); }, 60000))
        << "waited for the menu's first timed picture and its palette";
    size_t titleAt = records.size();
    for (size_t i = 0; i < records.size() && titleAt == records.size(); ++i)
        if (isPalette(records[i], titlePalette)) titleAt = i;
    ASSERT_LT(titleAt, menuAt) << "the title's palette, then the menu's";
    ASSERT_GE(records[menuAt].at, 0) << "the menu's palette came while the graph ran";
    // One frame's slack: the chain's first picture may start a frame into
    // its first VOBU.
    EXPECT_GE(records[menuAt].at, firstMenuPicture - 400000)
        << "the menu's palette came " << double(firstMenuPicture - records[menuAt].at) / 1e4
        << " ms before the menu's first picture";
}

TEST_F(NavigatorPlayback, MenuButtonsByDirectionAndPosition) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    ASSERT_NO_FATAL_FAILURE(build(basic()));
    run();
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu));
    ULONG count = 0, current = 0;
    ASSERT_TRUE(waitFor([&] { return info->GetCurrentButton(&count, &current) == S_OK && count == 2; }));
    EXPECT_EQ(current, 1u);
    EXPECT_TRUE(waitForEvent(EC_DVD_STILL_ON, FALSE)) << "a still with buttons";
    subpictureSink->clear();
    ASSERT_EQ(dvd->SelectRelativeButton(DVD_Relative_Lower), S_OK);
    ASSERT_EQ(info->GetCurrentButton(&count, &current), S_OK);
    EXPECT_EQ(current, 2u);
    // The highlight of button 2 went to the decoder.
    bool highlight = false;
    for (const auto& r : subpictureSink->records())
        if (r.kind == PropertyRecord::Set && r.id == AM_PROPERTY_DVDSUBPIC_HLI && r.bytes.size() == 24)
            highlight |= (r.bytes[14] | r.bytes[15] << 8) >= 298 && (r.bytes[14] | r.bytes[15] << 8) <= 302;
    EXPECT_TRUE(highlight);
    // Without a clock the sinks take a title as fast as it is read, and it
    // ends (in the stop domain, or back in the menu) within milliseconds: a
    // pause holds the reader at the title's start while its place is read.
    ASSERT_EQ(dvd->Pause(TRUE), S_OK);
    ASSERT_EQ(dvd->ActivateButton(), S_OK);
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_Title));
    DVD_PLAYBACK_LOCATION2 where{};
    ASSERT_EQ(info->GetCurrentLocation(&where), S_OK);
    EXPECT_EQ(where.TitleNum, 2u) << "button 2: g1 = 2; jump title 2";
    EXPECT_TRUE(waitForEvent(EC_DVD_TITLE_CHANGE, 2));
    ASSERT_EQ(dvd->Pause(FALSE), S_OK);

    // The title menu again; button 1 by position.
    ASSERT_EQ(dvd->ShowMenu(DVD_MENU_Title, DVD_CMD_FLAG_Block, nullptr), S_OK);
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu));
    ASSERT_TRUE(waitFor([&] { return info->GetCurrentButton(&count, &current) == S_OK && count == 2; }));
    ULONG at = 0;
    ASSERT_EQ(info->GetButtonAtPosition(POINT{150, 140}, &at), S_OK);
    EXPECT_EQ(at, 1u);
    EXPECT_EQ(info->GetButtonAtPosition(POINT{600, 20}, &at), VFW_E_DVD_NO_BUTTON);
    ASSERT_EQ(dvd->SelectAtPosition(POINT{150, 140}), S_OK);
    ASSERT_EQ(info->GetCurrentButton(&count, &current), S_OK);
    EXPECT_EQ(current, 1u);
    ASSERT_EQ(dvd->Pause(TRUE), S_OK);
    ASSERT_EQ(dvd->ActivateAtPosition(POINT{150, 140}), S_OK);
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_Title));
    ASSERT_EQ(info->GetCurrentLocation(&where), S_OK);
    EXPECT_EQ(where.TitleNum, 1u);
}

TEST_F(NavigatorPlayback, ChapterPlayStartsAtItsCell) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    Disc disc;
    ASSERT_EQ(disc.open(basic()), DiscError::None);
    const Pgc& pgc = disc.titleSets[0].pgcs[0].pgc;
    VobSet vobs;
    ASSERT_TRUE(vobs.open(disc.folder, 1, false));
    // The first video pack of a cell.
    auto firstVideo = [&](int cell) {
        uint8_t pack[kPackBytes];
        for (uint32_t s = pgc.cells[cell - 1].firstSector; vobs.read(s, pack); ++s)
            if (classifyPack(pack).kind == PackKind::Video) return std::vector<uint8_t>(pack, pack + kPackBytes);
        return std::vector<uint8_t>();
    };
    struct Case {
        ULONG chapter;
        int cell;
    } chapters[] = {{3, 3}, {2, 2}, {1, 1}};
    for (const auto& c : chapters) {
        ASSERT_NO_FATAL_FAILURE(build(basic()));
        ASSERT_EQ(dvd->PlayChapterInTitle(1, c.chapter, DVD_CMD_FLAG_Block, nullptr), S_OK);
        DVD_PLAYBACK_LOCATION2 where{};
        ASSERT_EQ(info->GetCurrentLocation(&where), S_OK);
        EXPECT_EQ(where.ChapterNum, c.chapter);
        run();
        ASSERT_TRUE(waitFor([&] { return videoSink->sampleCount() > 0; }));
        EXPECT_EQ(videoSink->samples().front().bytes, firstVideo(c.cell)) << "chapter " << c.chapter;
        EXPECT_TRUE(waitForEvent(EC_DVD_CHAPTER_START, c.chapter));
        ULONG chapterCount = 0;
        ASSERT_EQ(info->GetNumberOfChapters(1, &chapterCount), S_OK);
        EXPECT_EQ(chapterCount, 3u);
        EXPECT_EQ(info->GetNumberOfChapters(3, &chapterCount), E_INVALIDARG);
        EXPECT_EQ(dvd->PlayChapterInTitle(1, 4, DVD_CMD_FLAG_Block, nullptr), VFW_E_DVD_INVALIDDOMAIN);
        TearDown();
        SetUp();
    }
}

// Through the decoders into Wine's renderers, which play in real time.
TEST_F(NavigatorPlayback, RealTimePlaybackAndTimePlay) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    ASSERT_NO_FATAL_FAILURE(buildWithDecoders(basic(), true));
    ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
    DWORD start = GetTickCount();
    run();
    // The renderers hold the pace: the six-second title ends in the
    // manager's menu after about its own length, and the reported place
    // follows the screen.
    ASSERT_TRUE(waitForEvent(EC_DVD_CHAPTER_START, 2, 60000));
    DVD_PLAYBACK_LOCATION2 where{};
    ASSERT_EQ(info->GetCurrentLocation(&where), S_OK);
    EXPECT_GE(GetTickCount() - start, 800u) << "chapter 2 starts at 1.84 s";
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 60000));
    EXPECT_GE(GetTickCount() - start, 4000u);
    EXPECT_TRUE(waitFor([&] {
        ULONG count = 0, current = 0;
        return info->GetCurrentButton(&count, &current) == S_OK && count == 2;
    }));

    // Time play from the menu: 3.5 s lies in the second cell (1.84 s to 3.76 s).
    ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_Block, nullptr), S_OK);
    DVD_HMSF_TIMECODE at{0, 0, 3, 12};
    ASSERT_EQ(dvd->PlayAtTime(&at, DVD_CMD_FLAG_Block, nullptr), S_OK);
    ASSERT_EQ(info->GetCurrentLocation(&where), S_OK);
    EXPECT_EQ(where.ChapterNum, 2u);
    ASSERT_TRUE(waitFor([&] { return info->GetCurrentLocation(&where) == S_OK && where.TimeCode.bSeconds >= 3; }));
    EXPECT_LE(where.TimeCode.bSeconds, 4);
    DVD_HMSF_TIMECODE total{};
    ULONG flags = 0;
    ASSERT_EQ(info->GetTotalTitleTime(&total, &flags), S_OK);
    EXPECT_EQ(total.bSeconds, 6);
    EXPECT_EQ(flags, ULONG(DVD_TC_FLAG_25fps));
    EXPECT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 60000)) << "plays on to the title's end";
}

// A jump to title 2 after something else has played in the running graph
// must play it: its place advances within a few seconds. Intermittent when
// broken, so each road is taken more than once.
TEST_F(NavigatorPlayback, TitleTwoPlaysAfterTheMenuOrTitleOneHasPlayed) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    ASSERT_NO_FATAL_FAILURE(buildWithDecoders(basic(), true));
    run();
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 60000));
    // What a wait that ran out found: the navigator's place and the graph's state.
    auto placeAndState = [&] {
        DVD_PLAYBACK_LOCATION2 where{};
        DVD_DOMAIN domain{};
        OAFilterState state = -1;
        const HRESULT located = info->GetCurrentLocation(&where);
        info->GetCurrentDomain(&domain);
        const HRESULT settled = control->GetState(0, &state);
        char text[160];
        std::snprintf(text, sizeof text, "domain %d, title %lu at %u:%02u.%02u (0x%lx), graph state %ld (0x%lx)",
                      int(domain), where.TitleNum, where.TimeCode.bMinutes, where.TimeCode.bSeconds,
                      where.TimeCode.bFrames, static_cast<unsigned long>(located), long(state), static_cast<unsigned long>(settled));
        return std::string(text);
    };
    auto advancesInTitleTwo = [&] {
        DVD_PLAYBACK_LOCATION2 where{};
        return info->GetCurrentLocation(&where) == S_OK && where.TitleNum == 2 &&
               (where.TimeCode.bSeconds >= 1 || where.TimeCode.bFrames >= 10);
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr), S_OK);
        ASSERT_TRUE(waitFor([&] {
            DVD_PLAYBACK_LOCATION2 where{};
            return info->GetCurrentLocation(&where) == S_OK && where.TitleNum == 1 && where.TimeCode.bSeconds >= 1;
        })) << "title 1 never passed its first second: " << placeAndState();
        if (round % 2 == 0) {
            ASSERT_EQ(dvd->PlayTitle(2, DVD_CMD_FLAG_None, nullptr), S_OK);
        } else {
            // The manager menu's second button plays title 2.
            ASSERT_EQ(dvd->ShowMenu(DVD_MENU_Title, DVD_CMD_FLAG_None, nullptr), S_OK);
            ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu, 60000));
            // Its buttons come with its first navigation pack on screen.
            ASSERT_TRUE(waitFor([&] {
                ULONG count = 0, current = 0;
                return info->GetCurrentButton(&count, &current) == S_OK && count == 2;
            })) << "the manager menu's two buttons never came";
            ASSERT_EQ(dvd->SelectAndActivateButton(2), S_OK);
        }
        EXPECT_TRUE(waitFor(advancesInTitleTwo, 60000)) << "title 2 stays at its start: " << placeAndState();
        // It ends in the stop domain after its two seconds.
        EXPECT_TRUE(waitForDomain(DVD_DOMAIN_Stop, 60000));
    }
}
