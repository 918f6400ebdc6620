// The message loop: quits, the main window's end, the accelerator route, timers and posts.
#include "UiFixture.h"
#include "ui/framework/GenDlg.h"
#include "ui/framework/GenMenu.h"
#include "ui/framework/MsgLoop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <memory>
#include <thread>

namespace vk27 {
namespace {

// Drives the message loop through the real Qt adapter. Code that must run inside a loop is queued
// with Later before MessageLoop or RunModal is entered, so nested Later calls reach ever deeper
// loops and the results come back from the innermost loop outwards. The accelerator tests add a
// menu, a key table and a second window, and read the outcome from the WM_COMMAND list that each
// logging window keeps. Timer and post tests enter no loop of their own but pump events with
// RunUntil. Quit codes, the main window and the key route are set through free functions, so the
// tests and fixtures undo them before they end.
class TPlainDlg : public TGenDlg {
protected:
    ~TPlainDlg() = default;
};

class LoopTest : public UiTest {
protected:
    LoopTest()
    {
        Main = New<TLogWnd>(MainLog);
        // This reference pairs with Release in the destructor. It keeps the object readable after
        // its platform window is gone, as the HasWindow check in one test needs.
        Main->AddRef();
        Main->Create("main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, {});
    }
    ~LoopTest() override
    {
        InstallAccelerators({}, nullptr);
        // Two tests have destroyed this window already by the time this runs, so a second call
        // must do nothing.
        Main->DestroyPlatformWindow();
        Main->Release();
    }

    // The dialog is owned by Main, so destroying Main takes it along and its modal loop answers
    // Cancel. The check is an EXPECT because a gtest ASSERT cannot be used in a function that
    // returns a value.
    TFreeOnExit<TPlainDlg> MakeDialog()
    {
        TFreeOnExit<TPlainDlg> dialog(New<TPlainDlg>());
        EXPECT_TRUE(dialog->Create("dialog", 0, 30, 30, 250, 120, Main->GetHandle()));
        return dialog;
    }

    // The window keeps a reference to this log and counts its own end there, so the log has to
    // outlive the last Release.
    TLog MainLog;
    TLogWnd* Main = nullptr;
};

TEST_F(LoopTest, QuitInsideAModalLoopEndsOnlyThatLoop)
{
    // No expected result is -1, so the value still standing at the end would show that RunModal
    // never returned.
    std::int32_t modalResult = -1;
    Later([&] {
        TFreeOnExit<TPlainDlg> dialog = MakeDialog();
        // Queued before RunModal, so it fires inside the modal loop. That loop consumes the 7 and
        // RunModal gives 0; only the 3 posted afterwards reaches the main loop.
        Later([] { PostQuitMessage(7); });
        modalResult = dialog->RunModal();
        PostQuitMessage(3);
    });
    EXPECT_EQ(MessageLoop(), 3);
    EXPECT_EQ(modalResult, 0);
}

TEST_F(LoopTest, MainWindowDestroyedDuringAModalLoopOfAnotherOwnerEndsTheProgram)
{
    // Destroying this window now quits the program with code 6, which MessageLoop has to return.
    SetMainWindow(Main->GetHandle(), 6);
    TLog otherLog;
    TRef<TLogWnd> other(New<TLogWnd>(otherLog));
    ASSERT_TRUE(other->Create("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, {}));
    std::int32_t modalResult = -1;
    Later([&] {
        // The dialog's owner is the other window, so it survives Main's end. Only the quit ends
        // its loop, hence the result 0 and not the Cancel of an owned dialog.
        TFreeOnExit<TPlainDlg> dialog(New<TPlainDlg>());
        ASSERT_TRUE(dialog->Create("dialog", 0, 30, 30, 250, 120, other->GetHandle()));
        Later([&] { Main->DestroyPlatformWindow(); });
        modalResult = dialog->RunModal();
    });
    EXPECT_EQ(MessageLoop(), 6);
    EXPECT_EQ(modalResult, 0); // its loop took the quit, which was posted again for the main loop
    other->DestroyPlatformWindow();
    // The registration is not part of the fixture, so it is cleared here; otherwise it would still
    // stand when the next test runs.
    SetMainWindow({});
}

TEST_F(LoopTest, MainWindowDestroyedDuringAModalLoopEndsTheProgram)
{
    SetMainWindow(Main->GetHandle(), 5);
    std::int32_t outerResult = -1, innerResult = -1;
    Later([&] {
        TFreeOnExit<TPlainDlg> outer = MakeDialog();
        Later([&] {
            TFreeOnExit<TPlainDlg> inner = MakeDialog();
            // Runs in the third loop down: main, outer, inner. Main's end unwinds them in reverse:
            // the inner RunModal gives 2, then the outer one, and MessageLoop returns 5 last.
            Later([&] { Main->DestroyPlatformWindow(); });
            innerResult = inner->RunModal();
        });
        outerResult = outer->RunModal();
    });
    EXPECT_EQ(MessageLoop(), 5);
    // Both dialogs went with the main window that owns them: Cancel; the main loop took the quit.
    EXPECT_EQ(innerResult, 2);
    EXPECT_EQ(outerResult, 2);
    EXPECT_FALSE(Main->HasWindow());
    SetMainWindow({});
}

// Main carries the menu and is the usual target of the route, while the tests press their keys in
// Other. A command that arrives at Main can therefore only have come through the route, not
// through the focus.
class AccelTest : public LoopTest {
protected:
    AccelTest()
    {
        Bar = NewMenuBar();
        File = NewSubMenu();
        AppendItem(File, 101, "&Open\tCtrl+O");
        AppendItem(File, 103, "&Save");
        AppendSubMenu(Bar, File, "&File");
        SetWindowMenu(Main->GetHandle(), Bar);
        // VK_F1 + 4 is F5, as the function keys have consecutive codes. Command 102 has no menu
        // item and 103 shows no shortcut in its text: the table alone decides which keys work.
        Table = {{'O', kKeyControl, 101}, {VK_F1 + 4, 0, 102}, {'S', kKeyControl | kKeyShift, 103}};
        Other = New<TLogWnd>(OtherLog);
        Other->AddRef();
        Other->Create("other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 420, 0, 200, 100, {});
    }
    ~AccelTest() override
    {
        Other->DestroyPlatformWindow();
        Other->Release();
    }

    QWidget* OtherWidget() { return Adapter().Widget(Other->GetHandle()); }

    TMenuHandle Bar, File;
    TAccelTable Table;
    TLog OtherLog;
    TLogWnd* Other = nullptr;
};

TEST_F(AccelTest, KeysGoToTheInstalledWindowWhateverHasTheFocus)
{
    InstallAccelerators(Main->GetHandle(), &Table);
    QTest::keyClick(OtherWidget(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(OtherWidget(), Qt::Key_F5);
    QTest::keyClick(OtherWidget(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(OtherWidget(), Qt::Key_S, Qt::ControlModifier); // modifiers must match exactly
    QTest::keyClick(OtherWidget(), Qt::Key_X, Qt::ControlModifier);
    // The low word is the command id; the 1 in the high word marks a command that came from an
    // accelerator. Five keys were pressed, but only the first three match an entry.
    EXPECT_EQ(Main->Commands,
              (std::vector<std::uint64_t>{MakeWParam(101, 1), MakeWParam(102, 1), MakeWParam(103, 1)}));
    EXPECT_TRUE(Other->Commands.empty());

    // The last installation wins; none removes the route.
    InstallAccelerators(Other->GetHandle(), &Table);
    QTest::keyClick(OtherWidget(), Qt::Key_F5);
    EXPECT_EQ(Other->Commands, (std::vector<std::uint64_t>{MakeWParam(102, 1)}));
    InstallAccelerators({}, nullptr);
    QTest::keyClick(OtherWidget(), Qt::Key_F5);
    EXPECT_EQ(Other->Commands.size(), 1u);
    EXPECT_EQ(Main->Commands.size(), 3u);
}

TEST_F(AccelTest, GrayedMenuItemSwallowsItsKey)
{
    InstallAccelerators(Main->GetHandle(), &Table);
    // Item 101 sits in the File submenu, yet it is found by its id through the bar.
    EnableItem(Bar, 101, false);
    QTest::keyClick(OtherWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(Main->Commands.empty());
    EnableItem(Bar, 101, true);
    // The same key gives a command once the item is enabled, so the empty list above was due to
    // the graying and not to a missing route.
    QTest::keyClick(OtherWidget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Main->Commands.size(), 1u);
}

TEST_F(AccelTest, RouteIsSuspendedWhileAForeignBoxRuns)
{
    InstallAccelerators(Main->GetHandle(), &Table);
    TQtPlatform& platform = Platform;
    bool pressed = false;
    // Runs inside the box's own loop, since MessageBox below does not return before the box is
    // closed.
    Later([&] {
        EXPECT_TRUE(Adapter().InForeignModal());
        QTest::keyClick(OtherWidget(), Qt::Key_F5);
        pressed = true;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
        else
            ADD_FAILURE() << "no message box";
    });
    // The real box of the platform, not the scripted one.
    EXPECT_EQ(platform.Prompter().MessageBox(Main->GetHandle(), "text", "Caption", MB_OK), IDOK);
    // Without this check the empty command list would also pass if the key had never been pressed.
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(Main->Commands.empty());
    EXPECT_FALSE(Adapter().InForeignModal());
    QTest::keyClick(OtherWidget(), Qt::Key_F5);
    EXPECT_EQ(Main->Commands.size(), 1u);
}

TEST_F(LoopTest, TimerFiresUntilStoppedAndStopsWhenDestroyed)
{
    int ticks = 0, witness = 0;
    // Runs at the same period as the timer under test. Three of its ticks show that enough time
    // has passed for a timer still alive to have fired.
    TInvokeTimer witnessTimer([&](TInvokeTimer&) { ++witness; });
    auto timer = std::make_unique<TInvokeTimer>([&](TInvokeTimer&) { ++ticks; });
    timer->Start(Main, 10);
    EXPECT_TRUE(timer->IsStarted());
    timer->Start(Main, 10); // started already: nothing
    EXPECT_EQ(Adapter().TimerCount(Main->GetHandle()), 1u);
    ASSERT_TRUE(RunUntil([&] { return ticks >= 3; }));
    timer->Stop();
    EXPECT_FALSE(timer->IsStarted());
    EXPECT_EQ(Adapter().TimerCount(Main->GetHandle()), 0u);
    const int stoppedAt = ticks;
    witnessTimer.Start(Main, 10);
    ASSERT_TRUE(RunUntil([&] { return witness >= 3; }));
    EXPECT_EQ(ticks, stoppedAt);

    // Destroyed while running: its platform timer goes with it.
    timer->Start(Main, 10);
    EXPECT_EQ(Adapter().TimerCount(Main->GetHandle()), 2u);
    timer.reset();
    EXPECT_EQ(Adapter().TimerCount(Main->GetHandle()), 1u);
    // Counted from zero again, so that the wait covers only the time after the destruction.
    witness = 0;
    ASSERT_TRUE(RunUntil([&] { return witness >= 3; }));
    EXPECT_EQ(ticks, stoppedAt);
}

TEST_F(LoopTest, TimerOnAWindowThatGoesFirstIsHarmless)
{
    int ticks = 0;
    TInvokeTimer timer([&](TInvokeTimer& self) {
        ++ticks;
        self.Stop();
    });
    TLog log;
    TRef<TLogWnd> window(New<TLogWnd>(log));
    ASSERT_TRUE(window->Create("short", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, {}));
    timer.Start(window.Get(), 10);
    // The timer still counts as started when its window goes; the Stop that follows must cope with
    // that, and the timer must be able to start again on Main.
    window->DestroyPlatformWindow();
    timer.Stop();
    timer.Start(nullptr, 10);
    EXPECT_FALSE(timer.IsStarted());
    timer.Start(Main, 10);
    ASSERT_TRUE(RunUntil([&] { return ticks == 1; }));
    EXPECT_FALSE(timer.IsStarted()); // the callback stopped it
}

// Calls is a plain int because Invoke runs on the user interface thread, even when the post came
// from another one.
class TCounter final : public EInvoke {
public:
    void Invoke() override { ++Calls; }
    int Calls = 0;
};

TEST_F(LoopTest, PostsFromAnotherThreadAllArriveOnTheUserInterfaceThread)
{
    TCounter counter;
    const TWndHandle window = Main->GetHandle();
    constexpr int kPosts = 200;
    std::thread worker([&] {
        for (int i = 0; i < kPosts; ++i)
            PostInvoke(window, counter);
    });
    // All 200 posts are queued before the first event is handled, so none may be lost or merged
    // while the queue is full of them.
    worker.join();
    ASSERT_TRUE(RunUntil([&] { return counter.Calls == kPosts; }));
    EXPECT_FALSE(Adapter().IsMessageWaiting());
}

TEST_F(LoopTest, PostsToGoneTargetsAreDropped)
{
    TLog log;
    TRef<TLogWnd> window(New<TLogWnd>(log));
    ASSERT_TRUE(window->Create("gone", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, {}));
    TCounter alive;
    auto gone = std::make_unique<TCounter>();
    const std::uint64_t goneId = gone->InvokeId();
    window->PostInvoke(alive); // the window goes first
    Main->PostInvoke(*gone);   // the invocable goes first
    Main->PostInvoke(alive);   // a witness that the queue was delivered
    window->DestroyPlatformWindow();
    gone.reset();
    EXPECT_EQ(FindInvocable(goneId), nullptr);
    ASSERT_TRUE(RunUntil([&] { return alive.Calls == 1; }));
    // One more pass over the queue, so that a late delivery to the gone window would raise the
    // count to 2.
    Adapter().ProcessPending();
    EXPECT_EQ(alive.Calls, 1);
    // Ids are never reused.
    TCounter next;
    EXPECT_NE(next.InvokeId(), goneId);
}

TEST_F(LoopTest, MessageBoxesGoThroughThePrompter)
{
    // The answers are used in order: IDNO for the first box and IDCANCEL for the second, which
    // makes TaskMessageOK false. The last two boxes find the script empty and get IDOK.
    Prompter.BoxAnswers = {IDNO, IDCANCEL};
    EXPECT_EQ(Main->MessageBox("Save changes?", "Exit", MB_YESNO), IDNO);
    EXPECT_FALSE(TaskMessageOK("Not a sound file", "Open"));
    EXPECT_EQ(TaskMessage("Done", "Record", MB_OKCANCEL | MB_ICONINFORMATION), IDOK); // script used up
    EXPECT_TRUE(TaskMessageOK("Saved", "Save"));
    ASSERT_EQ(Prompter.Boxes.size(), 4u);
    EXPECT_EQ(Prompter.Boxes[0].Owner, Main->GetHandle());
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Exit");
    // Task messages have no owner window; they carry MB_TASKMODAL on top of the caller's flags
    // instead.
    EXPECT_TRUE(Prompter.Boxes[1].Owner.IsNone());
    EXPECT_EQ(Prompter.Boxes[1].Flags, MB_OK | MB_TASKMODAL);
    EXPECT_EQ(Prompter.Boxes[2].Flags, MB_OKCANCEL | MB_ICONINFORMATION | MB_TASKMODAL);
    EXPECT_EQ(Prompter.Boxes[3].Text, "Saved");
}

} // namespace
} // namespace vk27
