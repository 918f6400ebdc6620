// The control helpers and the framework's own controls on the Qt adapter, offscreen, driven by
// QtTest mouse events.
#include "UiFixture.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenCtl.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <memory>

namespace vk27 {
namespace {

/// A parent that logs commands and scroll notifications.
class TParentWnd : public TGenWnd {
public:
    // Logs first and then passes the message on to the base class, so logging does not change how
    // the message is handled.
    void HandleMessage(TMessage& message) override
    {
        // The low word is the control's id. The tests give their controls different ids so that
        // the log tells them apart.
        if (message.Id == WM_COMMAND)
            Commands.push_back(static_cast<std::int32_t>(LowWord(message.WParam)));
        // The high word is the spin's new position. The signed 16-bit cast keeps a negative
        // position negative.
        if (message.Id == WM_VSCROLL || message.Id == WM_HSCROLL)
            Scrolls.push_back(static_cast<std::int16_t>(HighWord(message.WParam)));
        TGenWnd::HandleMessage(message);
    }
    std::vector<std::int32_t> Commands;
    std::vector<std::int32_t> Scrolls;

protected:
    ~TParentWnd() = default;
};

class ControlTest : public UiTest {
protected:
    ControlTest()
    {
        Parent = New<TParentWnd>();
        Parent->Create("controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, {});
    }
    ~ControlTest() override
    {
        // The window is destroyed while Parent still holds its reference, and both go before the
        // base fixture's destructor runs.
        Parent->DestroyPlatformWindow();
        Parent = TRef<TParentWnd>();
    }

    QWidget* W(TWndHandle handle) { return Adapter().Widget(handle); }
    // Points are in the control's own coordinates, so (50, 50) lies outside a button of 20 by 20.
    void Press(TWndHandle handle, QPoint at) { QTest::mousePress(W(handle), Qt::LeftButton, {}, at); }
    void Release(TWndHandle handle, QPoint at) { QTest::mouseRelease(W(handle), Qt::LeftButton, {}, at); }
    void Drag(TWndHandle handle, QPoint at) { QTest::mouseMove(W(handle), at); }
    void Flush() { QCoreApplication::processEvents(); }

    TRef<TParentWnd> Parent;
};

TEST_F(ControlTest, TextHelpers)
{
    const TWndHandle edit = CreateEdit(10, 10, 100, 20, Parent->GetHandle(), 5);
    // Text that is too long is cut: 600 characters go in and 511 come back.
    SetText(edit, std::string(600, 'x'));
    EXPECT_EQ(GetText(edit), std::string(511, 'x'));
    struct TCase {
        std::int32_t Decimals;
        double Value;
        const char* Expected;
    };
    // An exact tie goes to the even digit, so 2.5 with no decimals gives 2. The double nearest to
    // -0.0005 lies just past the tie and gives -0.001. The decimals are bounded at both ends: 40
    // is cut to a smaller number, and -3 acts as 0, so 7.7 gives 8.
    const TCase kCases[] = {{2, 3.14159, "3.14"},
                            {0, 2.5, "2"},
                            {3, -0.0005, "-0.001"},
                            {1, 1e6, "1000000.0"},
                            {40, 0.5, "0.50000000000000000"},
                            {-3, 7.7, "8"}};
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Expected);
        SetFloatText(edit, c.Decimals, c.Value);
        EXPECT_EQ(GetText(edit), c.Expected);
    }
    SetIntText(edit, -42);
    EXPECT_EQ(GetText(edit), "-42");
    const TWndHandle list = CreateDropList(10, 40, 100, 20, Parent->GetHandle(), 6);
    // Nothing has been added or selected yet, which reads as -1 rather than as index 0.
    EXPECT_EQ(SelectedListItem(list), -1);
    AddListItem(list, "a");
    AddListItem(list, "b");
    SelectListItem(list, 1);
    EXPECT_EQ(SelectedListItem(list), 1);
    const TWndHandle box = CreateStyledButton("c", BS_CHECKBOX, 10, 70, 100, 20, Parent->GetHandle(), 7);
    EXPECT_FALSE(IsChecked(box));
    Check(box);
    EXPECT_TRUE(IsChecked(box));
    Uncheck(box);
    EXPECT_FALSE(IsChecked(box));
    const TWndHandle three = CreateStyledButton("t", BS_3STATE, 10, 100, 100, 20, Parent->GetHandle(), 8);
    // The indeterminate state is not 0, yet it must not count as checked, so IsChecked cannot
    // simply test for a nonzero state.
    SetCheckState(three, BST_INDETERMINATE);
    EXPECT_FALSE(IsChecked(three));
    SetCheckState(three, BST_CHECKED);
    EXPECT_TRUE(IsChecked(three));
    SetText(edit, "12.5");
    SelectAllText(edit);
    // The selection is read from the Qt widget, which shows the effect of the helper and not just
    // that it ran.
    EXPECT_EQ(qobject_cast<QLineEdit*>(W(edit))->selectedText(), "12.5");
}

TEST_F(ControlTest, SpinNumberStepsBothWaysAndStopsAtItsBounds)
{
    TWndHandle upDown;
    // The last three values are the upper bound 5, the lower bound 0 and the starting position 3.
    const TWndHandle edit = CreateSpinNumber(10, 10, 40, 20, Parent->GetHandle(), upDown, 16, 5, 0, 3);
    ASSERT_FALSE(upDown.IsNone());
    EXPECT_EQ(GetText(edit), "3");
    EXPECT_EQ(GetSpinPos(upDown), 3);
    // The spin is 20 high; a press in its upper half steps up and one in its lower half steps
    // down.
    const QPoint up(8, 3), down(8, 17);
    // A press steps at once, so two presses without a release between them make two steps, from 3
    // to 5.
    Press(upDown, up);
    Press(upDown, up);
    EXPECT_EQ(GetText(edit), "5");
    Press(upDown, up); // at the upper bound: no change, no notification
    Press(upDown, down);
    // From 3, two steps up log 4 and 5, the press at the bound logs nothing, and the step down
    // logs 4.
    EXPECT_EQ(Parent->Scrolls, (std::vector<std::int32_t>{4, 5, 4}));
    // An inverted range: up moves toward the upper value, which is the smaller one.
    SetSpinRange(upDown, 10, 0);
    SetSpinPos(upDown, 7);
    // With the range running from 10 to 0, a step up takes 7 to 6.
    Press(upDown, up);
    EXPECT_EQ(GetSpinPos(upDown), 6);
    EXPECT_EQ(GetText(edit), "6");
    SetSpinPos(upDown, 99);
    // Clamping follows the numeric limits even when the range is inverted, so 99 becomes 10.
    EXPECT_EQ(GetSpinPos(upDown), 10);
    // A horizontal spin sits 2 pixels lower and its right half steps up; a plain one leaves
    // the edit's text alone.
    TWndHandle across;
    const TWndHandle plain = CreateSpinHorizontal(10, 50, 40, 20, Parent->GetHandle(), across, 20, 9, 0, 1);
    // The requested height of 20 leaves a client height of 16.
    EXPECT_EQ(Adapter().GetClientRect(across).Bottom, 16);
    // x = 15 lies in the right half, so the position goes from 1 to 2.
    Press(across, QPoint(15, 5));
    EXPECT_EQ(GetSpinPos(across), 2);
    EXPECT_EQ(GetText(plain), "");
}

TEST_F(ControlTest, ArrowKeysInTheBuddyStepItsSpin)
{
    TWndHandle upDown;
    const TWndHandle edit = CreateSpinNumber(10, 10, 40, 20, Parent->GetHandle(), upDown, 16, 5, 0, 3);
    TWndHandle other;
    // A second pair with a range and position of its own shows whether a key reaches the wrong
    // spin.
    const TWndHandle otherEdit = CreateSpinNumber(10, 40, 40, 20, Parent->GetHandle(), other, 16, 9, 0, 1);
    // Qt gives keyboard focus within an active window, and activation may need the event queue to
    // run. Without the focus the key clicks below would prove nothing, hence the ASSERT.
    Adapter().SetActiveWindow(Parent->GetHandle());
    Adapter().SetFocus(edit);
    QApplication::processEvents();
    ASSERT_EQ(Adapter().GetFocus(), edit);
    QTest::keyClick(Adapter().Widget(edit), Qt::Key_Up);
    QTest::keyClick(Adapter().Widget(edit), Qt::Key_Up);
    QTest::keyClick(Adapter().Widget(edit), Qt::Key_Up); // at the upper bound
    QTest::keyClick(Adapter().Widget(edit), Qt::Key_Down);
    EXPECT_EQ(GetSpinPos(upDown), 4);
    EXPECT_EQ(GetText(edit), "4");
    // Four keys give three notifications, because the third key arrives at the bound of 5 and
    // changes nothing.
    EXPECT_EQ(Parent->Scrolls, (std::vector<std::int32_t>{4, 5, 4}));
    // Only the spin of the focused buddy moves.
    EXPECT_EQ(GetSpinPos(other), 1);
    EXPECT_EQ(GetText(otherEdit), "1");
}

// An ordinary button reports on release. This one reports on the press and stays down until it is
// told to come up, which suits a button that keeps a menu open below it.
TEST_F(ControlTest, MenuButtonReportsAtOnceAndStaysDownUntilReleased)
{
    TRef<TMenuButton> button(New<TMenuButton>(TFrameKind::PushButton));
    ASSERT_TRUE(
        button->CreateButtonWindow("Go", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, Parent->GetHandle(), 31));
    Press(button->GetHandle(), QPoint(5, 5));
    EXPECT_EQ(Parent->Commands, (std::vector<std::int32_t>{31}));
    EXPECT_TRUE(button->IsPressed());
    // Releasing the mouse does not lift the button, so the next press finds it still down and
    // sends no second command.
    Release(button->GetHandle(), QPoint(5, 5));
    Press(button->GetHandle(), QPoint(5, 5)); // still down: nothing more
    EXPECT_EQ(Parent->Commands.size(), 1u);
    // Sending BM_SETSTATE with 0 is what lifts the button.
    Adapter().SendMessage(button->GetHandle(), BM_SETSTATE, 0, 0);
    EXPECT_FALSE(button->IsPressed());
    // The window goes before the local reference does, while the object is still alive to take
    // part.
    button->DestroyPlatformWindow();
}

// Starts with two commands, 11 and 12, and with the first one on the button. Split is a member of
// the derived fixture, so it is destroyed before ControlTest takes the parent window down.
class SplitButtonTest : public ControlTest {
protected:
    // This is in SetUp and not in a constructor because ASSERT_TRUE returns from the function,
    // which GoogleTest does not support in constructors.
    void SetUp() override
    {
        ASSERT_TRUE(Split.Place(10, 100, 120, 22, Parent->GetHandle(), 90));
        Split.AddCommand(11, "Spectrum");
        Split.AddCommand(12, "Pitch");
        // Refresh follows the AddCommand calls because it is the step that brings the button and
        // arrow into line with the list.
        Split.Refresh();
        Split.SetShown(true);
    }
    bool ArrowShown() { return Split.GetArrow()->IsVisible(); }
    bool TextEnabled() { return Adapter().IsWindowEnabled(Split.GetTextButton()); }

    TMenuCtl Split;
};

TEST_F(SplitButtonTest, FirstCommandIsShownAndAClickRepeatsIt)
{
    EXPECT_EQ(GetText(Split.GetTextButton()), "Spectrum");
    EXPECT_TRUE(ArrowShown());
    Adapter().ClickButton(Split.GetTextButton());
    EXPECT_EQ(Parent->Commands, (std::vector<std::int32_t>{11}));
}

// The button keeps the caption of its last command even when the new list lacks it. One command is
// left, but it is not the button's own, so the arrow has to stay as the way to choose it.
TEST_F(SplitButtonTest, CommandGoneFromTheRebuiltListDisablesTheButtonAndShowsTheArrow)
{
    Split.Clear();
    Split.AddCommand(12, "Pitch");
    Split.Refresh();
    EXPECT_EQ(GetText(Split.GetTextButton()), "Spectrum");
    EXPECT_FALSE(TextEnabled());
    EXPECT_TRUE(ArrowShown());
}

// The one command left is the button's own, so the arrow would offer nothing new.
TEST_F(SplitButtonTest, OneCommandWithTheButtonEnabledHidesTheArrow)
{
    Split.Clear();
    Split.AddCommand(11, "Spectrum");
    Split.SetShown(false);
    // Refreshing while the control is hidden must not lose the decision about the arrow, which is
    // checked once the control is shown again.
    Split.Refresh();
    Split.SetShown(true);
    EXPECT_TRUE(TextEnabled());
    EXPECT_FALSE(ArrowShown());
    Split.Clear();
    Split.Refresh();
    // An empty list hides the text button even though SetShown(true) is still in force.
    EXPECT_FALSE(Adapter().IsWindowVisible(Split.GetTextButton()));
}

TEST_F(SplitButtonTest, ChoiceTakesTheButtonAndIsPostedToTheParent)
{
    Split.Clear();
    Split.AddCommand(12, "Pitch");
    Split.Refresh(); // Spectrum has gone: disabled
    // Queues the answer that the popup menu will give, so ShowChoices gets command 12 without a
    // real menu.
    Prompter.PopupAnswers.push_back(12);
    // Puts the arrow down as a press would, so that the wait below can see it come up again.
    Adapter().SendMessage(Split.GetArrow()->GetHandle(), BM_SETSTATE, 1, 0);
    Split.ShowChoices();
    EXPECT_EQ(GetText(Split.GetTextButton()), "Pitch");
    EXPECT_TRUE(TextEnabled());
    EXPECT_FALSE(ArrowShown());
    EXPECT_TRUE(Parent->Commands.empty()); // posted, not sent
    // The posted command arrives through the event queue, so the loop has to run. The wait also
    // covers the arrow's return to its raised state.
    ASSERT_TRUE(RunUntil([&] { return !Parent->Commands.empty() && !Split.GetArrow()->IsPressed(); }));
    EXPECT_EQ(Parent->Commands, (std::vector<std::int32_t>{12}));
    // The choice has become the button's command, so a plain click sends 12 a second time.
    Adapter().ClickButton(Split.GetTextButton());
    EXPECT_EQ(Parent->Commands, (std::vector<std::int32_t>{12, 12}));
}

// After a failed Place, the control must still accept Refresh and SetShown and be deleted exactly
// once, by its owner. A failure path that freed it as well would make the reset a second delete.
TEST_F(ControlTest, SplitButtonThatCannotMakeItsArrowStaysItsOwnersToFree)
{
    auto split = std::make_unique<TMenuCtl>();
    // No parent: neither window can be made.
    EXPECT_FALSE(split->Place(0, 0, 100, 20, TWndHandle{}, 90));
    split->Refresh();
    split->SetShown(true);
    split.reset();
}

TEST_F(ControlTest, DropListIsGivenItsOpenHeightAndShowsItsFace)
{
    // Layouts give a drop list the height of its open list; closed it is one line high.
    const TWndHandle list = CreateDropList(10, 40, 100, 120, Parent->GetHandle(), 6);
    // The size hint gives the height of the closed list. The bound of 60 keeps it well away from
    // the 120 and 200 asked for, so the comparisons below cannot pass by accident.
    const int face = W(list)->sizeHint().height();
    ASSERT_LT(face, 60);
    EXPECT_EQ(W(list)->height(), face);
    // A later move follows the same rule as creation: the height is the smaller of the request and
    // the face, so 200 gives the face and 10 stays 10.
    Adapter().MoveWindow(list, 10, 40, 100, 200, true);
    EXPECT_EQ(W(list)->height(), face);
    Adapter().MoveWindow(list, 10, 40, 100, 10, true); // a smaller height is kept
    EXPECT_EQ(W(list)->height(), 10);
}

class BitButtonTest : public ControlTest {
protected:
    // Makes a button of 20 by 20 with id 40 and a solid red picture, so one red pixel proves that
    // the picture was painted.
    TWndHandle Make(std::uint32_t style)
    {
        const TWndHandle picture = Adapter().CreateBitmap(10, 10);
        Adapter().FillRect(picture, {0, 0, 10, 10}, vk27::RGB(255, 0, 0));
        return TBitButton::CreateBitButton(style, 10, 10, 20, 20, Parent->GetHandle(), 40, picture);
    }
    // Asks with the standard check message: 1 means latched down, 0 means up.
    std::int64_t State(TWndHandle button) { return Adapter().SendMessage(button, BM_GETCHECK, 0, 0); }
};

TEST_F(BitButtonTest, ReleasedOutsideSendsNothing)
{
    const TWndHandle button = Make(0);
    ASSERT_FALSE(button.IsNone());
    Press(button, QPoint(5, 5));
    // The pointer leaves the face while the button is held, so the release that follows cancels
    // the click.
    Drag(button, QPoint(50, 50));
    Release(button, QPoint(50, 50));
    EXPECT_TRUE(Parent->Commands.empty());
    Press(button, QPoint(5, 5));
    // The release need not hit the point of the press, as long as it is inside the button.
    Release(button, QPoint(6, 6));
    EXPECT_EQ(Parent->Commands, (std::vector<std::int32_t>{40}));
    EXPECT_EQ(State(button), 0);
    // The picture is drawn at (3, 4).
    Flush();
    EXPECT_EQ(Adapter().GetPixel(button, 3, 4), vk27::RGB(255, 0, 0));
}

TEST_F(BitButtonTest, PaintingLeavesNothingToPaint)
{
    // A face that asked to be shown again from its own paint would keep the paced steps
    // waiting behind painting for ever.
    const TWndHandle button = Make(kBitButtonLatching);
    // Waits for the first paint, so that what is left waiting later can come only from the state
    // change below.
    ASSERT_TRUE(RunUntil([&] { return Adapter().GetPixel(button, 3, 4) == vk27::RGB(255, 0, 0); }));
    Adapter().SendMessage(button, BM_SETCHECK, 1, 0);
    Flush();
    EXPECT_FALSE(Adapter().IsPaintWaiting());
}

TEST_F(BitButtonTest, LatchingStaysDownUntilTheParentUnchecksIt)
{
    const TWndHandle button = Make(kBitButtonLatching);
    Press(button, QPoint(5, 5));
    Release(button, QPoint(5, 5));
    EXPECT_EQ(State(button), 1);
    EXPECT_EQ(Parent->Commands, (std::vector<std::int32_t>{40}));
    // Unlatching from the parent's side sends no command; the log still holds one entry at the end
    // of the test.
    Adapter().SendMessage(button, BM_SETCHECK, 0, 0);
    EXPECT_EQ(State(button), 0);
    // Released outside: not latched, nothing sent.
    Press(button, QPoint(5, 5));
    Drag(button, QPoint(50, 50));
    Release(button, QPoint(50, 50));
    EXPECT_EQ(State(button), 0);
    EXPECT_EQ(Parent->Commands.size(), 1u);
}

// Numbers are drawn into an off-screen picture, whose pixels can be read without showing the
// panel.
TEST_F(ControlTest, PlotNumDrawsRightAlignedNumbersOffScreen)
{
    TRef<TPlotNum> panel(New<TPlotNum>());
    // Set before Create, so that the picture is there to be read as soon as the window exists.
    panel->SetUsesOwnDC(true);
    ASSERT_TRUE(panel->Create("", WS_CHILD | WS_VISIBLE, 10, 150, 120, 20, Parent->GetHandle()));
    const TWndHandle picture = panel->GetPicture();
    ASSERT_FALSE(picture.IsNone());
    // A new picture is filled with the face colour, so a pixel of another colour counts as ink
    // below.
    EXPECT_EQ(Adapter().GetPixel(picture, 0, 0), kButtonFaceColour);
    // The first argument is the right edge: the number has to end at x = 110 and grow to the left.
    panel->NumberRightAt(110, 2, 8, 2, 3.14159);
    // Nothing is drawn right of the right edge, something left of it.
    bool inked = false;
    for (int x = 60; x < 110; ++x)
        for (int y = 0; y < 20; ++y)
            inked |= Adapter().GetPixel(picture, x, y) != kButtonFaceColour;
    EXPECT_TRUE(inked);
    // Column 110 itself is left out of both checks, and right of it just the middle row is
    // sampled.
    for (int x = 111; x < 120; ++x)
        EXPECT_EQ(Adapter().GetPixel(picture, x, 10), kButtonFaceColour);
    panel->Show();
    Flush();
    panel->DestroyPlatformWindow();
}

} // namespace
} // namespace vk27
