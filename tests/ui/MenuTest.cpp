// Menu bars: commands to the window, gray and check state, texts, rebuilding a submenu.
#include "UiFixture.h"
#include "ui/framework/GenMenu.h"

namespace vk27 {
namespace {

// Builds a menu bar with a submenu and a second submenu nested in it, gives the bar to a logging
// window and triggers items by id through the real Qt adapter. The window's Commands list shows
// which ids arrived. The tests pass either the bar or a submenu handle, since an id is looked up
// in nested submenus too. The bar must be finished before the window is created with it, and it
// ends with that window.
class MenuTest : public UiTest {
protected:
    MenuTest()
    {
        Bar = NewMenuBar();
        File = NewSubMenu();
        Recent = NewSubMenu();
        AppendItem(File, 10, "&Open...\tCtrl+O");
        AppendSeparator(File);
        AppendItem(Recent, 21, "a.dat");
        AppendSubMenu(File, Recent, "&Recent");
        AppendSubMenu(Bar, File, "&File");
        AppendItem(Bar, 30, "&Play!");
        // The fixture takes its own reference, so the object outlives its window and can still be
        // used after a test has destroyed the window.
        Window = New<TLogWnd>(Log);
        Window->AddRef();
        Window->Create("menu", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, {}, Bar);
    }
    ~MenuTest() override
    {
        Window->DestroyPlatformWindow();
        Window->Release();
    }

    TMenuHandle Bar, File, Recent;
    TLog Log;
    TLogWnd* Window = nullptr;
};

TEST_F(MenuTest, ChoosingAnItemSendsItsCommandToTheWindow)
{
    EXPECT_EQ(GetWindowMenu(Window->GetHandle()), Bar);
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar, 10));
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar, 21)); // two levels down
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar, 30)); // on the bar itself
    EXPECT_EQ(Window->Commands, (std::vector<std::uint64_t>{10, 21, 30}));
    EXPECT_FALSE(Adapter().TriggerMenuItem(Bar, 99));
}

TEST_F(MenuTest, GrayAndCheckAreKeptPerItem)
{
    EXPECT_FALSE(IsItemGrayed(Bar, 10));
    EXPECT_TRUE(EnableItem(Bar, 10, false));
    EXPECT_TRUE(IsItemGrayed(Bar, 10));
    EXPECT_TRUE(IsItemGrayed(File, 10)); // the same item through its own submenu
    // A grayed item refuses the trigger, so no command may reach the window.
    EXPECT_FALSE(Adapter().TriggerMenuItem(Bar, 10));
    EXPECT_TRUE(Window->Commands.empty());
    EXPECT_TRUE(CheckItem(Bar, 21, true));
    EXPECT_TRUE(IsItemChecked(Bar, 21));
    EXPECT_FALSE(IsItemChecked(Bar, 10));
    EXPECT_TRUE(CheckItem(Bar, 21, false));
    EXPECT_FALSE(IsItemChecked(Bar, 21));
    // No item has the id 99: both setters report that with false.
    EXPECT_FALSE(EnableItem(Bar, 99, true));
    EXPECT_FALSE(CheckItem(Bar, 99, true));
}

TEST_F(MenuTest, ChoosingACheckedItemLeavesItsMarkToTheWindow)
{
    ASSERT_TRUE(CheckItem(Bar, 21, true));
    // Qt flips the mark of a checkable QAction when it is triggered. Here a set mark must stay set
    // and a cleared one cleared, while the command still arrives.
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar, 21));
    EXPECT_TRUE(IsItemChecked(Bar, 21));
    ASSERT_TRUE(CheckItem(Bar, 21, false));
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar, 21));
    EXPECT_FALSE(IsItemChecked(Bar, 21));
    EXPECT_EQ(Window->Commands, (std::vector<std::uint64_t>{21, 21}));
}

TEST_F(MenuTest, TextsAreReplacedAndSubmenusRebuilt)
{
    EXPECT_EQ(GetItemText(Bar, 10), "&Open...\tCtrl+O");
    EXPECT_TRUE(SetItemText(Bar, 30, "&Stop!"));
    EXPECT_EQ(GetItemText(Bar, 30), "&Stop!");
    // Clearing empties Recent but leaves it attached to File, so the items appended below are
    // reachable from the bar. An unknown id reads as an empty text.
    ClearMenu(Recent);
    EXPECT_EQ(GetItemText(Bar, 21), "");
    AppendItem(Recent, 22, "b.dat");
    AppendItem(Recent, 23, "c d;e.dat");
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar, 23));
    EXPECT_EQ(Window->Commands, (std::vector<std::uint64_t>{23}));
    EXPECT_EQ(GetItemText(File, 22), "b.dat");
}

TEST_F(MenuTest, ClearingAMenuThatHoldsASubmenuFreesBoth)
{
    ClearMenu(File); // holds Recent: its entry goes with it (ASan sees a stale read here)
    EXPECT_EQ(GetItemText(Bar, 10), "");
    // Recent ended together with its entry in File, so its handle finds nothing, while File itself
    // can be filled again.
    EXPECT_FALSE(EnableItem(Recent, 21, false));
    AppendItem(File, 11, "&New");
    ASSERT_TRUE(Adapter().TriggerMenuItem(Bar, 11));
    EXPECT_EQ(Window->Commands, (std::vector<std::uint64_t>{11}));
}

TEST_F(MenuTest, MenuHandlesGoWithTheirWindow)
{
    Window->DestroyPlatformWindow();
    Adapter().ProcessPending();
    EXPECT_FALSE(EnableItem(Bar, 10, false));
    // File was never given to the window directly; it goes because the bar holds it.
    EXPECT_FALSE(Adapter().TriggerMenuItem(File, 10));
    // A menu never given to a window is freed by hand.
    const TMenuHandle loose = NewSubMenu();
    AppendItem(loose, 1, "x");
    DestroyMenu(loose);
    EXPECT_FALSE(EnableItem(loose, 1, false));
}

} // namespace
} // namespace vk27
