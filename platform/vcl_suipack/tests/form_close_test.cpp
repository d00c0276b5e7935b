// Closing forms: OnClose picks the action, and closing the application's
// main form ends the application. Ending it cannot be undone in a process,
// so that case comes last.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "vcl/Forms.h"

using namespace vcl;

namespace {

class MainForm : public TForm {
public:
    using TForm::TForm;
    const char* ClassName() const override { return "TCloseTestMainForm"; }
};

class OtherForm : public TForm {
public:
    using TForm::TForm;
    const char* ClassName() const override { return "TCloseTestOtherForm"; }
};

bool QuitPosted() {
    MSG msg;
    return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != FALSE;
}

}  // namespace

TEST(FormClose, OnlyTheMainFormEndsTheApplicationAndOnlyWhenOnCloseAllows) {
    MainForm* main = nullptr;
    OtherForm* other = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(other);
    ASSERT_EQ(Application->MainForm, main);

    struct Case {
        const char* what;
        TForm* form;
        TCloseAction action;
        bool visibleAfter;
    } cases[] = {
        {"another form hides", other, caHide, false},
        {"another form freed by its action only hides", other, caFree, false},
        {"another form that refuses stays", other, caNone, true},
        {"the main form that refuses stays", main, caNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.form->OnClose = [&](TObject* sender, TCloseAction& action) {
            EXPECT_EQ(sender, c.form);
            EXPECT_EQ(action, caHide);  // what OnClose is offered
            action = c.action;
        };
        c.form->Show();
        SendMessageA(c.form->Handle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(c.form->Visible(), c.visibleAfter);
        EXPECT_FALSE(Application->Terminated());
        EXPECT_FALSE(QuitPosted());
        c.form->OnClose = nullptr;
    }

    // The main form with the action it is offered: the application ends.
    bool told = false;
    main->OnClose = [&](TObject*, TCloseAction&) { told = true; };
    SendMessageA(main->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(told);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(QuitPosted()) << "the message loop is not told to end";
    Application->DestroyForms();
}
