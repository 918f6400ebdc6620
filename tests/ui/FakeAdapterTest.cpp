// The framework on the fake adapter, without a toolkit: the fake keeps the framework's rules, so
// that window logic elsewhere can be tested with it.
#include "tests/support/FakeWindowAdapter.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/framework/GenClss.h"
#include "ui/framework/GenDlg.h"
#include "ui/framework/GenDraw.h"
#include "ui/framework/GenMenu.h"
#include "ui/framework/MsgLoop.h"

#include <gtest/gtest.h>
#include <vector>

namespace vk27 {
namespace {

// Notes every message id in order, and for WM_COMMAND the command id as well, so tests can check
// what reached the window.
class TCmdWnd : public TGenWnd {
public:
    void HandleMessage(TMessage& message) override
    {
        // Noted before the base class handles the message, so the order holds even if that
        // handling sends further messages.
        Ids.push_back(message.Id);
        // The command id is in the low half of WParam.
        if (message.Id == WM_COMMAND)
            Commands.push_back(LowWord(message.WParam));
        TGenWnd::HandleMessage(message);
    }
    std::vector<std::uint32_t> Ids;
    std::vector<std::uint32_t> Commands;

protected:
    // Protected, so a test cannot make one as a local or delete it; it is made by New and held by
    // a TRef.
    ~TCmdWnd() = default;
};

// Adds no behaviour, so what the tests see is TGenDlg's own.
class TOkDlg : public TGenDlg {
protected:
    ~TOkDlg() = default;
};

class FakeAdapterTest : public testing::Test {
protected:
    FakeAdapterTest()
    {
        // The adapter has to be in place before the first window is made.
        InstallPlatform(&Fake, &Prompter, nullptr);
        Main = New<TCmdWnd>();
        Main->Create("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, {});
        Fake.SetActiveWindow(Main->GetHandle());
    }
    ~FakeAdapterTest() override
    {
        // The accelerators go first because they were installed with a pointer to a table local to
        // the test, which is gone by now.
        InstallAccelerators({}, nullptr);
        Main->DestroyPlatformWindow();
        // Dropped by hand: left to the member's own destructor, the window object would be
        // released after the platform had been taken away.
        Main = TRef<TCmdWnd>();
        InstallPlatform(nullptr, nullptr, nullptr);
    }

    TFakeWindowAdapter Fake;
    TScriptedPrompter Prompter;
    TRef<TCmdWnd> Main;
};

TEST_F(FakeAdapterTest, ModalDialogRunsItsLoopAndGivesTheOwnerBack)
{
    TFreeOnExit<TOkDlg> dialog(New<TOkDlg>());
    // The dialog has no window yet, and its GetOwner answers the active window, which the
    // constructor set to Main.
    ASSERT_TRUE(dialog->Create("dialog", 0, 10, 10, 200, 100, dialog->GetOwner()));
    EXPECT_EQ(dialog->GetOwner(), Main->GetHandle());
    bool ownerDisabled = false;
    // Stands in for the user: the fake runs the script when the modal loop starts, so it must be
    // queued before RunModal.
    Fake.LoopScripts.push_back([&](TFakeWindowAdapter& fake) {
        ownerDisabled = !fake.IsWindowEnabled(Main->GetHandle());
        fake.ClickButton(dialog->GetOkButton());
    });
    EXPECT_EQ(dialog->RunModal(), 1);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(Fake.IsWindowEnabled(Main->GetHandle()));
    EXPECT_EQ(Fake.GetActiveWindow(), Main->GetHandle());
    EXPECT_FALSE(dialog->IsVisible());
}

TEST_F(FakeAdapterTest, QuitInAModalLoopIsTakenThereOnly)
{
    TFreeOnExit<TOkDlg> dialog(New<TOkDlg>());
    ASSERT_TRUE(dialog->Create("dialog", 0, 10, 10, 200, 100, Main->GetHandle()));
    // The quit ends the dialog with 0 and is used up there. The main loop below therefore returns
    // the new code 3 and not the 7 from here.
    Fake.LoopScripts.push_back([](TFakeWindowAdapter&) { PostQuitMessage(7); });
    EXPECT_EQ(dialog->RunModal(), 0);
    PostQuitMessage(3);
    EXPECT_EQ(MessageLoop(), 3);
}

TEST_F(FakeAdapterTest, MenusAndAcceleratorsSendCommands)
{
    const TMenuHandle bar = NewMenuBar();
    const TMenuHandle file = NewSubMenu();
    AppendItem(file, 10, "&Open");
    AppendSubMenu(bar, file, "&File");
    ASSERT_TRUE(SetWindowMenu(Main->GetHandle(), bar));
    // The item is found through the bar although it sits in the submenu.
    ASSERT_TRUE(Fake.TriggerMenuItem(bar, 10));
    const TAccelTable table = {{'O', kKeyControl, 10}};
    // The table is passed by address and so has to outlive the key presses below.
    InstallAccelerators(Main->GetHandle(), &table);
    EXPECT_TRUE(Fake.PressKey({}, 'O', kKeyControl));
    EnableItem(bar, 10, false);
    EXPECT_TRUE(Fake.PressKey({}, 'O', kKeyControl)); // grayed: taken, not run
    // During a foreign modal loop the key is not taken at all, unlike the grayed item, which takes
    // it and does nothing.
    Fake.BeginForeignModal();
    EXPECT_FALSE(Fake.PressKey({}, 'O', kKeyControl));
    Fake.EndForeignModal();
    // One command came from the menu and one from the first key press; the grayed and the foreign
    // press added none.
    EXPECT_EQ(Main->Commands, (std::vector<std::uint32_t>{10, 10}));
}

TEST_F(FakeAdapterTest, TimersAndPostsReachOnlyLivingTargets)
{
    int ticks = 0;
    auto timer = std::make_unique<TInvokeTimer>([&](TInvokeTimer&) { ++ticks; });
    timer->Start(Main.Get(), 100);
    // Each call fires the timer once; the 100 of Start is not waited for.
    Fake.FireTimers();
    Fake.FireTimers();
    EXPECT_EQ(ticks, 2);
    // Destroying the timer must take it off the window's list, or the next FireTimers would call
    // an object that is gone.
    timer.reset();
    EXPECT_TRUE(Fake.Find(Main->GetHandle())->Timers.empty());
    Fake.FireTimers();
    EXPECT_EQ(ticks, 2);

    TInvokeTimer invocable([&](TInvokeTimer&) { ++ticks; });
    TRef<TCmdWnd> gone(New<TCmdWnd>());
    ASSERT_TRUE(gone->Create("gone", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, {}));
    // Both posts are made while both windows live, and one window is destroyed before delivery.
    // Both are taken from the queue, hence 2, but only the one for Main runs, so ticks goes from 2
    // to 3.
    gone->PostInvoke(invocable);
    Main->PostInvoke(invocable);
    gone->DestroyPlatformWindow();
    EXPECT_EQ(Fake.DeliverPosted(), 2u);
    EXPECT_EQ(ticks, 3);
}

// Window kinds the framework offers that no window of the program makes yet.
TEST_F(FakeAdapterTest, HiddenWindowsAreMadeAsAsked)
{
    TRef<TCmdWnd> hidden(New<TCmdWnd>());
    ASSERT_TRUE(hidden->CreateOwnedHidden(Main->GetHandle()));
    ASSERT_NE(Fake.Find(hidden->GetHandle()), nullptr);
    EXPECT_EQ(Fake.Find(hidden->GetHandle())->Params.Parent, Main->GetHandle());
    EXPECT_FALSE(hidden->IsVisible());
    ASSERT_FALSE(hidden->Ids.empty());
    // WM_CREATE must be the first message the window sees, even when it is made hidden.
    EXPECT_EQ(hidden->Ids.front(), WM_CREATE);
    hidden->DestroyPlatformWindow();

    TRef<TGenSup> sup(New<TGenSup>());
    // Unlike the owned window above, this one is a child of Main and asks for its own device
    // context.
    ASSERT_TRUE(sup->CreateOwnDCChildHidden(1, 2, 30, 40, Main->GetHandle(), nullptr));
    ASSERT_NE(Fake.Find(sup->GetHandle()), nullptr);
    EXPECT_TRUE(Fake.Find(sup->GetHandle())->Params.OwnDC);
    EXPECT_EQ(Fake.GetParent(sup->GetHandle()), Main->GetHandle());
    EXPECT_FALSE(sup->IsVisible());
    sup->DestroyPlatformWindow();
    EXPECT_FALSE(sup->HasWindow());
}

TEST_F(FakeAdapterTest, PolylineJoinsItsPointsFromTwoOn)
{
    const TWndHandle page = Fake.CreateRecording(100, 100);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    const TPoint points[] = {{0, 0}, {10, 0}, {10, 10}};
    // Forgets whatever was drawn before, so the counts below belong to Polyline alone.
    Fake.DrawCalls.clear();
    // One point makes no line, and neither does a null array, whatever count comes with it.
    draw.Polyline(points, 1);
    draw.Polyline(nullptr, 3);
    EXPECT_TRUE(Fake.DrawCalls.empty());
    // Three points give two lines, (0,0) to (10,0) and (10,0) to (10,10), each starting where the
    // one before ended.
    draw.Polyline(points, 3);
    ASSERT_EQ(Fake.DrawCalls.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& line = Fake.DrawCalls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(line.What, "line");
        EXPECT_EQ((TPoint{line.A, line.B}), points[i]);
        EXPECT_EQ((TPoint{line.C, line.D}), points[i + 1]);
    }
    // Let go of the page before it is destroyed, so draw is not left attached to a dead handle.
    draw.Detach();
    Fake.DestroyRecording(page);
}

} // namespace
} // namespace vk27
