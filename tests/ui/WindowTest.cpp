// Window objects: creation, message order, lifetime with Keeper, support windows.
#include "UiFixture.h"
#include "ui/framework/GenClss.h"
#include "ui/framework/MsgLoop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <string>

namespace vk27 {
namespace {

using WindowTest = UiTest;

TEST_F(WindowTest, MessagesArriveInOrderAndDestroyEndsTheObject)
{
    TLog log;
    // A plain pointer without a reference of its own: the object ends with its window, so after
    // WM_CLOSE the test may use just the log and the handle.
    TLogWnd* window = New<TLogWnd>(log);
    ASSERT_TRUE(window->Create("log", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, {}));
    // Only Keeper holds the object.
    EXPECT_EQ(window->Count(), 1);
    const TWndHandle handle = window->GetHandle();
    window->Place(10, 10, 240, 120);
    // The client area is the full size given to Place; no frame is taken off.
    EXPECT_EQ(window->GetClientRect(), (TRect{0, 0, 240, 120}));
    // A size from a preset list that no screen holds is cut, not allocated.
    window->Place(10, 10, 240, 1 << 30);
    EXPECT_EQ(window->GetClientRect().Bottom, 16384);
    window->Place(10, 10, 240, 120);
    Adapter().SendMessage(handle, WM_CLOSE, 0, 0);
    // Creation logs no size of its own, so the three WM_SIZE belong to the three Place calls. The
    // default handling of WM_CLOSE then destroys the window.
    EXPECT_EQ(log.Ids,
              (std::vector<std::uint32_t>{WM_CREATE, WM_SIZE, WM_SIZE, WM_SIZE, WM_CLOSE, WM_DESTROY}));
    EXPECT_EQ(log.Destroyed, 1);
    EXPECT_FALSE(Adapter().IsWindow(handle));
}

TEST_F(WindowTest, ParentIsDestroyedBeforeItsChildren)
{
    // The logs are declared before the references, so they still exist when the destructors of the
    // windows count into them.
    TLog parentLog, childLog;
    std::vector<std::string> order;
    TRef<TLogWnd> parent(New<TLogWnd>(parentLog));
    TRef<TLogWnd> child(New<TLogWnd>(childLog));
    ASSERT_TRUE(parent->Create("parent", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, {}));
    ASSERT_TRUE(child->Create("", WS_CHILD | WS_VISIBLE, 5, 5, 50, 50, parent->GetHandle(), 7));
    EXPECT_EQ(Adapter().GetParent(child->GetHandle()), parent->GetHandle());
    const std::size_t parentBefore = parentLog.Ids.size();
    parent->DestroyPlatformWindow();
    // The parent hears exactly one more message, its own WM_DESTROY; nothing of the child's end is
    // sent to it.
    ASSERT_EQ(parentLog.Ids.size(), parentBefore + 1);
    EXPECT_EQ(parentLog.Ids.back(), WM_DESTROY);
    EXPECT_EQ(childLog.Ids.back(), WM_DESTROY);
    EXPECT_FALSE(child->HasWindow());
    EXPECT_EQ(child->Count(), 1); // only our holder: the child's Keeper went with its window
}

TEST_F(WindowTest, SecondCreateReplacesTheWindowAndKeepsTheObject)
{
    TLog log;
    TRef<TLogWnd> window(New<TLogWnd>(log));
    ASSERT_TRUE(window->Create("first", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, {}));
    const TWndHandle first = window->GetHandle();
    // Two holders: the test's TRef and Keeper, which holds the object as long as there is a
    // window.
    EXPECT_EQ(window->Count(), 2);
    // The old window is destroyed, with its WM_DESTROY, before the new one is created. The TRef
    // carries the object over the moment in between, and Keeper's reference is there again
    // afterwards, so the count is back at 2.
    ASSERT_TRUE(window->Create("second", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, {}));
    EXPECT_FALSE(Adapter().IsWindow(first));
    EXPECT_TRUE(window->HasWindow());
    EXPECT_FALSE(window->GetHandle() == first);
    EXPECT_EQ(log.Destroyed, 0);
    EXPECT_EQ(window->Count(), 2);
    EXPECT_EQ(log.Ids, (std::vector<std::uint32_t>{WM_CREATE, WM_DESTROY, WM_CREATE}));
    EXPECT_EQ(Adapter().GetWindowText(window->GetHandle()), "second");
    window->DestroyPlatformWindow();
    EXPECT_EQ(window->Count(), 1);
}

TEST_F(WindowTest, RefusedCreationLeavesNoWindowThatReachesTheObject)
{
    TLog log;
    // Answering -1 to WM_CREATE refuses the creation.
    TRef<TLogWnd> window(New<TLogWnd>(log, -1));
    EXPECT_FALSE(window->Create("refused", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, {}));
    EXPECT_FALSE(window->HasWindow());
    // Keeper's reference was given back on the failure; a leaked one would show as 2 here and keep
    // the object alive below.
    EXPECT_EQ(window->Count(), 1);
    // Handles pending events while the object still exists, so that a leftover one would show up
    // before the last reference goes.
    Adapter().ProcessPending();
    window = TRef<TLogWnd>();
    EXPECT_EQ(log.Destroyed, 1);
}

TEST_F(WindowTest, FreeingAWindowObjectWithItsWindowStopsItsMessages)
{
    TLog log;
    TWndHandle handle;
    {
        TRef<TLogWnd> window(New<TLogWnd>(log));
        // Without Keeper the window does not hold its object, so the object can end before its
        // window has been destroyed.
        window->SetKeeper(nullptr);
        ASSERT_TRUE(window->Create("free", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, {}));
        handle = window->GetHandle();
        window->Free();
    }
    EXPECT_EQ(log.Destroyed, 1);
    // The object is gone, so the message must be answered with 0 without reaching it.
    EXPECT_EQ(Adapter().SendMessage(handle, WM_CLOSE, 0, 0), 0);
}

TEST_F(WindowTest, TextThatIsNotUtf8IsReadAsLatin1)
{
    TLog log;
    TRef<TLogWnd> window(New<TLogWnd>(log));
    // A lone E9 byte at the end is not valid UTF-8. Read as Latin-1 it is the letter U+00E9, which
    // comes back in UTF-8 as C3 A9.
    ASSERT_TRUE(window->Create("caf\xE9", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, {}));
    EXPECT_EQ(Adapter().GetWindowText(window->GetHandle()), "caf\xC3\xA9");
    // Valid UTF-8 must pass unchanged; read as Latin-1, its two bytes would turn into two letters.
    Adapter().SetWindowText(window->GetHandle(), "\xC3\xA5r");
    EXPECT_EQ(Adapter().GetWindowText(window->GetHandle()), "\xC3\xA5r");
    window->DestroyPlatformWindow();
}

TEST_F(WindowTest, HelpersWithoutAWindowDoNothing)
{
    TLog log;
    TRef<TLogWnd> window(New<TLogWnd>(log));
    // Without a window there is a fixed rectangle to calculate with, not an empty one.
    EXPECT_EQ(window->GetClientRect(), (TRect{0, 0, 1024, 1024}));
    EXPECT_FALSE(window->IsVisible());
    window->InvalidateAll();
    window->ScrollContent(5);
    window->SetCursorShape(2);
    window->DestroyPlatformWindow();
    // None of the helpers may have produced a message.
    EXPECT_TRUE(log.Ids.empty());
}

// A support object that records what its window told it.
class TLogSup : public TGenSup {
public:
    std::vector<std::string> Calls;
    bool Cursor = false;
    bool CloseDestroys = false;
    TPoint CursorAt;
    // Points to a counter owned by the test; null means that nobody counts.
    int* Freed = nullptr;

    void WindowCreated() override { Calls.push_back("created"); }
    void WindowDestroyed() override { Calls.push_back("destroyed"); }
    void MouseDrag(std::int32_t x, std::int32_t y) override
    {
        Calls.push_back("drag " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseReleased() override { Calls.push_back("released"); }
    void MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind) override
    {
        Calls.push_back("button " + std::to_string(kind) + " " + std::to_string(x) + "," + std::to_string(y));
        // The call is logged before the base class handles it, so whatever the base handler calls
        // in turn is logged behind it.
        TGenSup::MouseButton(x, y, kind);
    }
    bool SetCursorAt(std::int32_t x, std::int32_t y) override
    {
        // Stored even when the answer is false, so a test can check the position in both cases.
        CursorAt = {x, y};
        if (Cursor)
            GetWindow()->SetCursorShape(2);
        // True keeps the shape set here; false leaves the choice to the window, which falls back
        // to the arrow.
        return Cursor;
    }
    void CloseRequested() override
    {
        // Logged before the window may be destroyed, so "close" stands in front of "destroyed".
        Calls.push_back("close");
        if (CloseDestroys)
            DestroyPlatformWindow();
    }
    void ContextMenu(std::int32_t x, std::int32_t y) override
    {
        std::unique_ptr<TGenPopup> popup = GetWindow()->NewPopup();
        popup->AddItem(31, "&Copy");
        popup->AddSeparator();
        popup->AddItem(32, "Paste");
        // Track blocks until the popup is answered and returns the chosen id, or 0 for none.
        Chosen = popup->Track(x, y);
    }
    void Paint(TWndDraw& draw, const TRect&) override
    {
        // A red square in columns and rows 0 to 19 and a blue line in row 30; the paint test reads
        // its pixels by these positions.
        draw.FillRect({0, 0, 20, 20}, TGenWnd::SolidBrush(vk27::RGB(255, 0, 0)));
        draw.SetPen(1, vk27::RGB(0, 0, 255));
        draw.Line(0, 30, 10, 30);
        ++Paints;
    }
    // Starts at -1, so that a popup closed without a choice (0) differs from one that never ran.
    std::int32_t Chosen = -1;
    int Paints = 0;
    std::int32_t Count() const { return RefCount; }

protected:
    ~TLogSup()
    {
        if (Freed != nullptr)
            ++*Freed;
    }
};

void SendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    // Qt leaves the button just released out of the held buttons, so a release carries none, while
    // a press or a drag carries its button.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    // sendEvent handles the event before it returns, so the caller can check the result at once
    // and the event may live on the stack.
    QApplication::sendEvent(widget, &event);
}

class SupportTest : public UiTest {
protected:
    SupportTest()
    {
        Sup = New<TLogSup>();
        // The fixture's own reference keeps the support object alive after its window is gone, so
        // the tests can still read Calls and Count.
        Sup->AddRef();
        Sup->Freed = &Freed;
    }
    // Runs before the members are destroyed, so the support object's destructor can still count
    // into Freed.
    ~SupportTest() override { Sup->Release(); }

    TLogSup* Sup;
    int Freed = 0;
};

TEST_F(SupportTest, CloseBoxDoesNothingUnlessTheSupportActs)
{
    ASSERT_TRUE(Sup->CreateSupportWindow("support", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, {}, {}));
    const TWndHandle handle = Sup->GetHandle();
    // Qt's close request reaches the support object as CloseRequested. The object does nothing
    // yet, so the window has to stay.
    Adapter().TopLevelWidget(handle)->close();
    EXPECT_TRUE(Adapter().IsWindow(handle));
    Sup->CloseDestroys = true;
    Adapter().TopLevelWidget(handle)->close();
    EXPECT_FALSE(Adapter().IsWindow(handle));
    // Two requests but a single end: the first one was logged and had no effect.
    EXPECT_EQ(Sup->Calls, (std::vector<std::string>{"created", "close", "close", "destroyed"}));
    // Both links are broken: only the fixture holds the support object now.
    EXPECT_EQ(Sup->GetWindow(), nullptr);
    EXPECT_EQ(Sup->Count(), 1);
}

TEST_F(SupportTest, MouseReachesTheSupportWithCaptureOrder)
{
    TLog log;
    TRef<TLogWnd> parent(New<TLogWnd>(log));
    ASSERT_TRUE(parent->Create("parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, {}));
    ASSERT_TRUE(Sup->CreateChild(10, 10, 100, 80, parent->GetHandle()));
    // The mouse positions below are relative to this child widget, not to the parent that it lies
    // in at (10,10).
    QWidget* widget = Adapter().Widget(Sup->GetHandle());
    SendMouse(widget, QEvent::MouseMove, Qt::NoButton, {1, 1}); // not captured: no drag
    SendMouse(widget, QEvent::MouseButtonPress, Qt::LeftButton, {5, 6});
    SendMouse(widget, QEvent::MouseMove, Qt::LeftButton, {7, 8});
    SendMouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, {9, 10});
    SendMouse(widget, QEvent::MouseMove, Qt::NoButton, {11, 12});
    // The press itself is followed by a drag at the same point, 5,6. After the release the capture
    // is gone, so the move to 11,12 logs nothing.
    EXPECT_EQ(Sup->Calls, (std::vector<std::string>{"created", "button 1 5,6", "drag 5,6", "drag 7,8",
                                                    "button 2 9,10", "released"}));
    // The child window goes with its parent, and its support object is told.
    parent->DestroyPlatformWindow();
    EXPECT_EQ(Sup->Calls.back(), "destroyed");
}

TEST_F(SupportTest, SetCursorFallsBackToTheArrow)
{
    ASSERT_TRUE(Sup->CreateSupportWindow("cursor", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, {}, {}));
    const TWndHandle handle = Sup->GetHandle();
    QWidget* widget = Adapter().Widget(handle);
    // Sets another shape first, so that the arrow seen below must come from the fallback and not
    // from the initial state.
    Sup->GetWindow()->SetCursorShape(3);
    SendMouse(widget, QEvent::MouseMove, Qt::NoButton, {40, 50});
    EXPECT_EQ(Sup->CursorAt, (TPoint{40, 50}));
    EXPECT_EQ(Adapter().GetCursorShape(handle), 0);
    EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
    Sup->Cursor = true;
    SendMouse(widget, QEvent::MouseMove, Qt::NoButton, {41, 51});
    // This time SetCursorAt sets shape 2 and answers true, so the cross stays.
    EXPECT_EQ(widget->cursor().shape(), Qt::CrossCursor);
    Sup->DestroyPlatformWindow();
}

TEST_F(SupportTest, RightButtonPopupAnswersTheScriptedChoice)
{
    ASSERT_TRUE(Sup->CreateSupportWindow("popup", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, {}, {}));
    // Track goes through the installed prompter, which is the scripted one here, so it returns 32
    // without opening a menu.
    Prompter.PopupAnswers = {32};
    SendMouse(Adapter().Widget(Sup->GetHandle()), QEvent::MouseButtonPress, Qt::RightButton, {20, 30});
    EXPECT_EQ(Sup->Chosen, 32);
    ASSERT_EQ(Prompter.Popups.size(), 1u);
    const std::vector<TPopupItem>& items = Prompter.Popups[0];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Id, 31);
    EXPECT_EQ(items[0].Text, "&Copy");
    // The separator reaches the prompter as an item with the id 0.
    EXPECT_EQ(items[1].Id, 0);
    // Nothing scripted: nothing chosen.
    SendMouse(Adapter().Widget(Sup->GetHandle()), QEvent::MouseButtonPress, Qt::RightButton, {20, 30});
    EXPECT_EQ(Sup->Chosen, 0);
    Sup->DestroyPlatformWindow();
}

TEST_F(SupportTest, PaintDrawsOnTheSurfaceAndScrollMovesIt)
{
    ASSERT_TRUE(Sup->CreateSupportWindow("paint", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 60, {}, {}));
    const TWndHandle handle = Sup->GetHandle();
    Sup->GetWindow()->UpdateNow();
    ASSERT_TRUE(RunUntil([&] { return Sup->Paints > 0; }));
    EXPECT_EQ(Adapter().GetPixel(handle, 5, 5), vk27::RGB(255, 0, 0));
    // The line runs from x 0 to 10, so 9 is its last drawn column.
    EXPECT_EQ(Adapter().GetPixel(handle, 9, 30), vk27::RGB(0, 0, 255));
    // The end point of a line is not drawn.
    EXPECT_EQ(Adapter().GetPixel(handle, 10, 30), kButtonFaceColour);
    EXPECT_EQ(Adapter().GetPixel(handle, 50, 50), kButtonFaceColour);
    // Taken before the scroll, so that the wait below ends with a paint that came after it.
    const int paints = Sup->Paints;
    Sup->GetWindow()->ScrollContent(30);
    // The square moved right by 30 and now covers columns 30 to 49; column 35 was background
    // before.
    EXPECT_EQ(Adapter().GetPixel(handle, 35, 5), vk27::RGB(255, 0, 0));
    Sup->GetWindow()->UpdateNow();
    ASSERT_TRUE(RunUntil([&] { return Sup->Paints > paints; }));
    EXPECT_EQ(Adapter().GetPixel(handle, 5, 5),
              vk27::RGB(255, 0, 0)); // the uncovered strip was painted again
    Sup->DestroyPlatformWindow();
}

TEST_F(SupportTest, WaitingPaintIsSeenAndDispatchedOnRequest)
{
    ASSERT_TRUE(Sup->CreateSupportWindow("waiting", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 60, {}, {}));
    // Waits until the first paint is done and none is left over, so that the count taken next
    // changes only through the request below.
    ASSERT_TRUE(RunUntil([&] { return Sup->Paints > 0 && !Adapter().IsPaintWaiting(); }));
    const int paints = Sup->Paints;
    Sup->InvalidateRect({0, 0, 10, 10});
    EXPECT_TRUE(Adapter().IsPaintWaiting());
    EXPECT_TRUE(Adapter().DispatchOnePaint());
    // One invalid area gives one paint, and a second dispatch finds nothing to do.
    EXPECT_EQ(Sup->Paints, paints + 1);
    EXPECT_FALSE(Adapter().IsPaintWaiting());
    EXPECT_FALSE(Adapter().DispatchOnePaint());
    // A hidden window's invalid area holds nothing back.
    Sup->Show(false);
    Sup->InvalidateAll();
    EXPECT_FALSE(Adapter().IsPaintWaiting());
    Sup->DestroyPlatformWindow();
}

TEST_F(SupportTest, DrawingObjectIsReusedAndRestoredAfterEachUse)
{
    ASSERT_TRUE(Sup->CreateSupportWindow("draw", WS_OVERLAPPEDWINDOW, 0, 0, 100, 60, {}, {}));
    TWndDraw* first = nullptr;
    ASSERT_TRUE(Sup->BeginDraw(first));
    first->SetPen(3, vk27::RGB(0, 255, 0));
    TWndDraw* nested = Sup->GetDraw();
    EXPECT_NE(nested, first); // the cached one is attached: a fresh one
    // The inner drawing object is given back before the outer one, which stays attached meanwhile.
    Sup->EndDraw(nested);
    Sup->EndDraw(first);
    TWndDraw* again = nullptr;
    ASSERT_TRUE(Sup->BeginDraw(again));
    EXPECT_EQ(again, first);
    // If the green pen of width 3 had survived, row 40 would be green and row 41 would be covered
    // too.
    again->Line(0, 40, 20, 40); // the default pen again: one black pixel wide
    EXPECT_EQ(Adapter().GetPixel(Sup->GetHandle(), 5, 40), vk27::RGB(0, 0, 0));
    EXPECT_EQ(Adapter().GetPixel(Sup->GetHandle(), 5, 41), kButtonFaceColour);
    Sup->EndDraw(again);
    Sup->DestroyPlatformWindow();
    TWndDraw* none = nullptr;
    // After the window is gone BeginDraw fails and leaves the pointer null.
    EXPECT_FALSE(Sup->BeginDraw(none));
    EXPECT_EQ(none, nullptr);
}

TEST_F(SupportTest, BitmapIsDrawnOffScreenAndCopiedInOneBlock)
{
    ASSERT_TRUE(Sup->CreateSupportWindow("bitmap", WS_OVERLAPPEDWINDOW, 0, 0, 100, 60, {}, {}));
    TWndBitmap bitmap;
    TWndDraw* draw = nullptr;
    // The bitmap has no size yet, so there is nothing to draw on.
    EXPECT_FALSE(Sup->BeginBitmapDraw(bitmap, draw));
    bitmap.Resize(0, 10);
    // This would be ten thousand million pixels. The refusal leaves the width at 0.
    bitmap.Resize(100000, 100000); // refused, not gigabytes
    EXPECT_EQ(bitmap.GetWidth(), 0);
    bitmap.Resize(40, 20);
    ASSERT_TRUE(Sup->BeginBitmapDraw(bitmap, draw));
    draw->FillRect({0, 0, 40, 20}, TGenWnd::SolidBrush(vk27::RGB(0, 128, 0)));
    Sup->EndDraw(draw);
    // (39,19) is the last pixel of a 40 x 20 bitmap, so the fill reached its far corner.
    EXPECT_EQ(Adapter().GetPixel(bitmap.GetDC().Surface, 39, 19), vk27::RGB(0, 128, 0));
    ASSERT_TRUE(Sup->BeginDraw(draw));
    // Partly outside the window and partly outside the bitmap: clipped to both.
    draw->CopyFrom(bitmap, 80, 50, 40, 20, 0, 0);
    // Starts 30 columns left of the window: bitmap columns 30 to 39 land in window columns 0 to 9,
    // rows 0 to 19.
    draw->CopyFrom(bitmap, -30, 0, 40, 20, 0, 0);
    Sup->EndDraw(draw);
    const TWndHandle window = Sup->GetHandle();
    EXPECT_EQ(Adapter().GetPixel(window, 99, 59), vk27::RGB(0, 128, 0));
    EXPECT_EQ(Adapter().GetPixel(window, 79, 59), kButtonFaceColour);
    EXPECT_EQ(Adapter().GetPixel(window, 9, 19), vk27::RGB(0, 128, 0));
    EXPECT_EQ(Adapter().GetPixel(window, 10, 19), kButtonFaceColour);
    EXPECT_EQ(Adapter().GetPixel(window, 9, 20), kButtonFaceColour);
    // A new size is a new, white bitmap.
    bitmap.Resize(10, 10);
    EXPECT_EQ(Adapter().GetPixel(bitmap.GetDC().Surface, 5, 5), vk27::RGB(255, 255, 255));
    Sup->DestroyPlatformWindow();
}

TEST_F(SupportTest, PaletteBitmapIsStretchedTopSideUp)
{
    ASSERT_TRUE(Sup->CreateSupportWindow("palette", WS_OVERLAPPEDWINDOW, 0, 0, 100, 60, {}, {}));
    TDIBitmap dib;
    ASSERT_TRUE(dib.Allocate(2, 2));
    dib.MakePalette();
    // The end of each range is not included: columns 0 and 1, row 0. Rows are counted from the
    // bottom.
    dib.FillArea(0, 2, 0, 1, 192); // the bottom row: yellow
    dib.FillArea(0, 2, 1, 2, 194); // the top row: red
    TWndDraw* draw = nullptr;
    ASSERT_TRUE(Sup->BeginDraw(draw));
    // Each source pixel becomes a block of 10 x 10. (5,5) falls into the top row and (15,15) into
    // the bottom one, while column 20 lies just outside.
    dib.Stretch(*draw, 0, 0, 20, 20, 0, 0, 2, 2);
    const TWndHandle window = Sup->GetHandle();
    EXPECT_EQ(Adapter().GetPixel(window, 5, 5), vk27::RGB(255, 0, 0));
    EXPECT_EQ(Adapter().GetPixel(window, 15, 15), vk27::RGB(255, 255, 0));
    EXPECT_EQ(Adapter().GetPixel(window, 20, 5), kButtonFaceColour);

    // A bitmap whose pixels are the palette bitmap's bytes, copied with rows from the top.
    TDIBitmap section;
    section.MakePalette();
    TWndBitmap bitmap;
    // Resize gives the palette bitmap its 4 x 4 pixels, so SetPixel may follow only after it.
    bitmap.Resize(&section, 4, 4);
    ASSERT_TRUE(bitmap.IsDIB());
    // Row 3 of four is the top one when counted from the bottom, so it lands in window row 0 at
    // column 30.
    section.SetPixel(0, 3, 193);
    draw->CopyFrom(bitmap, 30, 0, 4, 4, 0, 0);
    Sup->EndDraw(draw);
    EXPECT_EQ(Adapter().GetPixel(window, 30, 0), vk27::RGB(0, 255, 0));
    EXPECT_EQ(Adapter().GetPixel(window, 30, 3), vk27::RGB(0, 0, 0));
    Sup->DestroyPlatformWindow();
}

TEST_F(SupportTest, StretchedPaletteBitmapMatchesItsGoldenImage)
{
    ASSERT_TRUE(Sup->CreateSupportWindow("golden", WS_OVERLAPPEDWINDOW, 0, 0, 100, 60, {}, {}));
    // A 4 x 3 grey ramp with the three marks, stretched four times: every target pixel is the
    // palette colour of the source pixel it falls in, rows turned top side up.
    constexpr std::int32_t kCols = 4, kRows = 3, kScale = 4;
    // The first line is the bottom row, because SetPixel counts rows from the bottom.
    const std::uint8_t kIndexes[kRows][kCols] = {
        {64, 96, 128, 191}, {192, 193, 194, 100}, {70, 150, 180, 64}};
    TDIBitmap dib;
    ASSERT_TRUE(dib.Allocate(kCols, kRows));
    dib.MakePalette();
    for (std::int32_t row = 0; row < kRows; ++row)
        for (std::int32_t column = 0; column < kCols; ++column)
            dib.SetPixel(column, row, kIndexes[row][column]);
    TWndDraw* draw = nullptr;
    ASSERT_TRUE(Sup->BeginDraw(draw));
    dib.Stretch(*draw, 0, 0, kCols * kScale, kRows * kScale, 0, 0, kCols, kRows);
    Sup->EndDraw(draw);
    // A reference into dib, used to the end of the test, so dib has to live that long.
    const auto& table = dib.GetColourTable();
    std::int32_t wrong = 0;
    for (std::int32_t y = 0; y < kRows * kScale; ++y) {
        for (std::int32_t x = 0; x < kCols * kScale; ++x) {
            // Target row 0 belongs to source row 2 and target row 11 to source row 0; target
            // column 5 belongs to source column 1.
            const std::uint8_t index = kIndexes[kRows - 1 - y / kScale][x / kScale];
            // Counts the mismatches instead of checking each pixel on its own, so a failure gives
            // one number and not up to 192 messages.
            wrong += Adapter().GetPixel(Sup->GetHandle(), x, y) != table[index] ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Both greys fit twice the distance from index 64: 32 * 2 = 64 and 36 * 2 = 72.
    EXPECT_EQ(table[96], vk27::RGB(64, 64, 64));
    EXPECT_EQ(table[100], vk27::RGB(72, 72, 72));
    Sup->DestroyPlatformWindow();
}

TEST_F(SupportTest, QueryInterfaceAnswersTheSupportIdentifier)
{
    void* object = nullptr;
    ASSERT_EQ(Sup->QueryInterface(kIidIWndSup, &object), kSOk);
    // Compared as an IWndSup pointer, because the address of a base part can differ from that of
    // the whole object.
    EXPECT_EQ(object, static_cast<IWndSup*>(Sup));
    // A successful QueryInterface hands out a reference, which the caller has to release.
    static_cast<IUnknown*>(object)->Release();
    std::string name;
    Sup->TypeName(name);
    // TLogSup gives no type name of its own, so the base class answers with its name.
    EXPECT_EQ(name, "TGenSup");
}

} // namespace
} // namespace vk27
