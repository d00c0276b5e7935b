// The form as laid out: its components, their settings and the events
// bound to the handlers.
#include "MainWnd.h"

namespace traywatch {

using namespace vcl;
using namespace suipack;

// Null until WinMain passes it to Application->CreateForm; the tests keep their own form pointer
// instead.
TfmMainWnd* fmMainWnd = nullptr;

// The whole layout is built in code. The form's own size, font and event bindings come first, then
// each child is created with this form as owner, configured, and parented last.
TfmMainWnd::TfmMainWnd(TComponent* AOwner) : TForm(AOwner) {
    Name = "fmMainWnd";
    Caption = "About Traywatch...";
    Width = 350;
    Height = 319;
    Color = clBtnFace;
    Font.Name = "MS Sans Serif";
    Font.Height = -11;
    MinWidth = 130;
    MinHeight = 50;
    MaxWidth = 1024;
    MaxHeight = 740;
    // Each event lambda captures this, so the events reach this instance's handlers.
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };

    suiForm1 = new TsuiForm(this);
    suiForm1->Name = "suiForm1";
    suiForm1->UIStyle = Protein;
    suiForm1->Caption = "About Traywatch...";
    suiForm1->BorderColor = clBlack;
    suiForm1->BorderWidth = 1;
    suiForm1->Color = 16514043;
    suiForm1->MenuBarColor = 16514043;
    suiForm1->MenuBarHeight = 22;
    suiForm1->TitleFont.Color = clWhite;
    suiForm1->TitleFont.Bold = true;
    suiForm1->ShowAppIcon = false;

    Image1 = new TImage(this);
    Image1->Name = "Image1";
    Image1->SetBounds(12, 37, 100, 244);
    // GetModuleHandleA(nullptr) is this program's own module, so the About picture is read by name
    // from the executable's resources; the About test requires the picture to be present.
    Image1->LoadFromResourceName(GetModuleHandleA(nullptr), "ABOUTPICTURE");
    Image1->SetParent(this);

    Label1 = new TLabel(this);
    Label1->Name = "Label1";
    Label1->Caption = "Traywatch";
    Label1->Font.Name = "Impact";
    Label1->Font.Height = -32;
    Label1->SetBounds(128, 56, 200, 40);
    Label1->SetParent(this);

    Label6 = new TLabel(this);
    Label6->Name = "Label6";
    Label6->Caption = "for Quintaro";
    // The form's font is copied first and Bold is set afterwards; in the other order the copy
    // would clear the bold.
    Label6->Font = Font;
    Label6->Font.Bold = true;
    Label6->SetBounds(131, 100, 160, 16);
    Label6->SetParent(this);

    Label3 = new TLabel(this);
    Label3->Name = "Label3";
    Label3->Caption = "Version 1.0";
    Label3->Font = Font;
    Label3->SetBounds(131, 122, 160, 16);
    Label3->SetParent(this);

    Bevel1 = new TBevel(this);
    Bevel1->Name = "Bevel1";
    Bevel1->Shape = bsBottomLine;
    Bevel1->SetBounds(128, 140, 206, 8);
    Bevel1->SetParent(this);

    suiButton1 = new TsuiButton(this);
    suiButton1->Name = "suiButton1";
    suiButton1->Caption = "OK";
    suiButton1->UIStyle = WinXP;
    suiButton1->SetBounds(254, 280, 80, 23);
    suiButton1->OnClick = [this](TObject* s) { suiButton1Click(s); };
    suiButton1->SetParent(this);

    // ItemHeight and SeparatorHeight are the item heights the menu test measures (21, 5, 21, 21,
    // 21). BarColor, SeparatorColor and SelectedColor are the exact pixel values it reads back
    // from the screen.
    suiPopupMenu1 = new TsuiPopupMenu(this);
    suiPopupMenu1->Name = "suiPopupMenu1";
    suiPopupMenu1->UIStyle = Protein;
    suiPopupMenu1->ItemHeight = 21;
    suiPopupMenu1->SeparatorHeight = 5;
    suiPopupMenu1->BarWidth = 26;
    suiPopupMenu1->BarColor = 13554646;
    suiPopupMenu1->Color = clWhite;
    suiPopupMenu1->SeparatorColor = 8684164;
    suiPopupMenu1->SelectedBorderColor = 12857389;
    suiPopupMenu1->SelectedColor = 12857389;
    suiPopupMenu1->SelectedFontColor = clWhite;
    suiPopupMenu1->FontColor = clBlack;
    suiPopupMenu1->BorderColor = clBlack;
    suiPopupMenu1->Flat = false;
    suiPopupMenu1->UseSystemFont = true;

    // Each item is owned by the popup menu and appended in call order, so the menu reads About,
    // separator, Autorun, Monitor, Exit. The tests address the items by these indices 0 to 4.
    auto item = [this](const char* name, const char* caption, void (TfmMainWnd::*click)(TObject*)) {
        auto* mi = new TMenuItem(suiPopupMenu1);
        mi->Name = name;
        mi->Caption = caption;
        // The member pointer is captured by value; a null handler leaves OnClick unset, as for the
        // separator.
        if (click) mi->OnClick = [this, click](TObject* s) { (this->*click)(s); };
        suiPopupMenu1->Add(mi);
        return mi;
    };
    About1 = item("About1", "About Traywatch...", &TfmMainWnd::About1Click);
    // The default item is the one drawn bold; the test checks MFS_DEFAULT on item 0.
    About1->Default = true;
    N1 = item("N1", "-", nullptr);
    MenuAutoRun = item("MenuAutoRun", "Autorun at Windows startup", &TfmMainWnd::MenuAutoRunClick);
    MenuMonitor = item("MenuMonitor", "Play upon inserting DVD/VCD", &TfmMainWnd::MenuMonitorClick);
    Exit1 = item("Exit1", "Exit", &TfmMainWnd::Exit1Click);

    // The timer starts disabled, and its Enabled state is what the tests call probing. At 2000 ms
    // per tick and kMaxProbes 17, the last probe falls at about 17 × 2 = 34 s after an arrival.
    Timer_DelayEvent = new TTimer(this);
    Timer_DelayEvent->Name = "Timer_DelayEvent";
    Timer_DelayEvent->SetEnabled(false);
    Timer_DelayEvent->SetInterval(kProbeIntervalMs);
    Timer_DelayEvent->OnTimer = [this](TObject* s) { Timer_DelayEventTimer(s); };
}

}  // namespace traywatch
