// Registration over Wine's navigator, bookmarks through compound files, the
// first-version interfaces, decoding through the own decoders, and damaged
// folders.
#include <dvdevcod.h>

#include <cstdlib>

#include "navigator_fixture.h"
#include "platform/dvd_navigator/navigator_identity.h"

using namespace dvdnav;

namespace {

std::string basic() { return mediaPath("dvd/basic/VIDEO_TS"); }

// Path of the built filter module. QUINTARO_BUILD names the build tree; without it the path is
// relative to the working directory.
std::wstring libraryPath() {
    const char* build = std::getenv("QUINTARO_BUILD");
    return widen(std::string(build ? build : ".") + "/platform/dvd_navigator/DvdNavigator.ax");
}

// Loads the module afresh, calls one parameterless export, then unloads it. A module that fails to
// load gives E_FAIL and a missing export gives E_NOTIMPL, so a failed assertion tells the two
// apart.
HRESULT callExport(const char* name) {
    HMODULE module = LoadLibraryW(libraryPath().c_str());
    if (!module) return E_FAIL;
    auto f = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    HRESULT hr = f ? f() : E_NOTIMPL;
    FreeLibrary(module);
    return hr;
}

// "r+b" overwrites one byte in place and keeps the rest of the file. A file that cannot be opened
// is silently left as it was.
void patchByte(const std::string& path, long offset, uint8_t value) {
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return;
    std::fseek(f, offset, SEEK_SET);
    std::fputc(value, f);
    std::fclose(f);
}

}  // namespace

class NavigatorState : public NavigatorGraph {};

// DllRegisterServer must run first, because both CoCreateInstance calls below resolve only through
// the registration it writes. The state class must be creatable on its own, since
// OleLoadFromStream in the bookmark test creates the object from the class id stored in the
// stream.
TEST_F(NavigatorState, RegisteredOverWinesNavigator) {
    ASSERT_EQ(callExport("DllRegisterServer"), S_OK);
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(
        CoCreateInstance(CLSID_DvdNavigatorStandIn, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.outVoid()),
        S_OK);
    for (const wchar_t* name : {L"Video", L"AC3", L"SubPicture"}) {
        ComPtr<IPin> pin;
        // The pin name is wide, and the iterator-pair constructor narrows it one char at a time so
        // gtest can print it.
        EXPECT_EQ(filter->FindPin(name, pin.out()), S_OK) << "pin " << std::string(name, name + wcslen(name));
    }
    ComPtr<IDvdControl2> control2;
    ComPtr<IDvdControl> control1;
    EXPECT_EQ(filter->QueryInterface(IID_IDvdControl2, control2.outVoid()), S_OK);
    EXPECT_EQ(filter->QueryInterface(IID_IDvdControl, control1.outVoid()), S_OK);
    ComPtr<IPersistStream> state;
    EXPECT_EQ(
        CoCreateInstance(CLSID_DvdNavigatorState, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistStream, state.outVoid()),
        S_OK);
}

// Saves a bookmark two seconds into chapter 2 of title 1 and writes it into a compound file. It
// then rebuilds the graph and loads the bookmark, which must resume at the same title, chapter and
// time.
TEST_F(NavigatorState, BookmarkRoundTripResumesInAFreshGraph) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    ASSERT_EQ(callExport("DllRegisterServer"), S_OK);
    ASSERT_NO_FATAL_FAILURE(buildWithDecoders(basic(), true));
    ASSERT_EQ(dvd->PlayChapterInTitle(1, 2, DVD_CMD_FLAG_None, nullptr), S_OK);
    run();
    DVD_PLAYBACK_LOCATION2 saved{};
    ASSERT_TRUE(waitFor([&] { return info->GetCurrentLocation(&saved) == S_OK && saved.TimeCode.bSeconds >= 2; }));
    ComPtr<IDvdState> state;
    ASSERT_EQ(info->GetState(state.out()), S_OK);
    // Read again after GetState, so saved describes the moment the state was taken rather than the
    // moment the wait ended.
    ASSERT_EQ(info->GetCurrentLocation(&saved), S_OK);
    ULONGLONG id = 0, discId = 0;
    ASSERT_EQ(state->GetDiscID(&id), S_OK);
    // A null path asks for the id of the disc now loaded, which the bookmark's own id must equal.
    ASSERT_EQ(info->GetDiscID(nullptr, &discId), S_OK);
    EXPECT_EQ(id, discId);

    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::wstring file = widen(std::string(temp) + "quintaro_bookmark.dat");
    // A copy left by an earlier aborted run is removed before the docfile is created.
    DeleteFileW(file.c_str());
    {
        ComPtr<IStorage> storage;
        ASSERT_EQ(StgCreateDocfile(file.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, storage.out()),
                  S_OK);
        ComPtr<IStream> stream;
        ASSERT_EQ(
            storage->CreateStream(L"DVDBookmarks", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.out()),
            S_OK);
        ComPtr<IPersistStream> persist;
        ASSERT_EQ(state->QueryInterface(IID_IPersistStream, persist.outVoid()), S_OK);
        // OleSaveToStream writes the state's class id ahead of its data, which is what
        // OleLoadFromStream later uses to recreate it.
        ASSERT_EQ(OleSaveToStream(persist.get(), stream.get()), S_OK);
    }
    // A fresh graph and navigator, so only the file carries the place across.
    TearDown();
    SetUp();

    ASSERT_NO_FATAL_FAILURE(buildWithDecoders(basic(), true));
    ComPtr<IDvdState> loaded;
    {
        ComPtr<IStorage> storage;
        ASSERT_EQ(StgOpenStorage(file.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, storage.out()),
                  S_OK);
        ComPtr<IStream> stream;
        ASSERT_EQ(storage->OpenStream(L"DVDBookmarks", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.out()),
                  S_OK);
        ASSERT_EQ(OleLoadFromStream(stream.get(), IID_IDvdState, loaded.outVoid()), S_OK);
    }
    run();
    ASSERT_TRUE(waitForDomain(DVD_DOMAIN_VideoManagerMenu));
    // Issued only once the new navigator shows the first menu. DVD_CMD_FLAG_Block returns after
    // the command completes, so the next location is already the resumed one.
    ASSERT_EQ(dvd->SetState(loaded.get(), DVD_CMD_FLAG_Block, nullptr), S_OK);
    const DWORD resumedAt = GetTickCount();
    DVD_PLAYBACK_LOCATION2 resumed{};
    ASSERT_EQ(info->GetCurrentLocation(&resumed), S_OK);
    EXPECT_EQ(resumed.TitleNum, saved.TitleNum);
    EXPECT_EQ(resumed.ChapterNum, saved.ChapterNum);
    // Minutes and seconds as whole seconds, e.g. 0:02 gives 2; hours are not counted.
    int savedSeconds = saved.TimeCode.bMinutes * 60 + saved.TimeCode.bSeconds;
    ASSERT_TRUE(waitFor([&] {
        return info->GetCurrentLocation(&resumed) == S_OK &&
               resumed.TimeCode.bMinutes * 60 + resumed.TimeCode.bSeconds >= savedSeconds - 1;
    })) << "the place never came back to "
        << savedSeconds << " s";
    // Play goes on while this thread waits (for long on a loaded machine):
    // the place may be ahead of the saved one by the time since the resume.
    const int since = int((GetTickCount() - resumedAt) / 1000);
    const int resumedSeconds = resumed.TimeCode.bMinutes * 60 + resumed.TimeCode.bSeconds;
    EXPECT_GE(resumedSeconds, savedSeconds - 1);
    // Worked bound: saved at 2 s with 3 s spent since the resume allows up to 2 + 1 + 3 = 6 s.
    EXPECT_LE(resumedSeconds, savedSeconds + 1 + since) << since << " s after the resume";
    DeleteFileW(file.c_str());
}

// Built this way, the navigator must refuse IDvdControl2 but serve IDvdControl and IDvdInfo.
// SetRoot and the disc queries work before the graph runs; the test disc has 2 titles and 3
// chapters in title 1.
TEST_F(NavigatorState, FirstVersionInterfacesAlone) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    build(basic(), true);
    ComPtr<IDvdControl2> none;
    EXPECT_EQ(navigator->QueryInterface(IID_IDvdControl2, none.outVoid()), E_NOINTERFACE);
    ComPtr<IDvdControl> control1;
    ComPtr<IDvdInfo> info1;
    ASSERT_EQ(navigator->QueryInterface(IID_IDvdControl, control1.outVoid()), S_OK);
    ASSERT_EQ(navigator->QueryInterface(IID_IDvdInfo, info1.outVoid()), S_OK);
    ASSERT_EQ(control1->SetRoot(widen(basic()).c_str()), S_OK);
    ULONG volumes = 0, volume = 0, titles = 0, chapters = 0;
    DVD_DISC_SIDE side{};
    ASSERT_EQ(info1->GetCurrentVolumeInfo(&volumes, &volume, &side, &titles), S_OK);
    EXPECT_EQ(titles, 2u);
    ASSERT_EQ(info1->GetNumberOfChapters(1, &chapters), S_OK);
    EXPECT_EQ(chapters, 3u);
    run();
    ASSERT_TRUE(waitFor([&] {
        DVD_DOMAIN d{};
        return info1->GetCurrentDomain(&d) == S_OK && d == DVD_DOMAIN_VideoManagerMenu;
    }));
    // Without a clock the sinks take a chapter as fast as it is read, and
    // the title's end leads back to the menu within milliseconds: a pause
    // holds the reader at the chapter's start while its place is read.
    ASSERT_EQ(control1->PauseOn(), S_OK);
    ASSERT_EQ(control1->ChapterPlay(1, 3), S_OK);
    DVD_PLAYBACK_LOCATION where{};
    ASSERT_EQ(info1->GetCurrentLocation(&where), S_OK);
    EXPECT_EQ(where.TitleNum, 1u);
    EXPECT_EQ(where.ChapterNum, 3u);
    ULONG total = 0;
    ASSERT_EQ(info1->GetTotalTitleTime(&total), S_OK);
    // The low 24 bits hold hours, minutes and seconds as BCD digits, so 0x060000 is 0:00:06. The
    // top byte holds the frame field and is masked off.
    EXPECT_EQ(total & 0x00FFFFFF, 0x00060000u) << "0:00:06 in DVD_TIMECODE digits";
    // Still paused, so the location read next is title 2's start rather than a later domain.
    ASSERT_EQ(control1->TitlePlay(2), S_OK);
    ASSERT_EQ(info1->GetCurrentLocation(&where), S_OK);
    EXPECT_EQ(where.TitleNum, 2u);
    EXPECT_EQ(control1->PauseOff(), S_OK);
}

// Plays title 2 with the decoders and checks the frame count against the reference. Audio bytes
// divided by 48000 × 4 (two 16-bit channels) gives seconds: 384,000 bytes is 2.0 s.
TEST_F(NavigatorState, TitleDecodesToFfmpegsFrameCountThroughTheOwnDecoders) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    ASSERT_NO_FATAL_FAILURE(buildWithDecoders(basic(), false));
    // Title 2 ends in the stop domain: end of stream drains the decoders.
    ASSERT_EQ(dvd->PlayTitle(2, DVD_CMD_FLAG_None, nullptr), S_OK);
    run();
    ASSERT_TRUE(waitForEvent(EC_COMPLETE, S_OK, 30000));
    EXPECT_EQ(int(videoSink->sampleCount()), referenceFrames(2));
    // Two seconds of 48 kHz stereo PCM, within a frame of AC-3.
    size_t bytes = 0;
    for (const auto& s : audioSink->samples()) bytes += s.bytes.size();
    EXPECT_NEAR(double(bytes) / (48000 * 4), 2.0, 0.1);
    EXPECT_TRUE(sawEvent(EC_DVD_DOMAIN_CHANGE, DVD_DOMAIN_Stop));
}

// Each case damages a copy of the basic folder, builds over it, and must see its own error or
// warning event. TearDown and SetUp between cases start each case from a fresh graph.
TEST_F(NavigatorState, DamagedFoldersGiveTheirEvents) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> damage;
        long code;
        LONG_PTR param;
        bool playTitle;
    } cases[] = {
        {"missing", [](const std::string& f) { RemoveDirectoryA(f.c_str()); }, EC_DVD_ERROR, DVD_ERROR_Unexpected,
         false},
        {"region",
         [](const std::string& f) {
             // The IFO and its backup get the same byte, so the damage is present whichever copy
             // is read.
             patchByte(f + "\\VIDEO_TS.IFO", 0x23, 0xFF);
             patchByte(f + "\\VIDEO_TS.BUP", 0x23, 0xFF);
         },
         EC_DVD_ERROR, DVD_ERROR_InvalidDiscRegion, false},
        {"version",
         [](const std::string& f) {
             patchByte(f + "\\VIDEO_TS.IFO", 0x21, 0x30);
             patchByte(f + "\\VIDEO_TS.BUP", 0x21, 0x30);
         },
         EC_DVD_ERROR, DVD_ERROR_InvalidDVD1_0Disc, false},
        {"novob", [](const std::string& f) { DeleteFileA((f + "\\VTS_01_1.VOB").c_str()); }, EC_DVD_WARNING,
         DVD_WARNING_Open, true},
    };
    for (const auto& c : cases) {
        std::string folder = damagedCopy(c.name, [&](const std::string& f) {
            // RemoveDirectoryA removes only an empty directory, so the listed files are deleted
            // before c.damage runs.
            if (std::string(c.name) == "missing") {
                for (const char* file : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VTS_01_0.BUP",
                                         "VTS_01_0.VOB", "VTS_01_1.VOB"})
                    DeleteFileA((f + "\\" + file).c_str());
            }
            c.damage(f);
        });
        build(folder);
        // The other cases fail while the folder loads. This one keeps intact IFOs and plays a
        // title to reach the deleted VOB.
        if (c.playTitle) dvd->PlayTitle(1, DVD_CMD_FLAG_None, nullptr);
        run();
        EXPECT_TRUE(waitForEvent(c.code, c.param)) << c.name;
        TearDown();
        SetUp();
    }
}
