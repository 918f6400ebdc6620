// Modal dialogs: the nested loop, nesting, end codes, freeing, the filter dialog's plain radios.
#include "UiFixture.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDlg.h"
#include "ui/framework/MsgLoop.h"

#include <QApplication>
#include <QWidget>

namespace vk27 {
namespace {

// A filter dialog that records what the modal loop asks of it and can refuse OK or its own
// creation. It reports its destruction through a reference to a counter that must outlive it.
class TTestDlg : public TFiltDlg {
public:
    explicit TTestDlg(int& destroyed, bool controls = true) : Destroyed(destroyed), Controls(controls) {}

    // With Controls false the base class is never asked, and the false result makes Create fail.
    bool CreateControls() override { return Controls && TFiltDlg::CreateControls(); }
    bool OkPressed() override
    {
        ++OkCalls;
        // The result decides whether the loop ends: false keeps the dialog open.
        return AllowOk;
    }
    void CancelPressed() override { ++CancelCalls; }

    // Exposes the reference count, so that a test can check who still holds the dialog.
    std::int32_t Count() const { return RefCount; }
    int OkCalls = 0;
    int CancelCalls = 0;
    bool AllowOk = true;

protected:
    ~TTestDlg() { ++Destroyed; }

private:
    int& Destroyed;
    bool Controls;
};

class DialogTest : public UiTest {
protected:
    DialogTest()
    {
        Owner = New<TLogWnd>(OwnerLog);
        // Owner is a raw pointer, so the fixture takes its own reference here and gives it back in
        // the destructor, after the window has gone.
        Owner->AddRef();
        Owner->Create("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, {});
        Adapter().SetActiveWindow(Owner->GetHandle());
        // Activation arrives through the event queue; dialogs take the active window as owner.
        EXPECT_TRUE(RunUntil([&] { return Adapter().GetActiveWindow() == Owner->GetHandle(); }));
    }
    ~DialogTest() override
    {
        Owner->DestroyPlatformWindow();
        Owner->Release();
    }

    // The caller must take charge of the returned dialog, which the tests do with TFreeOnExit. The
    // window that is active at this moment becomes its owner, so where a test calls this matters.
    TTestDlg* MakeDialog(const char* caption, std::int32_t x = 50)
    {
        TTestDlg* dialog = New<TTestDlg>(Destroyed);
        EXPECT_TRUE(dialog->Create(caption, 0, x, 50, 300, 160, Owner->GetHandle()));
        return dialog;
    }

    TLog OwnerLog;
    TLogWnd* Owner = nullptr;
    // Lives in the fixture because it is read after the dialogs that count in it have gone.
    int Destroyed = 0;
};

TEST_F(DialogTest, DefaultControlsSitAtTheRightEdge)
{
    TFreeOnExit<TTestDlg> dialog(MakeDialog("layout"));
    const TRect client = dialog->GetClientRect();
    QWidget* ok = Adapter().Widget(dialog->GetOkButton());
    QWidget* cancel = Adapter().Widget(dialog->GetCancelButton());
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    // The buttons are placed from the client area's right edge: 84 in and 72 wide leaves a margin
    // of 12.
    EXPECT_EQ(ok->geometry(), QRect(client.Right - 84, 14, 72, 25));
    EXPECT_EQ(cancel->geometry(), QRect(client.Right - 84, 52, 72, 25));
    EXPECT_EQ(GetControlText(dialog->GetOkButton()), "OK");
    EXPECT_EQ(GetControlText(dialog->GetCancelButton()), "Cancel");
    // Cancel has control id 2, the same number that RunModal returns for it.
    EXPECT_EQ(GetControl(dialog->GetHandle(), 2), dialog->GetCancelButton());
    QWidget* overwrite = Adapter().Widget(GetControl(dialog->GetHandle(), TFiltDlg::kOverwriteId));
    ASSERT_NE(overwrite, nullptr);
    // This one is placed from the bottom: 36 up and 24 high again leaves 12.
    EXPECT_EQ(overwrite->geometry(), QRect(8, client.Bottom - 36, 80, 24));
    EXPECT_FALSE(dialog->IsVisible()); // made hidden, shown by the modal loop
}

TEST_F(DialogTest, ButtonsEndTheLoopWithTheirCodes)
{
    struct TCase {
        const char* Name;
        std::int32_t Button; // 1 OK, 2 Cancel, 0 close box
        bool AllowOk;
        std::int32_t Expected;
    };
    const TCase cases[] = {{"ok", 1, true, 1}, {"cancel", 2, true, 2}, {"close_box", 0, true, 2}};
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        TFreeOnExit<TTestDlg> dialog(MakeDialog(row.Name));
        dialog->AllowOk = row.AllowOk;
        // RunModal does not return until the dialog ends, so the checks and the click are queued
        // first and run inside its loop.
        Later([&] {
            EXPECT_TRUE(dialog->IsVisible());
            EXPECT_FALSE(Adapter().IsWindowEnabled(Owner->GetHandle()));
            EXPECT_EQ(CurrentDialog(), dialog->GetHandle());
            if (row.Button == 1)
                Adapter().ClickButton(dialog->GetOkButton());
            else if (row.Button == 2)
                Adapter().ClickButton(dialog->GetCancelButton());
            else
                Adapter().TopLevelWidget(dialog->GetHandle())->close();
        });
        EXPECT_EQ(dialog->RunModal(), row.Expected);
        EXPECT_FALSE(dialog->IsVisible());
        EXPECT_TRUE(dialog->HasWindow()); // hidden, not destroyed: the controls can still be read
        EXPECT_TRUE(Adapter().IsWindowEnabled(Owner->GetHandle()));
        EXPECT_TRUE(CurrentDialog().IsNone());
    }
}

TEST_F(DialogTest, RefusedOkKeepsTheDialogOpen)
{
    TFreeOnExit<TTestDlg> dialog(MakeDialog("refuse"));
    dialog->AllowOk = false;
    Later([&] {
        Adapter().ClickButton(dialog->GetOkButton());
        EXPECT_EQ(dialog->OkCalls, 1);
        EXPECT_TRUE(dialog->IsVisible());
        // The refused OK has left the loop running, so the test needs this click to end it.
        Adapter().ClickButton(dialog->GetCancelButton());
    });
    EXPECT_EQ(dialog->RunModal(), 2);
    EXPECT_EQ(dialog->CancelCalls, 1);
}

TEST_F(DialogTest, FreeingAfterRunModalDestroysTheHiddenWindowOnce)
{
    TWndHandle handle;
    {
        TFreeOnExit<TTestDlg> dialog(MakeDialog("free"));
        // The handle is copied because the dialog no longer exists when it is checked below.
        handle = dialog->GetHandle();
        Later([&] { Adapter().ClickButton(dialog->GetOkButton()); });
        EXPECT_EQ(dialog->RunModal(), 1);
        EXPECT_EQ(dialog->Count(), 2); // the holder and Keeper
        EXPECT_EQ(Destroyed, 0);
    }
    // Exactly 1: a missing release would leave 0, and the object must not be destroyed twice by
    // the holder and the window.
    EXPECT_EQ(Destroyed, 1);
    EXPECT_FALSE(Adapter().IsWindow(handle));
}

TEST_F(DialogTest, RefusedControlsFailTheCreation)
{
    // Held by a plain reference, since there will be no window to destroy.
    TRef<TTestDlg> dialog(New<TTestDlg>(Destroyed, false));
    EXPECT_FALSE(dialog->Create("refused", 0, 0, 0, 200, 100, Owner->GetHandle()));
    EXPECT_FALSE(dialog->HasWindow());
    // Without a window the loop is not entered.
    EXPECT_EQ(dialog->RunModal(), 2);
    // Drops the last reference, which shows that the failed creation left none behind.
    dialog = TRef<TTestDlg>();
    EXPECT_EQ(Destroyed, 1);
}

TEST_F(DialogTest, NestedDialogDisablesTheOuterOneAndGivesItBack)
{
    TFreeOnExit<TTestDlg> outer(MakeDialog("outer", 40));
    // Both dialogs are made while Owner is active, so outer does not own inner. It must still be
    // disabled while inner runs.
    TFreeOnExit<TTestDlg> inner(MakeDialog("inner", 80));
    std::int32_t innerResult = -1;
    bool checkedInner = false;
    Later([&] {
        // Queued before the inner loop starts, so it runs inside that loop, two levels deep.
        Later([&] {
            EXPECT_FALSE(Adapter().IsWindowEnabled(outer->GetHandle()));
            EXPECT_FALSE(Adapter().IsWindowEnabled(Owner->GetHandle()));
            EXPECT_EQ(CurrentDialog(), inner->GetHandle());
            // Expectations in a callback that never runs cannot fail, so this flag proves that
            // they were reached.
            checkedInner = true;
            Adapter().ClickButton(inner->GetOkButton());
        });
        innerResult = inner->RunModal();
        // Back in the outer loop: the outer dialog works again and is the current one.
        EXPECT_TRUE(Adapter().IsWindowEnabled(outer->GetHandle()));
        // Ending the inner loop gives back just the outer dialog; Owner stays disabled until the
        // outer loop ends too.
        EXPECT_FALSE(Adapter().IsWindowEnabled(Owner->GetHandle()));
        EXPECT_EQ(CurrentDialog(), outer->GetHandle());
        EXPECT_TRUE(RunUntil([&] { return Adapter().GetActiveWindow() == outer->GetHandle(); }));
        EXPECT_FALSE(inner->IsVisible());
        Adapter().ClickButton(outer->GetCancelButton());
    });
    EXPECT_EQ(outer->RunModal(), 2);
    EXPECT_TRUE(checkedInner);
    EXPECT_EQ(innerResult, 1);
    EXPECT_TRUE(Adapter().IsWindowEnabled(Owner->GetHandle()));
    EXPECT_TRUE(RunUntil([&] { return Adapter().GetActiveWindow() == Owner->GetHandle(); }));
}

TEST_F(DialogTest, DialogDestroyedWithItsOwnerEndsItsLoop)
{
    TFreeOnExit<TTestDlg> dialog(MakeDialog("orphan"));
    // Destroying the owner takes the dialog's window with it, and no button was pressed. The loop
    // has to notice the loss and return the Cancel code, or RunModal would never come back.
    Later([&] { Owner->DestroyPlatformWindow(); });
    EXPECT_EQ(dialog->RunModal(), 2);
    EXPECT_FALSE(dialog->HasWindow());
    EXPECT_TRUE(CurrentDialog().IsNone());
}

TEST_F(DialogTest, NestedDialogsDestroyedWithTheirOwnerEndBothLoops)
{
    TFreeOnExit<TTestDlg> outer(MakeDialog("outer", 40));
    std::int32_t innerResult = -1;
    Later([&] {
        // Made while the outer one is active: the outer dialog owns it.
        TFreeOnExit<TTestDlg> inner(MakeDialog("inner", 80));
        EXPECT_EQ(inner->GetOwner(), outer->GetHandle());
        // One call removes the owner and both dialogs from inside the inner loop. That loop ends
        // first, and the outer one follows once the callback has returned.
        Later([&] { Owner->DestroyPlatformWindow(); });
        innerResult = inner->RunModal();
    });
    EXPECT_EQ(outer->RunModal(), 2);
    EXPECT_EQ(innerResult, 2);
    EXPECT_TRUE(CurrentDialog().IsNone());
}

TEST_F(DialogTest, ReturnAndEscapeAreTheDialogsOkAndCancel)
{
    struct TCase {
        const char* Name;
        Qt::Key Key;
        std::int32_t Expected;
    };
    for (const TCase& row : {TCase{"return", Qt::Key_Return, 1}, TCase{"escape", Qt::Key_Escape, 2}}) {
        SCOPED_TRACE(row.Name);
        TFreeOnExit<TTestDlg> dialog(MakeDialog(row.Name));
        // The key goes to the dialog's own window and not to a button, so the dialog must
        // translate it itself.
        Later([&] { QTest::keyClick(Adapter().Widget(dialog->GetHandle()), row.Key); });
        EXPECT_EQ(dialog->RunModal(), row.Expected);
    }
}

TEST_F(DialogTest, FilterDialogRadiosDoNotToggleThemselves)
{
    TFreeOnExit<TTestDlg> dialog(MakeDialog("filter"));
    const TWndHandle overwrite = GetControl(dialog->GetHandle(), TFiltDlg::kOverwriteId);
    const TWndHandle newChannel = GetControl(dialog->GetHandle(), TFiltDlg::kNewChannelId);
    // Overwrite is the initial choice.
    EXPECT_TRUE(IsButtonChecked(overwrite));
    EXPECT_FALSE(dialog->IsNewChannel());
    // The dialog sets one radio and clears the other in answer to the click, so both sides are
    // checked after each change.
    Adapter().ClickButton(newChannel);
    EXPECT_TRUE(dialog->IsNewChannel());
    EXPECT_FALSE(IsButtonChecked(overwrite));
    // Clicking the checked one keeps it checked.
    Adapter().ClickButton(newChannel);
    EXPECT_TRUE(dialog->IsNewChannel());
    Adapter().ClickButton(overwrite);
    EXPECT_FALSE(dialog->IsNewChannel());
    EXPECT_TRUE(IsButtonChecked(overwrite));
}

TEST_F(DialogTest, OwnerIsTheWindowActiveWhenTheDialogWasMade)
{
    TFreeOnExit<TTestDlg> dialog(MakeDialog("owner"));
    EXPECT_EQ(dialog->GetOwner(), Owner->GetHandle());
}

} // namespace
} // namespace vk27
