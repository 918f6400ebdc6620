// A window adapter without a toolkit, for tests of window logic: windows are table entries,
// messages are delivered at once or from a queue that the test (or a nested loop) drains, timers
// fire when the test says so, and drawing calls are recorded.
#pragma once

#include "platform/Process.h"
#include "platform/WindowAdapter.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vk27 {

// Windows and menus live in two vectors and are named by a slot index plus a generation, so a
// handle kept after its slot was freed or reused is recognised as stale. SendMessage calls the
// window procedure directly; PostMessage and PostQuitMessage add to a queue that TakeOne empties
// one entry at a time for RunLoop, DeliverPosted and WaitForProcess. Handlers run inside these
// calls and may create or destroy windows, so pointers into the vectors must not be used after a
// message has been sent. Call SetWindowProc first, as without a procedure no message reaches a
// window.
class TFakeWindowAdapter final : public IWindowAdapter {
public:
    // Serves top-level windows, child windows and controls alike. Entries with IsControl set
    // receive no messages and are never reported as needing paint.
    struct TWindow {
        // Survives the reuse of the slot and grows by one each time, which is what makes old
        // handles fail in Find.
        std::uint32_t Generation = 0;
        bool Live = false;
        bool IsControl = false;
        TControlKind Kind = TControlKind::PushButton;
        // For a top-level window Parent is the owner. MoveWindow updates X and Y here but puts the
        // new size in Client, so Width and Height keep their creation values.
        TWndCreateParams Params;
        // The pointer passed to the window procedure with each message; it is stored and never
        // freed here.
        void* Object = nullptr;
        bool Visible = false;
        bool Enabled = true;
        bool Checked = false;
        // Overrides Checked: in the third state both flags are set and IsChecked answers false.
        bool Indeterminate = false;
        std::string Text;
        std::string Selection; ///< what SelectAll selected
        TRect Client;
        // The area still to be painted; it grows in InvalidateRect and is emptied by BeginPaint.
        TRect Update;
        std::int32_t Cursor = 0;
        // May outlive the menu it names, so GetMenu checks it before handing it out.
        TMenuHandle Menu;
        // Timer id to period in ms. The period is only recorded; FireTimers decides when timers
        // fire.
        std::map<std::uint64_t, std::int32_t> Timers;
        std::vector<std::string> Items;
        // Index into Items, -1 for no selection.
        std::int32_t Current = -1;
    };

    struct TMenuItem {
        std::int32_t Id = 0; ///< 0 for a separator or a submenu
        std::string Text;
        // Slot index of the submenu, without its generation; 0 means none, since slot 0 is never
        // handed out.
        std::uint32_t SubMenu = 0;
        bool Enabled = true;
        bool Checked = false;
    };

    struct TMenu {
        std::uint32_t Generation = 0;
        bool Live = false;
        // A bar can be set on a window but not appended to another menu; for a submenu it is the
        // reverse.
        bool IsBar = false;
        // The window that receives the commands of this bar, filled in by SetMenu.
        TWndHandle Window;
        std::vector<TMenuItem> Items;
    };

    /// One recorded drawing call: "fill", "line" or "text", with its numbers and text.
    struct TDrawCall {
        // Also "copy", "columns", "play" and "stretch".
        std::string What;
        TWndHandle Surface;
        // The meaning depends on What: the four edges for "fill", both end points for "line", x
        // and y followed by zeros for "text", and x, column width, count and 0 for "columns".
        std::int32_t A = 0, B = 0, C = 0, D = 0;
        TColour Colour = 0;
        std::string Text;
    };

    // Both tables start with one dead entry, so that index 0 can stand for no window and no menu.
    TFakeWindowAdapter() : Windows(1), Menus(1) {}

    // Test controls.
    /// Delivers queued posts and quits in order until none is left (outside any loop a quit is
    /// kept for the next loop). Answers how many were delivered.
    std::size_t DeliverPosted()
    {
        // Messages that handlers post during the drain are delivered and counted in the same call.
        std::size_t count = 0;
        while (TakeOne())
            ++count;
        return count;
    }
    /// Sends WM_TIMER once for every running timer of every window.
    void FireTimers()
    {
        // The timers are listed before the first message goes out, because a handler may start or
        // stop timers or create windows, which would break a running iteration.
        std::vector<std::pair<TWndHandle, std::uint64_t>> due;
        for (std::uint32_t i = 1; i < Windows.size(); ++i) {
            if (!Windows[i].Live)
                continue;
            for (const auto& [id, period] : Windows[i].Timers)
                due.emplace_back(TWndHandle{i, Windows[i].Generation}, id);
        }
        for (const auto& [window, id] : due) {
            // Looked up again for each entry: an earlier handler may have destroyed the window or
            // stopped this timer.
            TWindow* w = Find(window);
            if (w != nullptr && w->Timers.count(id) != 0)
                SendMessage(window, WM_TIMER, id, 0);
        }
    }
    // Turns a handle into its entry, or null when the index is 0 or out of range, the slot is free
    // or the generation differs. The pointer goes into a vector, so creating a window or control
    // may invalidate it.
    TWindow* Find(TWndHandle window)
    {
        if (window.Index == 0 || window.Index >= Windows.size())
            return nullptr;
        TWindow& w = Windows[window.Index];
        return w.Live && w.Generation == window.Generation ? &w : nullptr;
    }
    // Grows with each drawing call and is not cleared here, so a test that counts calls clears it
    // first.
    std::vector<TDrawCall> DrawCalls;
    /// The clipboard: plain text, or the size of the recording put there as an image.
    bool ClipboardOpens = true;
    std::string ClipboardText;
    TSize ClipboardImage;
    /// Printing: whether a printer exists, the last document's name, pages sent, the PDF file.
    bool HasPrinter = true;
    std::string PrintDocument;
    // Raised by EndPrint, not by BeginPrint, so a page still being drawn is not counted.
    std::int32_t PrintedPages = 0;
    std::string PrintFile;
    /// Runs inside each nested loop before it takes messages (a test's script for the loop).
    std::vector<std::function<void(TFakeWindowAdapter&)>> LoopScripts;

    // Windows.
    void SetWindowProc(TWndProc proc) override { WndProc = proc; }
    // Fills the entry without sending a creation message; the caller attaches its object with
    // SetWindowObject afterwards.
    TWndHandle CreateWindow(const TWndCreateParams& params) override
    {
        // A child needs a live parent. The owner of a top-level window is stored without this
        // check.
        if ((params.Style & WS_CHILD) != 0 && Find(params.Parent) == nullptr)
            return {};
        const TWndHandle handle = NewSlot();
        TWindow& w = Windows[handle.Index];
        w.Params = params;
        w.Text = params.Caption;
        w.Visible = (params.Style & WS_VISIBLE) != 0;
        w.Enabled = (params.Style & WS_DISABLED) == 0;
        // Negative sizes become 0, so a width of -5 gives an empty client area.
        w.Client = {0, 0, std::max(params.Width, 0), std::max(params.Height, 0)};
        // A new window needs painting over its whole client area.
        w.Update = w.Client;
        if (params.Menu)
            SetMenu(handle, params.Menu);
        return handle;
    }
    void SetWindowObject(TWndHandle window, void* object) override
    {
        if (TWindow* w = Find(window))
            w->Object = object;
    }
    void* GetWindowObject(TWndHandle window) override
    {
        TWindow* w = Find(window);
        return w != nullptr ? w->Object : nullptr;
    }
    bool IsWindow(TWndHandle window) override { return Find(window) != nullptr; }
    // Takes down the owned windows, then the window with its children. Stale handles are ignored,
    // so destroying twice does no harm.
    void DestroyWindow(TWndHandle window) override
    {
        if (Find(window) == nullptr)
            return;
        // Owned top-level windows first, then the window and its children, parent first.
        for (std::uint32_t i = 1; i < Windows.size(); ++i) {
            TWindow& w = Windows[i];
            // Owned windows are not children and Collect would not find them. The recursive call
            // handles windows they own in turn.
            if (w.Live && !w.IsControl && (w.Params.Style & WS_CHILD) == 0 && w.Params.Parent == window)
                DestroyWindow({i, w.Generation});
        }
        // A WM_DESTROY handler of an owned window may already have destroyed this one.
        if (Find(window) == nullptr)
            return;
        // The object pointers are copied along with the handles, so the notifications below need
        // no lookup of entries that are dead by then.
        std::vector<std::pair<TWndHandle, void*>> order;
        Collect(window, order);
        // The whole tree is marked dead before the first notification. Handlers therefore see
        // IsWindow answer false for each of these windows, and a nested DestroyWindow on one of
        // them returns at once.
        for (const auto& [each, object] : order) {
            Windows[each.Index].Live = false;
            Windows[each.Index].Timers.clear();
        }
        for (const auto& [each, object] : order) {
            if (WndProc == nullptr || Windows[each.Index].IsControl)
                continue;
            TMessage message;
            message.Id = WM_DESTROY;
            // Called directly because SendMessage refuses windows that are no longer live.
            WndProc(each, object, message);
        }
    }
    // The default handling, for messages the window procedure passes on.
    void DefWindowProc(TWndHandle window, TMessage& message) override
    {
        message.Result = 0;
        if (message.Id == WM_PAINT) {
            // Empties the update region; otherwise IsPaintWaiting would stay true and
            // DispatchOnePaint would choose the same window again.
            BeginPaint(window);
            EndPaint(window);
        } else if (message.Id == WM_SETCURSOR) {
            SetCursorShape(window, 0);
            message.Result = 1;
        } else if (message.Id == WM_CLOSE) {
            DestroyWindow(window);
        }
    }
    // Runs the window procedure before returning and answers its result. The answer is 0 for
    // controls, dead windows and a missing procedure, which a caller cannot tell from a handler's
    // own 0.
    std::int64_t SendMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam,
                             std::int64_t lParam) override
    {
        TWindow* w = Find(window);
        if (w == nullptr || w->IsControl || WndProc == nullptr)
            return 0;
        TMessage message;
        message.Id = id;
        message.WParam = wParam;
        message.LParam = lParam;
        // The entry is not touched after this call, since the handler may have destroyed the
        // window or moved the table.
        WndProc(window, w->Object, message);
        return message.Result;
    }
    // Accepts a dead handle too and still answers true; the target is checked on delivery in
    // TakeOne. The lock protects the queue and nothing else, so the window table has no such
    // cover.
    bool PostMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam, std::int64_t lParam) override
    {
        std::lock_guard<std::mutex> guard(QueueLock);
        Queue.push_back({false, 0, window, {id, wParam, lParam, 0}});
        return true;
    }
    // Records the handle without sending focus messages; controls can hold the focus as well.
    void SetFocus(TWndHandle window) override
    {
        if (Find(window) != nullptr)
            Focus = window;
    }
    // Destruction does not reset Focus, so a dead holder is filtered out here. GetActiveWindow
    // does the same for Active.
    TWndHandle GetFocus() override { return Find(Focus) != nullptr ? Focus : TWndHandle{}; }
    // Answers the owner for a top-level window, because both relations are kept in Params.Parent.
    TWndHandle GetParent(TWndHandle window) override
    {
        TWindow* w = Find(window);
        return w != nullptr && IsWindow(w->Params.Parent) ? w->Params.Parent : TWndHandle{};
    }
    void ShowWindow(TWndHandle window, bool visible) override
    {
        if (TWindow* w = Find(window))
            w->Visible = visible;
    }
    // Reports the window's own flag and does not look at its parents, so a visible child of a
    // hidden window counts as visible.
    bool IsWindowVisible(TWndHandle window) override
    {
        TWindow* w = Find(window);
        return w != nullptr && w->Visible;
    }
    // Within this class only ClickButton acts on the flag; a disabled window still receives
    // messages.
    void EnableWindow(TWndHandle window, bool enabled) override
    {
        if (TWindow* w = Find(window))
            w->Enabled = enabled;
    }
    bool IsWindowEnabled(TWndHandle window) override
    {
        TWindow* w = Find(window);
        return w != nullptr && w->Enabled;
    }
    void SetActiveWindow(TWndHandle window) override
    {
        if (Find(window) != nullptr)
            Active = window;
    }
    TWndHandle GetActiveWindow() override { return Find(Active) != nullptr ? Active : TWndHandle{}; }
    void SetWindowText(TWndHandle window, std::string_view text) override
    {
        if (TWindow* w = Find(window))
            w->Text = std::string(text);
    }
    std::string GetWindowText(TWndHandle window) override
    {
        TWindow* w = Find(window);
        return w != nullptr ? w->Text : std::string{};
    }
    // Stores the position silently and sends WM_SIZE when the size changes. The repaint argument
    // is ignored and the update region stays as it was.
    void MoveWindow(TWndHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, bool) override
    {
        TWindow* w = Find(window);
        if (w == nullptr)
            return;
        w->Params.X = x;
        w->Params.Y = y;
        const TRect client{0, 0, std::max(width, 0), std::max(height, 0)};
        // A move without a change of size ends here, so handlers see no WM_SIZE for it.
        if (client == w->Client)
            return;
        w->Client = client;
        if (!w->IsControl)
            SendMessage(window, WM_SIZE, 0, MakeLParam(client.Right, client.Bottom));
    }
    TRect GetClientRect(TWndHandle window) override
    {
        TWindow* w = Find(window);
        return w != nullptr ? w->Client : TRect{};
    }

    // Painting: the update region is kept as one bounding rectangle.
    void InvalidateRect(TWndHandle window, const TRect* rect, bool) override
    {
        TWindow* w = Find(window);
        if (w == nullptr)
            return;
        // A null rectangle means the whole client area.
        const TRect area = rect != nullptr ? *rect : w->Client;
        // An empty rectangle must not join the box: {0,0,0,0} added to {50,50,60,60} would stretch
        // it to {0,0,60,60}.
        if (area.IsEmpty())
            return;
        // The smallest box around both: {0,0,10,10} and {50,50,60,60} give {0,0,60,60}, including
        // the untouched area between them.
        w->Update =
            w->Update.IsEmpty()
                ? area
                : TRect{std::min(w->Update.Left, area.Left), std::min(w->Update.Top, area.Top),
                        std::max(w->Update.Right, area.Right), std::max(w->Update.Bottom, area.Bottom)};
    }
    // Paints at once rather than through the queue. A hidden window keeps its region until it is
    // shown and updated.
    void UpdateWindow(TWndHandle window) override
    {
        TWindow* w = Find(window);
        if (w != nullptr && w->Visible && !w->Update.IsEmpty())
            SendMessage(window, WM_PAINT, 0, 0);
    }
    void ScrollWindow(TWndHandle window, std::int32_t dx) override
    {
        TWindow* w = Find(window);
        if (w == nullptr || dx == 0)
            return;
        // The strip uncovered by the scroll: with a client width of 200, dx = 30 invalidates x
        // from 0 to 30 and dx = -30 from 170 to 200. No pixels move and no drawing call is
        // recorded.
        const TRect strip = dx > 0 ? TRect{0, 0, dx, w->Client.Bottom}
                                   : TRect{w->Client.Right + dx, 0, w->Client.Right, w->Client.Bottom};
        InvalidateRect(window, &strip, false);
    }
    TRect BeginPaint(TWndHandle window) override
    {
        TWindow* w = Find(window);
        if (w == nullptr)
            return {};
        const TRect rect = w->Update;
        // Emptied at the start of painting, so an area invalidated while the handler draws
        // survives for the next paint.
        w->Update = {};
        return rect;
    }
    void EndPaint(TWndHandle) override {}
    // The surface is recorded without a check, as in the other drawing calls, so bitmaps,
    // recordings and print pages work like windows.
    void FillRect(TWndHandle surface, const TRect& rect, TColour colour) override
    {
        DrawCalls.push_back({"fill", surface, rect.Left, rect.Top, rect.Right, rect.Bottom, colour, {}});
    }
    void DrawLine(TWndHandle surface, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                  const TPen& pen) override
    {
        DrawCalls.push_back({"line", surface, x1, y1, x2, y2, pen.Colour, {}});
    }
    void DrawText(TWndHandle surface, std::int32_t x, std::int32_t y, std::string_view text,
                  const TTextStyle& style) override
    {
        // Of the style only the text colour is kept.
        DrawCalls.push_back({"text", surface, x, y, 0, 0, style.TextColour, std::string(text)});
    }
    /// Every character 6 pixels wide, 13 high (the stock font's size, near enough for layouts).
    TSize MeasureText(std::string_view text, std::int32_t fontHeight) override
    {
        // "abc" measures 18 x 13 at height 0. The size is in bytes, so a two-byte UTF-8 character
        // counts as 12 pixels.
        return {static_cast<std::int32_t>(text.size()) * 6, fontHeight > 0 ? fontHeight : 13};
    }
    // Nothing is rendered, so there is no pixel to read back.
    TColour GetPixel(TWndHandle, std::int32_t, std::int32_t) override { return 0; }
    /// Bitmaps are handles in the window table's index space above 0x40000000.
    TWndHandle CreateBitmap(std::int32_t width, std::int32_t height) override
    {
        if (width <= 0 || height <= 0)
            return {};
        // The first bitmap gets index 0x40000001. That lies far beyond the window table, so Find
        // answers null for it, and the rising counter keeps bitmap handles distinct.
        return {0x40000000u + ++BitmapCount, 1};
    }
    void DestroyBitmap(TWndHandle) override {}
    void CopySurface(TWndHandle target, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, TWndHandle source, std::int32_t sourceX,
                     std::int32_t sourceY) override
    {
        // The numbers describe the target; the source goes into the text as "index x,y".
        DrawCalls.push_back(
            {"copy", target, x, y, width, height, 0,
             std::to_string(source.Index) + " " + std::to_string(sourceX) + "," + std::to_string(sourceY)});
    }
    void FillColumns(TWndHandle surface, std::int32_t x, std::int32_t columnWidth, const std::int32_t* tops,
                     const std::int32_t* bottoms, std::int32_t count, TColour colour) override
    {
        // Two columns from 5 to 20 and from 7 to 18 are recorded as "5:20 7:18 ", with the
        // trailing blank. A count of 0 still leaves a call with empty text.
        std::string rows;
        for (std::int32_t i = 0; i < count; ++i)
            rows += std::to_string(tops[i]) + ":" + std::to_string(bottoms[i]) + " ";
        DrawCalls.push_back({"columns", surface, x, columnWidth, count, 0, colour, rows});
    }
    /// Recordings are handles above 0x20000000; they hold nothing but their size.
    TWndHandle CreateRecording(std::int32_t width, std::int32_t height) override
    {
        if (width <= 0 || height <= 0)
            return {};
        const TWndHandle recording{0x20000000u + ++RecordingCount, 1};
        // Lets SetClipboardImage find the size later, and serves as the list of recordings that
        // still exist.
        RecordingSizes[recording.Index] = {width, height};
        return recording;
    }
    void DestroyRecording(TWndHandle recording) override { RecordingSizes.erase(recording.Index); }
    void PlayRecording(TWndHandle target, const TRect& rect, TWndHandle recording) override
    {
        DrawCalls.push_back({"play", target, rect.Left, rect.Top, rect.Right, rect.Bottom, 0,
                             std::to_string(recording.Index)});
    }
    bool SetClipboardText(std::string_view text) override
    {
        if (!ClipboardOpens)
            return false;
        ClipboardText = std::string(text);
        return true;
    }
    bool SetClipboardImage(TWndHandle recording) override
    {
        // A destroyed or unknown recording is refused, and the clipboard then stays as it was.
        const auto size = RecordingSizes.find(recording.Index);
        if (!ClipboardOpens || size == RecordingSizes.end())
            return false;
        // A copy of the size, so the recording may be destroyed afterwards. The text is cleared
        // because the image replaces it.
        ClipboardImage = size->second;
        ClipboardText.clear();
        return true;
    }
    std::string GetClipboardText() override { return ClipboardText; }
    /// An A4 page at 600 dots per inch while HasPrinter is set.
    TPrintPage BeginPrint(std::string_view document) override
    {
        if (!HasPrinter)
            return {};
        PrintDocument = std::string(document);
        // A4 is 210 x 297 mm: 210 / 25.4 x 600 is about 4960 dots and 297 / 25.4 x 600 about 7016.
        return {{0x30000000u + ++PageCount, 1}, 4960, 7016, 600, 600};
    }
    bool EndPrint(TWndHandle page) override
    {
        // The empty page of a failed BeginPrint is not counted and makes the answer false.
        PrintedPages += page.IsNone() ? 0 : 1;
        return !page.IsNone();
    }
    void SetPrintFile(std::string_view path) override { PrintFile = std::string(path); }

    void StretchIndexed(TWndHandle target, const TRect& targetRect, const std::uint8_t*, std::int32_t,
                        std::int32_t, std::int32_t, const TRect& source, const TColour*) override
    {
        // The numbers hold the target rectangle and the text the source as
        // "left,top,right,bottom"; the pixels and colours passed in are ignored.
        DrawCalls.push_back({"stretch", target, targetRect.Left, targetRect.Top, targetRect.Right,
                             targetRect.Bottom, 0,
                             std::to_string(source.Left) + "," + std::to_string(source.Top) + "," +
                                 std::to_string(source.Right) + "," + std::to_string(source.Bottom)});
    }
    std::uint32_t BitmapCount = 0;
    std::uint32_t RecordingCount = 0;
    std::uint32_t PageCount = 0;
    // Sizes of the live recordings, keyed by handle index.
    std::map<std::uint32_t, TSize> RecordingSizes;

    void SetCursorShape(TWndHandle window, std::int32_t kind) override
    {
        if (TWindow* w = Find(window))
            w->Cursor = kind;
    }
    // Answers -1 for a dead window, which differs from shape 0, the one a new window starts with.
    std::int32_t GetCursorShape(TWndHandle window) override
    {
        TWindow* w = Find(window);
        return w != nullptr ? w->Cursor : -1;
    }
    // The same point for every window; a test sets Mouse directly.
    TPoint GetMousePosition(TWndHandle) override { return Mouse; }
    TPoint Mouse;

    bool StartTimer(TWndHandle window, std::uint64_t timerId, std::int32_t periodMs) override
    {
        TWindow* w = Find(window);
        if (w == nullptr)
            return false;
        // Starting a running id again replaces its period and does not add a second timer.
        w->Timers[timerId] = periodMs;
        return true;
    }
    void StopTimer(TWndHandle window, std::uint64_t timerId) override
    {
        if (TWindow* w = Find(window))
            w->Timers.erase(timerId);
    }

    /// Runs the loop scripts, then delivers queued messages until ExitLoop or a quit; a loop that
    /// runs out of messages ends as by a quit with code -1, so that a test never hangs.
    TLoopExit RunLoop() override
    {
        // Counts nested loops, so that ExitLoop can name the innermost one.
        ++Depth;
        const std::int32_t depth = Depth;
        // Taken out of the member before they run. A script that opens a nested loop would
        // otherwise run itself again there, and it can now leave new scripts for that loop.
        const std::vector<std::function<void(TFakeWindowAdapter&)>> scripts = std::exchange(LoopScripts, {});
        for (const auto& script : scripts)
            script(*this);
        TLoopExit exit;
        for (;;) {
            // Tested before a message is taken, so a script that calls ExitLoop ends the loop with
            // the queue untouched. Resetting to 0 spares the outer loop: leaving depth 2 sets
            // ExitDepth to 2, and without the reset the loop at depth 1 would end as well.
            if (ExitDepth >= depth) {
                ExitDepth = 0;
                break;
            }
            // The innermost loop consumes the quit, and an outer loop does not see it again. If an
            // exit was requested too, the exit wins and the quit waits for the next loop.
            if (PendingQuit) {
                exit = {true, *PendingQuit};
                PendingQuit.reset();
                break;
            }
            if (!TakeOne()) {
                exit = {true, -1};
                break;
            }
        }
        --Depth;
        return exit;
    }
    // Records a request that the loop honours before its next message; the current handler still
    // finishes. Outside a loop it stores 0, which has no effect.
    void ExitLoop() override { ExitDepth = Depth; }
    // Queued behind the messages already posted, so those are delivered before the loop ends.
    void PostQuitMessage(std::int32_t code) override
    {
        std::lock_guard<std::mutex> guard(QueueLock);
        Queue.push_back({true, code, {}, {}});
    }
    // A quit met here is not lost; it stays in PendingQuit and ends the running loop at its next
    // check.
    void ProcessPending() override { DeliverPosted(); }
    // Looks at the queue alone: due paints, timers and a quit already moved to PendingQuit do not
    // count.
    bool IsMessageWaiting() override
    {
        std::lock_guard<std::mutex> guard(QueueLock);
        return !Queue.empty();
    }
    bool IsPaintWaiting() override
    {
        // Starting at slot 0 does no harm, as that entry is never live.
        for (const TWindow& w : Windows) {
            if (w.Live && w.Visible && !w.IsControl && !w.Update.IsEmpty())
                return true;
        }
        return false;
    }
    // Paints the window with the lowest slot first and stops there. The region goes away when the
    // handler calls BeginPaint, so repeating this until it answers false depends on handlers doing
    // that.
    bool DispatchOnePaint() override
    {
        for (std::uint32_t i = 1; i < Windows.size(); ++i) {
            const TWindow& w = Windows[i];
            if (w.Live && w.Visible && !w.IsControl && !w.Update.IsEmpty()) {
                SendMessage({i, w.Generation}, WM_PAINT, 0, 0);
                return true;
            }
        }
        return false;
    }
    /// Delivers what is queued until the process has ended or nothing is left.
    void WaitForProcess(IProcess& process) override
    {
        // The process is asked first, so one that has already ended leaves the queue untouched.
        // Handlers run in between and may be what ends it.
        while (!process.HasEnded() && TakeOne()) {
        }
    }

    void SetKeyHook(TKeyHook hook) override { KeyHook = hook; }
    /// A key press as the toolkit would report it; answers whether the hook used it.
    bool PressKey(TWndHandle topLevel, std::uint32_t key, std::uint32_t modifiers)
    {
        // While a foreign modal dialog is open the hook is not asked and the key counts as unused.
        return KeyHook != nullptr && ForeignModal == 0 && KeyHook(topLevel, key, modifiers);
    }
    // A count rather than a flag, so nested dialogs keep the hook off until the last one closes.
    void BeginForeignModal() override { ++ForeignModal; }
    void EndForeignModal() override
    {
        // A surplus End is ignored; a negative count would let the next Begin go unnoticed.
        if (ForeignModal > 0)
            --ForeignModal;
    }
    bool InForeignModal() override { return ForeignModal > 0; }

    // Controls share the window table but start with an empty update region, and their parent must
    // be live.
    TWndHandle CreateControl(const TControlParams& params) override
    {
        if (Find(params.Parent) == nullptr)
            return {};
        const TWndHandle handle = NewSlot();
        TWindow& w = Windows[handle.Index];
        w.IsControl = true;
        w.Kind = params.Kind;
        // WS_CHILD is forced because Collect and GetDlgItem look for it; without it the control
        // would not be destroyed with its parent.
        w.Params.Style = params.Style | WS_CHILD | WS_VISIBLE;
        w.Params.Parent = params.Parent;
        w.Params.ChildId = params.Id;
        w.Params.X = params.X;
        w.Params.Y = params.Y;
        w.Text = params.Text;
        w.Visible = true;
        w.Client = {0, 0, std::max(params.Width, 0), std::max(params.Height, 0)};
        return handle;
    }
    void SetChecked(TWndHandle control, bool checked) override
    {
        if (TWindow* w = Find(control)) {
            w->Checked = checked;
            // A plain checked or unchecked value ends the third state.
            w->Indeterminate = false;
        }
    }
    bool IsChecked(TWndHandle control) override
    {
        TWindow* w = Find(control);
        return w != nullptr && w->Checked && !w->Indeterminate;
    }
    void SetCheckState(TWndHandle control, std::int32_t state) override
    {
        if (TWindow* w = Find(control)) {
            // The indeterminate state sets both flags: Checked because it is not BST_UNCHECKED,
            // and Indeterminate on top.
            w->Checked = state != BST_UNCHECKED;
            w->Indeterminate = state == BST_INDETERMINATE;
        }
    }
    void SelectAll(TWndHandle edit) override
    {
        if (TWindow* w = Find(edit))
            w->Selection = w->Text;
    }
    /// Automatic check boxes and radio buttons toggle; every button notifies its parent.
    void ClickButton(TWndHandle control) override
    {
        TWindow* w = Find(control);
        // A disabled control ignores the click, while a hidden one still accepts it.
        if (w == nullptr || !w->IsControl || !w->Enabled)
            return;
        // The button type is a number in the low style bits, not a set of flags, so it is masked
        // out and compared whole. Types other than the two below notify without changing state.
        const std::uint32_t type = w->Params.Style & kButtonTypeMask;
        if (type == BS_AUTOCHECKBOX)
            w->Checked = !w->Checked;
        else if (type == BS_AUTORADIOBUTTON)
            w->Checked = true;
        const TWndHandle parent = w->Params.Parent;
        const auto id = static_cast<std::uint32_t>(w->Params.ChildId);
        // Sent after the state has changed, so the handler reads the new value. The control's
        // entry is not used afterwards, since the handler may destroy the dialog.
        SendMessage(parent, WM_COMMAND, MakeWParam(id, BN_CLICKED), control.Pack());
    }
    // Searches direct children, and the lowest slot wins if two share an id. The style test leaves
    // out owned top-level windows, which carry the same Parent value.
    TWndHandle GetDlgItem(TWndHandle parent, std::int32_t id) override
    {
        for (std::uint32_t i = 1; i < Windows.size(); ++i) {
            const TWindow& w = Windows[i];
            if (w.Live && w.Params.Parent == parent && w.Params.ChildId == id &&
                (w.IsControl || (w.Params.Style & WS_CHILD) != 0))
                return {i, w.Generation};
        }
        return {};
    }
    void SetControlId(TWndHandle control, std::int32_t id) override
    {
        if (TWindow* w = Find(control))
            w->Params.ChildId = id;
    }
    std::int32_t GetControlId(TWndHandle control) override
    {
        TWindow* w = Find(control);
        return w != nullptr ? w->Params.ChildId : 0;
    }
    void AddListItem(TWndHandle control, std::string_view text) override
    {
        if (TWindow* w = Find(control))
            w->Items.emplace_back(text);
    }
    void SetCurrentItem(TWndHandle control, std::int32_t index) override
    {
        TWindow* w = Find(control);
        // With three items -1 to 2 are accepted and 3 is ignored; -1 clears the selection. The
        // parent is not notified.
        if (w != nullptr && index >= -1 && index < static_cast<std::int32_t>(w->Items.size()))
            w->Current = index;
    }
    std::int32_t GetCurrentItem(TWndHandle control) override
    {
        TWindow* w = Find(control);
        return w != nullptr ? w->Current : -1;
    }

    // Menus.
    TMenuHandle CreateMenuBar() override { return NewMenu(true); }
    TMenuHandle CreateSubMenu() override { return NewMenu(false); }
    // Frees the submenus below as well. A window that still holds the handle then has no menu as
    // far as GetMenu is concerned.
    void DestroyMenu(TMenuHandle menu) override
    {
        if (FindMenu(menu) != nullptr)
            FreeMenu(menu.Index);
    }
    void AppendMenuItem(TMenuHandle menu, std::int32_t id, std::string_view text) override
    {
        if (TMenu* m = FindMenu(menu))
            m->Items.push_back({id, std::string(text), 0, true, false});
    }
    void AppendSubMenu(TMenuHandle menu, TMenuHandle subMenu, std::string_view text) override
    {
        TMenu* m = FindMenu(menu);
        TMenu* sub = FindMenu(subMenu);
        // A menu placed under itself would send FindIn into endless recursion, and a bar cannot
        // serve as a submenu.
        if (m == nullptr || sub == nullptr || sub->IsBar || menu == subMenu)
            return;
        m->Items.push_back({0, std::string(text), subMenu.Index, true, false});
    }
    void AppendSeparator(TMenuHandle menu) override
    {
        if (TMenu* m = FindMenu(menu))
            m->Items.push_back({});
    }
    void ClearMenu(TMenuHandle menu) override
    {
        TMenu* m = FindMenu(menu);
        if (m == nullptr)
            return;
        // The menu stays live under the same handle and can be filled again; the submenus it held
        // are freed and their handles go stale.
        const std::vector<TMenuItem> items = std::exchange(m->Items, {});
        for (const TMenuItem& item : items) {
            if (item.SubMenu != 0)
                FreeMenu(item.SubMenu);
        }
    }
    // Child windows take no menu, and a submenu handle is refused. An empty or stale handle is
    // accepted and leaves the window without a menu.
    bool SetMenu(TWndHandle window, TMenuHandle bar) override
    {
        TWindow* w = Find(window);
        if (w == nullptr || (w->Params.Style & WS_CHILD) != 0)
            return false;
        if (TMenu* m = FindMenu(bar)) {
            if (!m->IsBar)
                return false;
            // The way back from bar to window that TriggerMenuItem uses.
            m->Window = window;
        }
        w->Menu = bar;
        return true;
    }
    TMenuHandle GetMenu(TWndHandle window) override
    {
        TWindow* w = Find(window);
        return w != nullptr && FindMenu(w->Menu) != nullptr ? w->Menu : TMenuHandle{};
    }
    bool EnableMenuItem(TMenuHandle menu, std::int32_t id, bool enabled) override
    {
        // Submenus are searched too, so the bar's handle is enough to reach an item at any depth.
        // False means that no item has this id.
        TMenuItem* item = FindItem(menu, id);
        if (item != nullptr)
            item->Enabled = enabled;
        return item != nullptr;
    }
    bool CheckMenuItem(TMenuHandle menu, std::int32_t id, bool checked) override
    {
        TMenuItem* item = FindItem(menu, id);
        if (item != nullptr)
            item->Checked = checked;
        return item != nullptr;
    }
    bool IsMenuItemGrayed(TMenuHandle menu, std::int32_t id) override
    {
        TMenuItem* item = FindItem(menu, id);
        // A missing item answers false as well, so false does not prove that the item exists and
        // is enabled.
        return item != nullptr && !item->Enabled;
    }
    bool IsMenuItemChecked(TMenuHandle menu, std::int32_t id) override
    {
        TMenuItem* item = FindItem(menu, id);
        return item != nullptr && item->Checked;
    }
    bool SetMenuItemText(TMenuHandle menu, std::int32_t id, std::string_view text) override
    {
        TMenuItem* item = FindItem(menu, id);
        if (item != nullptr)
            item->Text = std::string(text);
        return item != nullptr;
    }
    std::string GetMenuItemText(TMenuHandle menu, std::int32_t id) override
    {
        TMenuItem* item = FindItem(menu, id);
        return item != nullptr ? item->Text : std::string{};
    }
    /// Sends the command to the window of the bar the menu hangs from.
    bool TriggerMenuItem(TMenuHandle menu, std::int32_t id) override
    {
        TMenuItem* item = FindItem(menu, id);
        if (item == nullptr || !item->Enabled)
            return false;
        // The search goes by id: the live bar with the lowest slot whose tree holds it gets the
        // command. Two bars that share an id therefore both lead to the first one's window.
        for (std::uint32_t i = 1; i < Menus.size(); ++i) {
            if (Menus[i].Live && Menus[i].IsBar && Contains(i, id)) {
                SendMessage(Menus[i].Window, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(id), 0), 0);
                return true;
            }
        }
        return false;
    }

private:
    // With Quit set only Code matters; otherwise Window and Message do.
    struct TQueued {
        bool Quit = false;
        std::int32_t Code = 0;
        TWndHandle Window;
        TMessage Message;
    };

    // Reuses the lowest free slot and adds one when none is free, which may move the table. If
    // slot 2 was freed at generation 1, its next window is {2,2} and the old handle {2,1} fails in
    // Find.
    TWndHandle NewSlot()
    {
        std::uint32_t index = 1;
        while (index < Windows.size() && Windows[index].Live)
            ++index;
        if (index == Windows.size())
            Windows.emplace_back();
        TWindow& w = Windows[index];
        const std::uint32_t generation = w.Generation + 1;
        // Wipes what the previous window left behind, the generation included, so that is saved
        // before and restored after.
        w = TWindow{};
        w.Generation = generation;
        w.Live = true;
        return {index, generation};
    }

    // Lists the window before its children, depth first, which gives DestroyWindow its
    // parent-first order.
    void Collect(TWndHandle window, std::vector<std::pair<TWndHandle, void*>>& order)
    {
        order.emplace_back(window, Windows[window.Index].Object);
        for (std::uint32_t i = 1; i < Windows.size(); ++i) {
            const TWindow& w = Windows[i];
            // The last condition keeps a window from being listed twice.
            if (w.Live && (w.Params.Style & WS_CHILD) != 0 && w.Params.Parent == window &&
                std::none_of(order.begin(), order.end(), [&](const auto& e) { return e.first.Index == i; }))
                Collect({i, w.Generation}, order);
        }
    }

    bool TakeOne()
    {
        // The entry is copied and the lock released before delivery. A handler may post again, and
        // locking the same std::mutex twice on one thread would hang.
        TQueued next;
        {
            std::lock_guard<std::mutex> guard(QueueLock);
            if (Queue.empty())
                return false;
            next = Queue.front();
            Queue.pop_front();
        }
        // A second quit taken before a loop looks replaces the first code.
        if (next.Quit) {
            // Taken by the loop that runs; outside any loop it waits for the next one.
            PendingQuit = next.Code;
            return true;
        }
        // The window may have died since the post; its message is then dropped but still counts as
        // taken.
        TWindow* w = Find(next.Window);
        if (w != nullptr && !w->IsControl && WndProc != nullptr)
            WndProc(next.Window, w->Object, next.Message);
        return true;
    }

    // Slots and generations work as in NewSlot, so creating a menu may move the table and
    // invalidate TMenu pointers.
    TMenuHandle NewMenu(bool isBar)
    {
        std::uint32_t index = 1;
        while (index < Menus.size() && Menus[index].Live)
            ++index;
        if (index == Menus.size())
            Menus.emplace_back();
        TMenu& m = Menus[index];
        const std::uint32_t generation = m.Generation + 1;
        m = TMenu{};
        m.Generation = generation;
        m.Live = true;
        m.IsBar = isBar;
        return {index, generation};
    }
    TMenu* FindMenu(TMenuHandle menu)
    {
        if (menu.Index == 0 || menu.Index >= Menus.size())
            return nullptr;
        TMenu& m = Menus[menu.Index];
        return m.Live && m.Generation == menu.Generation ? &m : nullptr;
    }
    // Takes an index because items store submenus without a generation.
    void FreeMenu(std::uint32_t index)
    {
        if (index == 0 || index >= Menus.size() || !Menus[index].Live)
            return;
        // Marked dead before the submenus are visited, so a menu met again during the recursion
        // returns at once.
        Menus[index].Live = false;
        const std::vector<TMenuItem> items = std::exchange(Menus[index].Items, {});
        for (const TMenuItem& item : items) {
            if (item.SubMenu != 0)
                FreeMenu(item.SubMenu);
        }
    }
    // Searches depth first in menu order, and the first match wins. The pointer stays good until
    // items are added to or removed from that menu.
    TMenuItem* FindIn(std::uint32_t index, std::int32_t id)
    {
        if (index == 0 || index >= Menus.size() || !Menus[index].Live)
            return nullptr;
        for (TMenuItem& item : Menus[index].Items) {
            // An item that opens a submenu is never a match itself; the search goes into its
            // submenu.
            if (item.SubMenu != 0) {
                if (TMenuItem* found = FindIn(item.SubMenu, id))
                    return found;
                continue;
            }
            // Id 0 belongs to separators, so it cannot be searched for.
            if (item.Id == id && id != 0)
                return &item;
        }
        return nullptr;
    }
    // The generation is checked here once; below this point FindIn works with plain indexes.
    TMenuItem* FindItem(TMenuHandle menu, std::int32_t id)
    {
        return FindMenu(menu) != nullptr ? FindIn(menu.Index, id) : nullptr;
    }
    bool Contains(std::uint32_t index, std::int32_t id) { return FindIn(index, id) != nullptr; }

    TWndProc WndProc = nullptr;
    TKeyHook KeyHook = nullptr;
    int ForeignModal = 0;
    std::vector<TWindow> Windows;
    std::vector<TMenu> Menus;
    // Guards Queue alone and must not be held while a handler runs.
    std::mutex QueueLock;
    TWndHandle Focus;
    std::deque<TQueued> Queue;
    // A quit taken off the queue that no loop has consumed yet.
    std::optional<std::int32_t> PendingQuit;
    std::int32_t Depth = 0;
    // Depth of the loop asked to end, 0 for no request; loops count from 1.
    std::int32_t ExitDepth = 0;
    TWndHandle Active;
};

} // namespace vk27
