// The form driven in the test's own process: broadcasts and icon messages
// are sent to its real window, the probe timer's ticks to the timer's
// window (the test pumps no messages, so the 2 s timer itself never ticks
// in between), and the stand-in player records what the shell started.
#include <gtest/gtest.h>
#include <windows.h>
#include <dbt.h>
#include <shellapi.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "MainWnd.h"
#include "test_support.h"

using namespace twtest;
using traywatch::TfmMainWnd;

namespace {

// Every test gets cleared settings, drives E:, F: and G: ejected, player starts recorded and
// emptied, and a freshly created form.
class Form : public ::testing::Test {
protected:
    void SetUp() override {
        vcl::Application->Title = "Traywatch";
        ClearSettings();
        for (char d : {'E', 'F', 'G'}) EjectDisc(d);
        UseStandinRecord();
        ClearStarts();
        vcl::Application->CreateForm(form);
    }
    void TearDown() override {
        // The check is needed because the icon test frees the form itself and sets the pointer to
        // null.
        if (form) form->Free();
        ClearSettings();
    }
    HWND Window() { return form->Handle(); }
    // Only the unit mask is given; Volume's other fields keep their defaults, which the first
    // arrival case shows are enough to start probing.
    void Arrive(DWORD mask) { SendArrival(Window(), Volume{mask}); }
    // One WM_TIMER is delivered straight to the timer's window under the library's timer id. The
    // probe then runs synchronously, inside this call.
    void Tick() { SendMessageA(form->Timer_DelayEvent->Handle(), WM_TIMER, vcl::TTimer::kTimerId, 0); }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Tick();
    }
    bool Probing() { return form->Timer_DelayEvent->Enabled(); }
    // A command from the menu arrives at the menu's window as WM_COMMAND.
    void Choose(vcl::TMenuItem* item) {
        // The command is posted and then only the menu window's queue is drained, so the handler
        // has run by the time Choose returns.
        PostMessageA(form->suiPopupMenu1->Window(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
        MSG msg;
        while (PeekMessageA(&msg, form->suiPopupMenu1->Window(), 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

    TfmMainWnd* form = nullptr;
};

// Runs `inside` on this thread from within the next modal loop (menu or
// message box), which dispatches thread timers; true when it ran. Given
// several steps, each runs on its own tick, so that the loop handles what a
// step posted before the next one looks.
class InsideModalLoop {
public:
    explicit InsideModalLoop(std::function<void()> inside)
        : InsideModalLoop(std::vector<std::function<void()>>{inside}) {}
    explicit InsideModalLoop(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
        // current_ is static, so only one instance can act at a time; the destructor clears it and
        // kills the timer.
        current_ = this;
        // This is a thread timer with no window, firing every 100 ms. Its callback runs only when
        // some loop dispatches messages, which here is a menu or message box opened by the code
        // under test.
        id_ = SetTimer(nullptr, 0, 100, &InsideModalLoop::Fire);
    }
    ~InsideModalLoop() {
        KillTimer(nullptr, id_);
        current_ = nullptr;
    }
    // ran() stays false when no modal loop ever ran. The tests use this to prove that no box or
    // menu appeared.
    bool ran() const { return next_ == steps_.size(); }

private:
    static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
        InsideModalLoop* self = current_;
        // Ticks that arrive after the last step, or after the destructor has cleared current_, do
        // nothing.
        if (!self || self->next_ >= self->steps_.size()) return;
        // The timer is killed before the last step runs, so no later tick fires once every step
        // has been taken.
        if (self->next_ + 1 == self->steps_.size()) KillTimer(nullptr, id);
        // next_ advances before the step is called. If the step itself opens a loop that
        // dispatches the timer, the next tick then takes the following step instead of repeating
        // this one.
        self->steps_[self->next_++]();
    }
    std::vector<std::function<void()>> steps_;
    UINT_PTR id_;
    size_t next_ = 0;
    static InsideModalLoop* current_;
};
InsideModalLoop* InsideModalLoop::current_ = nullptr;

// While it lives, this process's HKEY_CURRENT_USER stands for a key that has
// been deleted: no key below it can be opened or made.
class CurrentUserGone {
public:
    // A scratch key is created and deleted while its handle stays open, then HKEY_CURRENT_USER is
    // mapped to that handle. The failure test asserts that creating keys below it now fails.
    CurrentUserGone() {
        RegCreateKeyExA(HKEY_CURRENT_USER, kScratch, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        RegDeleteKeyA(HKEY_CURRENT_USER, kScratch);
        RegOverridePredefKey(HKEY_CURRENT_USER, key_);
    }
    ~CurrentUserGone() {
        // A null handle restores the normal mapping, and this happens before the handle is closed.
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(key_);
    }

private:
    static constexpr char kScratch[] = "Software\\Traywatch test, deleted";
    HKEY key_ = nullptr;
};

bool IsBlack(COLORREF c) { return c == RGB(0, 0, 0); }
// A pixel counts as dark when every channel is below 0x80. This counts antialiased text as well,
// where IsBlack counts only exact black.
bool IsDark(COLORREF c) { return GetRValue(c) < 0x80 && GetGValue(c) < 0x80 && GetBValue(c) < 0x80; }

// The rectangle is treated as half-open: top and left are included, bottom and right are not. Each
// pixel is read separately with GetPixel.
int CountPixels(HDC dc, const RECT& r, bool (*counts)(COLORREF)) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += counts(GetPixel(dc, x, y)) ? 1 : 0;
    return n;
}

// An item's bar is its leftmost barWidth pixels; BodyOf returns the rest of the item.
RECT BarOf(const RECT& item, int barWidth) { return RECT{item.left, item.top, item.left + barWidth, item.bottom}; }
RECT BodyOf(const RECT& item, int barWidth) { return RECT{item.left + barWidth, item.top, item.right, item.bottom}; }

// The dark pixels of a caption drawn in the menu's face, black on white.
int InkOf(const std::string& caption, bool bold) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Drawing goes to a white-filled 300×40 memory bitmap, so the ink count does not depend on
    // what the screen shows.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 40);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 300, 40};
    vcl::FillSolid(dc, all, vcl::clWhite);
    int ink = 0;
    {
        vcl::TFont font;  // the menu's system face
        font.Name = "MS Sans Serif";
        font.Height = -11;
        font.Bold = bold;
        // The font stays selected into the DC only for this block, which closes before the bitmap
        // is swapped back out.
        vcl::FontScope scope(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        DrawTextA(dc, caption.c_str(), int(caption.size()), &all, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        ink = CountPixels(dc, all, IsDark);
    }
    // The original bitmap must be selected back in before this one can be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return ink;
}

HWND ThisThreadsWindow(const char* cls) {
    // The window is found by class name among this process's visible windows: "#32770" is the
    // dialog class that message boxes use, "#32768" the popup menu class.
    HWND w = FindVisibleWindow(cls, GetCurrentProcessId());
    return w;
}

// Reads this thread's message box, if one is up, and closes it.
void CloseMessageBox(std::string& caption, std::string& text) {
    HWND box = ThisThreadsWindow("#32770");
    if (!box) return;
    char buf[256] = {};
    GetWindowTextA(box, buf, sizeof buf);
    caption = buf;
    // The box's text is read from its child control with id 0xFFFF.
    GetDlgItemTextA(box, 0xFFFF, buf, sizeof buf);
    text = buf;
    // Ending the box with IDOK lets the code that opened it continue.
    EndDialog(box, IDOK);
}

}  // namespace

// The letter is 'A' plus the index of the lowest set bit. For example, 0x30 has bit 4 lowest,
// giving 'E'. A mask of 0, or one with only bits above 25, gives '[', the character after 'Z'.
TEST(UnitMask, LowestSetBitNamesTheDrive) {
    struct Case {
        DWORD mask;
        char letter;
    } cases[] = {
        {(1u << 4) | (1u << 5), 'E'},  // E: and F: at once: the first
        {1u << 0, 'A'},
        {1u << 25, 'Z'},
        {(1u << 25) | (1u << 31), 'Z'},
        {0, '['},         // no drive: the character after 'Z'
        {1u << 26, '['},  // bits past Z: no drive either
        {0xFFFFFFFFu, 'A'},
    };
    for (const Case& c : cases) EXPECT_EQ(traywatch::UnitMaskToDriveLetter(c.mask), c.letter) << std::hex << c.mask;
}

// In every case the handler must return 0 and show no box. Only the media flag on a volume arrival
// with Monitor on decides probing: DBTF_NET alone does not probe, while media with DBTF_NET does.
TEST_F(Form, OnlyAMediaArrivalOfAVolumeWithTheSettingOnStartsProbing) {
    struct Case {
        const char* what;
        int monitor;  // -1: no key, -2: the key without the value
        Volume v;
        bool noPayload;
        bool probes;
    } cases[] = {
        {"arrival, setting on", 1, Volume{1u << 4}, false, true},
        {"setting off", 0, Volume{1u << 4}, false, false},
        {"no setting", -1, Volume{1u << 4}, false, false},
        {"key present, Monitor value missing", -2, Volume{1u << 4}, false, false},
        {"removal", 1, Volume{1u << 4, DBTF_MEDIA, DBT_DEVICEREMOVECOMPLETE}, false, false},
        {"a port, not a volume", 1, Volume{1u << 4, DBTF_MEDIA, DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT}, false, false},
        {"a volume without media (a new drive)", 1, Volume{1u << 4, 0}, false, false},
        {"a network volume", 1, Volume{1u << 4, DBTF_NET}, false, false},
        {"media of a network volume", 1, Volume{1u << 4, DBTF_MEDIA | DBTF_NET}, false, true},
        {"arrival without a structure", 1, Volume{}, true, false},
        {"structure shorter than a volume's", 1, Volume{1u << 4, DBTF_MEDIA, DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, 12},
         false, false},
    };
    for (const Case& c : cases) {
        ClearSettings();
        // A monitor value of -2 skips SetMonitor and leaves the settings key with no Monitor value
        // in it.
        if (c.monitor >= 0) SetMonitor(DWORD(c.monitor));
        if (c.monitor == -2) MakeSettingsKeyOnly();
        // The timer is disabled here so that probing started by an earlier case cannot pass for
        // this one.
        form->Timer_DelayEvent->SetEnabled(false);
        bool boxShown = false;
        // Any modal loop sets boxShown. The loop is the box's own, so any message box in the
        // handler shows up here.
        InsideModalLoop closeAnyBox([&] {
            boxShown = true;
            if (HWND box = ThisThreadsWindow("#32770")) EndDialog(box, IDOK);
        });
        // The payload-less case sends WM_DEVICECHANGE with lParam 0, so there is no structure to
        // read.
        LRESULT r = c.noPayload ? SendMessageA(Window(), WM_DEVICECHANGE, c.v.event, 0) : SendArrival(Window(), c.v);
        EXPECT_EQ(r, 0) << c.what;
        EXPECT_FALSE(boxShown) << c.what;
        EXPECT_EQ(Probing(), c.probes) << c.what;
        if (c.probes) {
            EXPECT_EQ(form->Timer_DelayEvent->Interval(), 2000u);
        }
    }
}

TEST_F(Form, ProbesFindTheDiscAndStartThePlayerOnEachFile) {
    struct Case {
        const char* what;
        DWORD mask;
        std::function<void()> disc;  // before the arrival
        int readyBeforeTick;         // 0: the disc is there from the start
        std::function<void()> late;  // made readable before that tick
        int tick;                    // the tick that finds it, 0 for none
        std::function<std::vector<std::string>()> expected;
    };
    Case cases[] = {
        {"a DVD in E: (E: and F: in the mask)", (1u << 4) | (1u << 5),
         [] {
             // Both E: and F: hold a DVD, but only E:, the lowest drive in the mask, is started.
             MakeDvd('E');
             MakeDvd('F');
         },
         0, nullptr, 1, [] { return std::vector<std::string>{"E:\\VIDEO_TS\\VIDEO_TS.IFO"}; }},
        {"a video CD with three .DAT files", 1u << 5,
         [] {
             // The expected order is ListedDats' listing, not name order, and NOTES.TXT in the
             // same folder is not started.
             MakeVideoCd('F', {"AVSEQ03.DAT", "AVSEQ01.DAT", "AVSEQ02.DAT"});
             MakeFile(DiscFolder('F') + "\\MPEGAV\\NOTES.TXT");
         },
         0, nullptr, 1, [] { return ListedDats('F'); }},
        {"a disc with both folders is a video CD", 1u << 4,
         [] {
             // When both folders are present, the .DAT files win over VIDEO_TS.IFO.
             MakeDvd('E');
             MakeVideoCd('E', {"MUSIC01.DAT"});
         },
         0, nullptr, 1, [] { return std::vector<std::string>{"E:\\MPEGAV\\MUSIC01.DAT"}; }},
        {"readable 9 s after the arrival: the fifth tick", 1u << 4, [] {}, 5, [] { MakeDvd('E'); }, 5,
         [] { return std::vector<std::string>{"E:\\VIDEO_TS\\VIDEO_TS.IFO"}; }},
        {"readable on the 17th tick, the last probe", 1u << 4, [] {}, 17, [] { MakeDvd('E'); }, 17,
         [] { return std::vector<std::string>{"E:\\VIDEO_TS\\VIDEO_TS.IFO"}; }},
        {"readable after 34 s: too late", 1u << 4, [] {}, 18, [] { MakeDvd('E'); }, 0,
         [] { return std::vector<std::string>{}; }},
        {"no drive (mask 0)", 0, [] {}, 0, nullptr, 0, [] { return std::vector<std::string>{}; }},
        {"a hard disk is not a disc drive", 1u << 6, [] { MakeDvd('G'); }, 0, nullptr, 0,
         [] { return std::vector<std::string>{}; }},
        {"an empty disc", 1u << 4, [] { MakeFile(DiscFolder('E') + "\\README.TXT"); }, 0, nullptr, 0,
         [] { return std::vector<std::string>{}; }},
        {"VIDEO_TS.IFO as a folder is no DVD", 1u << 4,
         [] {
             CreateDirectoryA((DiscFolder('E') + "\\VIDEO_TS").c_str(), nullptr);
             CreateDirectoryA((DiscFolder('E') + "\\VIDEO_TS\\VIDEO_TS.IFO").c_str(), nullptr);
         },
         0, nullptr, 0, [] { return std::vector<std::string>{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with empty drives, no recorded starts and Monitor set to 1.
        for (char d : {'E', 'F', 'G'}) EjectDisc(d);
        ClearStarts();
        SetMonitor(1);
        c.disc();
        Arrive(c.mask);
        ASSERT_TRUE(Probing());
        int stoppedOn = 0;
        // The loop allows up to 18 ticks, one more than the probe limit. A timer still running
        // after tick 17 would leave stoppedOn at 0 and fail the check below. In the too-late case
        // the disc, due before tick 18, is never made.
        for (int tick = 1; tick <= 18; ++tick) {
            if (tick == c.readyBeforeTick) c.late();
            Tick();
            if (!Probing()) {
                stoppedOn = tick;
                break;
            }
        }
        EXPECT_EQ(stoppedOn, c.tick ? c.tick : 17) << "found on that tick, or 17 failed probes";
        std::vector<std::string> expected = c.expected();
        std::vector<std::string> starts = Starts(expected.size());
        std::vector<std::string> params;
        for (const std::string& s : starts) params.push_back(ParametersOf(s));
        EXPECT_EQ(params, expected) << "one start per file, the path as the only, unquoted parameter";
        // Stopped: a disc that appears now is not probed any more.
        MakeDvd('E');
        MakeDvd('F');
        Tick();
        EXPECT_EQ(Starts(expected.size()).size(), expected.size());
    }
}

// All three files start on one tick. AVSEQ10 in the middle shows the order follows the listing,
// not the names.
TEST_F(Form, ThreeDatFilesStartThreeTimesOnOneTickInListingOrder) {
    MakeVideoCd('E', {"AVSEQ02.DAT", "AVSEQ10.DAT", "AVSEQ01.DAT"});
    SetMonitor(1);
    Arrive(1u << 4);
    Tick();
    EXPECT_FALSE(Probing());
    std::vector<std::string> starts = Starts(3);
    ASSERT_EQ(starts.size(), 3u);
    std::vector<std::string> listed = ListedDats('E');
    for (size_t i = 0; i < starts.size(); ++i) {
        EXPECT_EQ(ParametersOf(starts[i]), listed[i]);
        EXPECT_NE(starts[i].find("Quintaro.exe"), std::string::npos) << starts[i];
    }
}

// A disc that arrives while Monitor is 0 is not probed, and switching the setting on later does
// not bring it back; only the next arrival does.
TEST_F(Form, WithTheSettingOffADiscIsIgnoredAndStaysIgnoredWhenSwitchedOn) {
    MakeDvd('E');
    SetMonitor(0);
    Arrive(1u << 4);
    EXPECT_FALSE(Probing());
    Ticks(3);
    // The menu's "Play upon inserting" without its check mark writes 1.
    form->MenuMonitor->Checked = false;
    form->MenuMonitorClick(form->MenuMonitor);
    EXPECT_EQ(Monitor(), std::optional<DWORD>(1));
    Ticks(3);
    EXPECT_FALSE(Probing());
    EXPECT_TRUE(Starts().empty());
    // The next arrival is seen.
    Arrive(1u << 4);
    Tick();
    EXPECT_EQ(Starts(1).size(), 1u);
}

// After 10 empty ticks for E:, the F: arrival restarts the count. If it did not, only 7 probes (17
// − 10) would remain, and the later empty E: arrival would stop after 7 ticks rather than 17.
TEST_F(Form, ALaterArrivalRestartsTheCountForTheNewDrive) {
    SetMonitor(1);
    Arrive(1u << 4);  // E: stays empty
    Ticks(10);
    MakeDvd('F');
    Arrive(1u << 5);
    Ticks(15);  // F: is found on the first of these
    EXPECT_FALSE(Probing());
    std::vector<std::string> starts = Starts(1);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(ParametersOf(starts[0]), "F:\\VIDEO_TS\\VIDEO_TS.IFO");
    // A second arrival of an empty disc probes 17 times again, not 7.
    Arrive(1u << 4);
    Ticks(16);
    EXPECT_TRUE(Probing());
    Tick();
    EXPECT_FALSE(Probing());
}

// A checked Monitor item writes 0 and an unchecked one writes 1. Autorun writes the quoted program
// path when unchecked and removes the Run value when checked.
TEST_F(Form, MenuClicksWriteTheSettings) {
    struct Case {
        bool checked;
        std::optional<DWORD> monitor;
    } monitor[] = {{false, 1}, {true, 0}};
    for (const auto& c : monitor) {
        form->MenuMonitor->Checked = c.checked;
        form->MenuMonitorClick(form->MenuMonitor);
        EXPECT_EQ(Monitor(), c.monitor) << "checked " << c.checked;
    }
    // Autorun: the program's own path, quoted, so that a path with blanks is
    // not cut at the first one when the system runs it.
    form->MenuAutoRun->Checked = false;
    form->MenuAutoRunClick(form->MenuAutoRun);
    EXPECT_EQ(RunValue(), "\"" + vcl::Application->ExeName() + "\"");
    form->MenuAutoRun->Checked = true;
    form->MenuAutoRunClick(form->MenuAutoRun);
    EXPECT_EQ(RunValue(), std::nullopt);
}

// Only left or right button-up opens the menu, and its marks come from the registry each time. An
// unquoted Run value counts as autorun but an empty one does not; any nonzero Monitor value, such
// as 7, shows checked.
TEST_F(Form, MouseButtonUpOpensTheMenuWithFreshCheckMarks) {
    struct Setting {
        const char* what;
        std::function<void()> set;
        bool autoRun, monitor;
    } settings[] = {
        {"nothing set", [] {}, false, false},
        {"unquoted Run value, Monitor 1",
         [] {
             SetRunValue("C:\\Quintaro\\Traywatch.exe");
             SetMonitor(1);
         },
         true, true},
        {"quoted Run value, Monitor 0",
         [] {
             SetRunValue("\"C:\\Program Files\\Quintaro\\Traywatch.exe\"");
             SetMonitor(0);
         },
         true, false},
        {"key present, Monitor value missing", [] { MakeSettingsKeyOnly(); }, false, false},
        {"empty Run value, Monitor 7",
         [] {
             SetRunValue("");
             SetMonitor(7);
         },
         false, true},
    };
    struct Mouse {
        UINT msg;
        bool opens;
    } mice[] = {{WM_MOUSEMOVE, false},     {WM_LBUTTONDOWN, false}, {WM_RBUTTONDOWN, false}, {WM_LBUTTONDBLCLK, false},
                {WM_RBUTTONDBLCLK, false}, {WM_MBUTTONUP, false},   {WM_LBUTTONUP, true},    {WM_RBUTTONUP, true}};
    for (const Setting& s : settings) {
        ClearSettings();
        s.set();
        for (const Mouse& m : mice) {
            SCOPED_TRACE(std::string(s.what) + ", mouse message " + std::to_string(m.msg));
            // The items carry stale marks: the menu must read the registry again.
            form->MenuAutoRun->Checked = !s.autoRun;
            form->MenuMonitor->Checked = !s.monitor;
            bool shown = false, autoRun = false, monitor = false;
            InsideModalLoop inside([&] {
                // A message box means a registry error. The step closes it without setting shown,
                // so the expectations below fail.
                if (HWND box = ThisThreadsWindow("#32770")) {  // a registry error: no menu
                    EndDialog(box, IDOK);
                    return;
                }
                HWND menuWindow = ThisThreadsWindow("#32768");
                shown = menuWindow != nullptr;
                HMENU menu = form->suiPopupMenu1->Handle();
                autoRun = GetMenuState(menu, form->MenuAutoRun->Command(), MF_BYCOMMAND) & MF_CHECKED;
                monitor = GetMenuState(menu, form->MenuMonitor->Command(), MF_BYCOMMAND) & MF_CHECKED;
                EndMenu();
            });
            // As in a shell callback, wParam carries the icon's id and lParam the mouse message.
            LRESULT r = SendMessageA(Window(), traywatch::WM_TRAYNOTIFY, traywatch::TRAY_ICON_ID, LPARAM(m.msg));
            EXPECT_EQ(r, 0);
            // A modal loop, and so the step, runs only when the menu really opens.
            EXPECT_EQ(inside.ran(), m.opens);
            if (!m.opens) continue;
            EXPECT_TRUE(shown);
            EXPECT_EQ(autoRun, s.autoRun);
            EXPECT_EQ(monitor, s.monitor);
        }
    }
}

TEST_F(Form, MenuItemsRunTheirHandlers) {
    SetMonitor(1);
    // With the item checked as shown, choosing it writes 0.
    form->MenuMonitor->Checked = true;  // as the menu showed it
    Choose(form->MenuMonitor);
    EXPECT_EQ(Monitor(), std::optional<DWORD>(0));
    Choose(form->MenuAutoRun);
    EXPECT_TRUE(RunValue().has_value());
    Choose(form->About1);
    EXPECT_TRUE(form->Visible());
    form->Hide();
}

// With HKEY_CURRENT_USER made unusable, each write must show a box captioned with the application
// title that SetUp set, naming the value. The application keeps running, and no value is left
// behind afterwards.
TEST_F(Form, AFailedSettingsWriteShowsTheRegistryError) {
    struct Case {
        const char* what;
        vcl::TMenuItem* item;
        const char* text;
    } cases[] = {
        {"Play upon inserting", form->MenuMonitor, "Failed to set data for 'Monitor'"},
        {"Autorun", form->MenuAutoRun, "Failed to set data for 'QuintaroMon'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An unchecked item means each choice attempts a write: 1 for Monitor, the quoted path for
        // Autorun.
        c.item->Checked = false;
        std::string caption, text;
        InsideModalLoop inside([&] { CloseMessageBox(caption, text); });
        {
            CurrentUserGone gone;
            HKEY probe = nullptr;
            // If the key can still be created, the write would not fail, so the case stops here.
            ASSERT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, traywatch::kSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, &probe, nullptr),
                      ERROR_SUCCESS)
                << "the test cannot make the key fail";
            // The choice is made inside the scope, so the handler writes against the deleted key
            // and the error box's loop runs within Choose.
            Choose(c.item);
        }
        EXPECT_TRUE(inside.ran()) << "no box";
        EXPECT_EQ(caption, "Traywatch");
        EXPECT_EQ(text, c.text);
        EXPECT_FALSE(vcl::Application->Terminated());
    }
    EXPECT_EQ(Monitor(), std::nullopt);
    EXPECT_EQ(RunValue(), std::nullopt);
}

// The whole structure is copied, so later changes to the form's data do not alter what was
// recorded.
struct NotifyCall {
    DWORD message;
    NOTIFYICONDATAA data;
};
std::vector<NotifyCall> notifyCalls;
// Records what the form sends and passes it on to the notification area.
BOOL RecordNotify(DWORD message, NOTIFYICONDATAA* data) {
    // The call is also passed on to the shell, so the icon still really appears while it is
    // recorded.
    notifyCalls.push_back({message, *data});
    return Shell_NotifyIconA(message, data);
}

TEST_F(Form, TheIconIsAddedUnderItsIdWithItsTipAndRemovedWithTheForm) {
    // In the notification area itself: there under its window and id, and
    // gone once the form is.
    HWND window = Window();
    // The first half checks the real notification area by window and id. The second half counts
    // exactly two calls: an add at creation and a delete when the form is freed.
    EXPECT_TRUE(TrayIconPresent(window, traywatch::TRAY_ICON_ID)) << "no icon 1005 of the form";
    EXPECT_FALSE(TrayIconPresent(window, traywatch::TRAY_ICON_ID + 1));
    form->Free();
    form = nullptr;
    EXPECT_FALSE(TrayIconPresent(window, traywatch::TRAY_ICON_ID)) << "the icon outlived its form";

    // What the form sends on its way there.
    notifyCalls.clear();
    traywatch::SetNotifyIconCall(RecordNotify);
    vcl::Application->CreateForm(form);
    HWND second = Window();
    form->Free();
    form = nullptr;
    traywatch::SetNotifyIconCall(nullptr);
    ASSERT_EQ(notifyCalls.size(), 2u);
    const NotifyCall &add = notifyCalls[0], &remove = notifyCalls[1];
    EXPECT_EQ(add.message, DWORD(NIM_ADD));
    // The add uses the version-2 structure size.
    EXPECT_EQ(add.data.cbSize, DWORD(NOTIFYICONDATAA_V2_SIZE));
    EXPECT_EQ(add.data.hWnd, second);
    EXPECT_EQ(add.data.uID, 1005u);
    EXPECT_EQ(add.data.uFlags, UINT(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    // 2025 is WM_USER + 1001, the value the header asserts for WM_TRAYNOTIFY.
    EXPECT_EQ(add.data.uCallbackMessage, 2025u);
    EXPECT_EQ(add.data.hIcon, vcl::Application->Icon());
    EXPECT_STREQ(add.data.szTip, "Traywatch for Quintaro");
    EXPECT_EQ(remove.message, DWORD(NIM_DELETE));
    EXPECT_EQ(remove.data.hWnd, second);
    EXPECT_EQ(remove.data.uID, 1005u);
}

// For each way of closing, About is shown again. Closing must only hide the form: the application
// goes on and the window still exists.
TEST_F(Form, TheAboutBoxOnlyHides) {
    struct Way {
        const char* what;
        std::function<void()> close;
    } ways[] = {
        {"OK button", [&] { SendMessageA(form->suiButton1->Handle(), BM_CLICK, 0, 0); }},
        {"title-bar close button",
         [&] {
             // The close button is clicked at its centre with a button-down followed by a
             // button-up.
             RECT cb = form->suiForm1->CloseButtonRect();
             LPARAM at = MAKELPARAM((cb.left + cb.right) / 2, (cb.top + cb.bottom) / 2);
             SendMessageA(Window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
             SendMessageA(Window(), WM_LBUTTONUP, 0, at);
         }},
        {"WM_CLOSE (Alt+F4)", [&] { SendMessageA(Window(), WM_CLOSE, 0, 0); }},
    };
    ASSERT_NE(form->Image1->Picture(), nullptr) << "the About picture";
    for (const Way& w : ways) {
        form->About1Click(form->About1);
        ASSERT_TRUE(form->Visible()) << w.what;
        w.close();
        EXPECT_FALSE(form->Visible()) << w.what;
        EXPECT_FALSE(vcl::Application->Terminated()) << w.what;
        EXPECT_TRUE(IsWindow(Window())) << w.what;
    }
}

// A Monitor value stored as text makes both an arrival and an icon click show the type error.
// Neither opens the menu or starts probing.
TEST_F(Form, AMonitorValueThatIsNoNumberShowsTheRegistryErrorAndDropsTheMessage) {
    SetMonitorText("yes");
    MakeDvd('E');
    struct Case {
        const char* what;
        std::function<void()> send;
    } cases[] = {
        {"arrival", [&] { Arrive(1u << 4); }},
        {"icon click",
         [&] { SendMessageA(Window(), traywatch::WM_TRAYNOTIFY, traywatch::TRAY_ICON_ID, WM_RBUTTONUP); }},
    };
    for (const Case& c : cases) {
        std::string caption, text;
        bool menu = false;
        InsideModalLoop inside([&] {
            // The menu check comes before the box is closed; finding a menu here would mean the
            // message went on after the error.
            menu = ThisThreadsWindow("#32768") != nullptr;
            CloseMessageBox(caption, text);
        });
        c.send();
        EXPECT_TRUE(inside.ran()) << c.what;
        EXPECT_FALSE(menu) << c.what;
        EXPECT_EQ(caption, "Traywatch") << c.what;
        EXPECT_EQ(text, "Invalid data type for 'Monitor'") << c.what;
        EXPECT_FALSE(Probing()) << c.what;
    }
}

// The first step measures every item's rectangle and the default item's flags, then posts VK_UP,
// which selects Exit. The second step samples screen pixels after the menu repaints, then closes
// the menu.
TEST_F(Form, TheMenuIsOwnerDrawnInItsColoursAndHeights) {
    SetMonitor(1);  // "Play upon inserting DVD/VCD" carries its tick, "Autorun" none
    std::vector<int> heights;
    COLORREF bar = 0, body = 0, separator = 0, selected = 0;
    bool bold = false;
    int autorunTick = -1, monitorTick = -1, aboutInk = -1;
    std::vector<RECT> rects;
    InsideModalLoop inside(std::vector<std::function<void()>>{
        [&] {
            HMENU menu = form->suiPopupMenu1->Handle();
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                RECT r{};
                GetMenuItemRect(nullptr, menu, UINT(i), &r);
                rects.push_back(r);
                heights.push_back(r.bottom - r.top);
            }
            MENUITEMINFOA mi{};
            mi.cbSize = sizeof mi;
            mi.fMask = MIIM_FTYPE | MIIM_STATE;
            GetMenuItemInfoA(menu, 0, TRUE, &mi);
            bold = (mi.fState & MFS_DEFAULT) && (mi.fType & MFT_OWNERDRAW);
            // Select "Exit": the key reaches the menu through the thread's queue.
            PostMessageA(Window(), WM_KEYDOWN, VK_UP, 1);
        },
        [&] {
            // Forcing the repaint makes the pixels show Exit as selected before they are read.
            UpdateWindow(ThisThreadsWindow("#32768"));
            HDC screen = GetDC(nullptr);
            const RECT& about = rects[0];
            // The bar sample is taken 3 px into the 26 px bar and the body sample 6 px from the
            // item's right edge, both at mid-height.
            bar = GetPixel(screen, about.left + 3, (about.top + about.bottom) / 2);
            body = GetPixel(screen, about.right - 6, (about.top + about.bottom) / 2);
            separator = GetPixel(screen, (rects[1].left + rects[1].right) / 2, (rects[1].top + rects[1].bottom) / 2);
            selected = GetPixel(screen, rects[4].right - 6, (rects[4].top + rects[4].bottom) / 2);
            const int barWidth = form->suiPopupMenu1->BarWidth;
            // Black pixels inside each bar: none for the unchecked Autorun item, more than 10 for
            // the checked Monitor tick.
            autorunTick = CountPixels(screen, BarOf(rects[2], barWidth), IsBlack);
            monitorTick = CountPixels(screen, BarOf(rects[3], barWidth), IsBlack);
            aboutInk = CountPixels(screen, BodyOf(rects[0], barWidth), IsDark);
            ReleaseDC(nullptr, screen);
            EndMenu();
        }});
    SendMessageA(Window(), traywatch::WM_TRAYNOTIFY, traywatch::TRAY_ICON_ID, WM_RBUTTONUP);
    ASSERT_TRUE(inside.ran());
    EXPECT_EQ(heights, (std::vector<int>{21, 5, 21, 21, 21}));
    EXPECT_TRUE(bold) << "\"About Traywatch...\" is the default item";
    // What is drawn: the tick in the bar of the checked item only, and the
    // default item's text with the ink of the bold face.
    EXPECT_EQ(autorunTick, 0);
    EXPECT_GT(monitorTick, 10) << "no tick drawn";
    const int normalInk = InkOf(form->About1->Caption, false), boldInk = InkOf(form->About1->Caption, true);
    EXPECT_GT(boldInk, normalInk);
    // The About caption's ink must lie nearer the bold rendering than the normal one, which shows
    // it is drawn in the bold face.
    EXPECT_LT(std::abs(aboutInk - boldInk), std::abs(aboutInk - normalInk))
        << "ink " << aboutInk << ", bold " << boldInk << ", normal " << normalInk;
    EXPECT_EQ(bar, COLORREF(13554646));
    EXPECT_EQ(body, COLORREF(0xFFFFFF));
    EXPECT_EQ(separator, COLORREF(8684164));
    EXPECT_EQ(selected, COLORREF(12857389));
}
