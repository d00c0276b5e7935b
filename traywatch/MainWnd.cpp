// The form's handlers: the icon and its menu, the two settings, the
// media-arrival broadcast and the probe timer.
#include "MainWnd.h"

#include <dbt.h>
#include <shellapi.h>

#include <cstddef>
#include <memory>

#include "vcl/Registry.h"

namespace traywatch {

using namespace vcl;

namespace {

// The icon is added with the second version of the ANSI structure.
constexpr DWORD kNotifyIconDataSize = NOTIFYICONDATAA_V2_SIZE;
#ifndef _WIN64
static_assert(kNotifyIconDataSize == 488, "NOTIFYICONDATAA, second version");
#endif

BOOL systemNotifyIcon(DWORD message, NOTIFYICONDATAA* data) { return Shell_NotifyIconA(message, data); }
NotifyIconCall notifyIcon = systemNotifyIcon;

bool monitorSetting() {
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    return reg.OpenKey(kSettingsKey, false) && reg.ValueExists(kMonitorValue) && reg.ReadBool(kMonitorValue);
}

}  // namespace

void TfmMainWnd::FormCreate(TObject*) { AddTrayIcon(); }

void TfmMainWnd::FormDestroy(TObject*) { RemoveTrayIcon(); }

void TfmMainWnd::FormClose(TObject*, TCloseAction& Action) {
    if (Application->Terminated()) return;
    // Closing the About box must not end the program: it only hides.
    Action = caNone;
    Hide();
}

void TfmMainWnd::About1Click(TObject*) { Show(); }

void TfmMainWnd::suiButton1Click(TObject*) { Hide(); }

void TfmMainWnd::Exit1Click(TObject*) { Application->Terminate(); }

// A key that can be neither opened nor made leaves the registry without a
// key: the write then raises the class library's registry error, which the
// application's box shows.
void TfmMainWnd::MenuAutoRunClick(TObject*) {
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    reg.OpenKey(kRunKey, true);
    if (MenuAutoRun->Checked)
        reg.DeleteValue(kRunValue);
    else
        reg.WriteString(kRunValue, RunCommandFor(Application->ExeName()));
}

void TfmMainWnd::MenuMonitorClick(TObject*) {
    TRegistry reg;
    reg.RootKey = HKEY_CURRENT_USER;
    reg.OpenKey(kSettingsKey, true);
    reg.WriteBool(kMonitorValue, !MenuMonitor->Checked);
}

void TfmMainWnd::Timer_DelayEventTimer(TObject*) {
    auto list = std::make_unique<TStringList>();
    if (FindDiscMedia(char(FDriveLetter), *list)) {
        for (int i = 0; i < list->Count(); ++i)
            ShellExecuteA(Handle(), "open", kPlayerFile, (*list)[i].c_str(), nullptr, SW_SHOW);
        Timer_DelayEvent->SetEnabled(false);
    }
    list.reset();
    if (FDelayTicks + 1 >= kMaxProbes) Timer_DelayEvent->SetEnabled(false);  // the last probe
    ++FDelayTicks;
}

void TfmMainWnd::Dispatch(TMessage& m) {
    switch (m.Msg) {
        case WM_DEVICECHANGE: WMDeviceChange(m); break;
        case WM_TRAYNOTIFY: WMTrayNotify(m); break;
        default: TForm::Dispatch(m); break;
    }
}

void TfmMainWnd::WMDeviceChange(TMessage& m) {
    m.Result = 0;
    if (!monitorSetting() || m.WParam != DBT_DEVICEARRIVAL || !m.LParam) return;
    // The broadcast comes from outside: read only what its header says it holds.
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(m.LParam);
    constexpr size_t kVolumeSize = offsetof(DEV_BROADCAST_VOLUME, dbcv_flags) + sizeof(WORD);
    if (header->dbch_devicetype != DBT_DEVTYP_VOLUME || header->dbch_size < kVolumeSize) return;
    const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header);
    if (!(volume->dbcv_flags & DBTF_MEDIA)) return;
    FDelayTicks = 0;
    FDriveLetter = uint32_t(UnitMaskToDriveLetter(volume->dbcv_unitmask));
    Timer_DelayEvent->SetEnabled(true);
}

void TfmMainWnd::WMTrayNotify(TMessage& m) {
    m.Result = 0;
    UINT mouse = UINT(m.LParam);
    if (mouse != WM_LBUTTONUP && mouse != WM_RBUTTONUP) return;
    {
        TRegistry reg;
        reg.RootKey = HKEY_CURRENT_USER;
        MenuAutoRun->Checked = reg.OpenKey(kRunKey, false) && !reg.ReadString(kRunValue).empty();
    }
    MenuMonitor->Checked = monitorSetting();
    POINT p{};
    GetCursorPos(&p);
    SetForegroundWindow(Handle());
    suiPopupMenu1->Popup(p.x, p.y);
    PostMessageA(Handle(), WM_NULL, 0, 0);
}

void TfmMainWnd::AddTrayIcon() {
    NOTIFYICONDATAA nid{};
    nid.cbSize = kNotifyIconDataSize;
    nid.hWnd = Handle();
    nid.uID = TRAY_ICON_ID;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = WM_TRAYNOTIFY;
    nid.hIcon = Application->Icon();
    lstrcpynA(nid.szTip, kIconTip, sizeof nid.szTip);
    notifyIcon(NIM_ADD, &nid);
}

void TfmMainWnd::RemoveTrayIcon() {
    NOTIFYICONDATAA nid{};
    nid.cbSize = kNotifyIconDataSize;
    nid.hWnd = Handle();
    nid.uID = TRAY_ICON_ID;
    notifyIcon(NIM_DELETE, &nid);
}

void SetNotifyIconCall(NotifyIconCall call) { notifyIcon = call ? call : systemNotifyIcon; }

}  // namespace traywatch
