// TfmMainWnd: the tray watcher's only form. It stays hidden, owns the
// notification icon, hears the media-arrival broadcasts and, when shown,
// is the About box.
#pragma once

#include <windows.h>

#include <cstdint>

#include "suipack/SUIButton.h"
#include "suipack/SUIForm.h"
#include "suipack/SUIPopupMenu.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace traywatch {

constexpr char kMutexName[] = "QUINTAROMONITOR";
constexpr UINT TRAY_ICON_ID = 1005;
constexpr UINT WM_TRAYNOTIFY = WM_USER + 1001;
constexpr char kIconTip[] = "Traywatch for Quintaro";
constexpr char kPlayerFile[] = "Quintaro.exe";
constexpr char kSettingsKey[] = "Software\\Quintaro";
constexpr char kMonitorValue[] = "Monitor";
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunValue[] = "QuintaroMon";
constexpr UINT kProbeIntervalMs = 2000;
constexpr unsigned kMaxProbes = 17;

static_assert(WM_TRAYNOTIFY == 2025, "the icon's callback message");

class TfmMainWnd : public vcl::TForm {
public:
    explicit TfmMainWnd(vcl::TComponent* AOwner);
    const char* ClassName() const override { return "TfmMainWnd"; }

    suipack::TsuiForm* suiForm1;
    vcl::TImage* Image1;
    vcl::TLabel* Label1;
    vcl::TLabel* Label6;
    vcl::TLabel* Label3;
    vcl::TBevel* Bevel1;
    suipack::TsuiButton* suiButton1;
    suipack::TsuiPopupMenu* suiPopupMenu1;
    vcl::TMenuItem* About1;
    vcl::TMenuItem* N1;
    vcl::TMenuItem* MenuAutoRun;
    vcl::TMenuItem* MenuMonitor;
    vcl::TMenuItem* Exit1;
    vcl::TTimer* Timer_DelayEvent;

    void FormCreate(vcl::TObject* Sender);
    void FormDestroy(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void About1Click(vcl::TObject* Sender);
    void suiButton1Click(vcl::TObject* Sender);
    void Exit1Click(vcl::TObject* Sender);
    void MenuAutoRunClick(vcl::TObject* Sender);
    void MenuMonitorClick(vcl::TObject* Sender);
    void Timer_DelayEventTimer(vcl::TObject* Sender);

    void Dispatch(vcl::TMessage& m) override;

private:
    void WMDeviceChange(vcl::TMessage& m);
    void WMTrayNotify(vcl::TMessage& m);
    void AddTrayIcon();
    void RemoveTrayIcon();

    uint32_t FDelayTicks = 0;
    uint32_t FDriveLetter = 0;
};

extern TfmMainWnd* fmMainWnd;

// Where the form sends its icon to the notification area: Shell_NotifyIconA,
// or a test's recorder (null restores the system's).
using NotifyIconCall = BOOL (*)(DWORD message, NOTIFYICONDATAA* data);
void SetNotifyIconCall(NotifyIconCall call);

// The letter of the lowest drive in a unit mask; past 'Z' for an empty mask.
char UnitMaskToDriveLetter(DWORD unitMask);
// The playable files of the disc in a CD-ROM drive: the video CD's ".DAT"
// files, else the DVD's "VIDEO_TS.IFO". The list is left alone when none.
bool FindDiscMedia(char driveLetter, vcl::TStringList& list);
// How the Run value names the program: quoted, so that a path with blanks
// starts this program and not the first word of its path.
std::string RunCommandFor(const std::string& programPath);

}  // namespace traywatch
