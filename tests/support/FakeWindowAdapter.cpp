/*
 * Imitates a window system with plain tables: windows and controls share one set of slots, menus
 * have another, and drawing calls become records in DrawCalls. A handle pairs a slot index with a
 * generation, and Find and FindMenu turn it into an entry, so a handle to something destroyed
 * counts as none. Messages reach the program through the one WndProc, either at once by
 * SendMessage or in posted order through Queue and TakeOne. Timers fire and paints go out only
 * when a call asks for them. Only Queue is locked, so other threads may post but must leave the
 * rest alone.
 */
#include "tests/support/FakeWindowAdapter.h"

#include <algorithm>

namespace vk27 {

// Slot 0 of both tables stays unused, so index 0 can mean no window, no menu or, in a menu item,
// no submenu.
TFakeWindowAdapter::TFakeWindowAdapter() : Windows(1), Menus(1) {}

// Also delivers what handlers post while it runs. A quit message counts too: it is parked in
// PendingQuit, and the messages behind it are still delivered.
std::size_t TFakeWindowAdapter::DeliverPosted()
{
    std::size_t count = 0;
    while (TakeOne())
        ++count;
    return count;
}

// Periods are ignored: each timer gets at most one WM_TIMER a call. The list is taken first and
// each entry checked again before sending, because handlers may stop timers or destroy windows.
void TFakeWindowAdapter::FireTimers()
{
    std::vector<std::pair<TWndHandle, std::uint64_t>> due;
    for (std::uint32_t i = 1; i < Windows.size(); ++i) {
        if (!Windows[i].Live)
            continue;
        for (const auto& [id, period] : Windows[i].Timers)
            due.emplace_back(TWndHandle{i, Windows[i].Generation}, id);
    }
    for (const auto& [window, id] : due) {
        TWindow* w = Find(window);
        if (w != nullptr && w->Timers.count(id) != 0)
            SendMessage(window, WM_TIMER, id, 0);
    }
}

// The generation rejects old handles: once slot 3 is reused, {3, 1} no longer matches its
// generation 2. Controls are found as well, so callers that send messages test IsControl.
TFakeWindowAdapter::TWindow* TFakeWindowAdapter::Find(TWndHandle window)
{
    if (window.Index == 0 || window.Index >= Windows.size())
        return nullptr;
    TWindow& w = Windows[window.Index];
    return w.Live && w.Generation == window.Generation ? &w : nullptr;
}

void TFakeWindowAdapter::SetWindowProc(TWndProc proc)
{
    WndProc = proc;
}

// Sends no message. A child needs a live parent, while a top-level window is accepted with any
// owner. The client area is the full size given, with nothing taken off for a frame, and negative
// sizes become 0.
TWndHandle TFakeWindowAdapter::CreateWindow(const TWndCreateParams& params)
{
    if ((params.Style & WS_CHILD) != 0 && Find(params.Parent) == nullptr)
        return {};
    const TWndHandle handle = NewSlot();
    TWindow& w = Windows[handle.Index];
    w.Params = params;
    w.Text = params.Caption;
    w.Visible = (params.Style & WS_VISIBLE) != 0;
    w.Enabled = (params.Style & WS_DISABLED) == 0;
    w.Client = {0, 0, std::max(params.Width, 0), std::max(params.Height, 0)};
    w.Update = w.Client;
    if (params.Menu)
        SetMenu(handle, params.Menu);
    return handle;
}

void TFakeWindowAdapter::SetWindowObject(TWndHandle window, void* object)
{
    if (TWindow* w = Find(window))
        w->Object = object;
}

void* TFakeWindowAdapter::GetWindowObject(TWndHandle window)
{
    TWindow* w = Find(window);
    return w != nullptr ? w->Object : nullptr;
}

bool TFakeWindowAdapter::IsWindow(TWndHandle window)
{
    return Find(window) != nullptr;
}

// Works in three steps: owned windows by recursion, then the whole subtree marked dead, then
// WM_DESTROY to each window in it. Handlers thus find IsWindow false for the entire subtree, their
// own window included.
void TFakeWindowAdapter::DestroyWindow(TWndHandle window)
{
    if (Find(window) == nullptr)
        return;
    // Owned top-level windows first, then the window and its children, parent first.
    for (std::uint32_t i = 1; i < Windows.size(); ++i) {
        TWindow& w = Windows[i];
        if (w.Live && !w.IsControl && (w.Params.Style & WS_CHILD) == 0 && w.Params.Parent == window)
            DestroyWindow({i, w.Generation});
    }
    // A WM_DESTROY handler of an owned window may have destroyed this one already.
    if (Find(window) == nullptr)
        return;
    std::vector<std::pair<TWndHandle, void*>> order;
    // Must run before the marking: Collect follows only live windows, and it notes the objects
    // that WM_DESTROY is delivered with.
    Collect(window, order);
    for (const auto& [each, object] : order) {
        Windows[each.Index].Live = false;
        Windows[each.Index].Timers.clear();
    }
    // WndProc is called directly because SendMessage drops messages to windows that are no longer
    // live.
    for (const auto& [each, object] : order) {
        if (WndProc == nullptr || Windows[each.Index].IsControl)
            continue;
        TMessage message;
        message.Id = WM_DESTROY;
        WndProc(each, object, message);
    }
}

void TFakeWindowAdapter::DefWindowProc(TWndHandle window, TMessage& message)
{
    message.Result = 0;
    if (message.Id == WM_PAINT) {
        // BeginPaint empties the update area; without it a window that leaves WM_PAINT to this
        // default would stay waiting for paint.
        BeginPaint(window);
        EndPaint(window);
    } else if (message.Id == WM_SETCURSOR) {
        SetCursorShape(window, 0);
        message.Result = 1;
    } else if (message.Id == WM_CLOSE) {
        DestroyWindow(window);
    }
}

// Runs the handler before returning and gives its Result. Dead windows, controls and a missing
// WndProc give 0, which a handler may return too.
std::int64_t TFakeWindowAdapter::SendMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam,
                                             std::int64_t lParam)
{
    TWindow* w = Find(window);
    if (w == nullptr || w->IsControl || WndProc == nullptr)
        return 0;
    TMessage message;
    message.Id = id;
    message.WParam = wParam;
    message.LParam = lParam;
    WndProc(window, w->Object, message);
    return message.Result;
}

// Returns true even for a dead window; TakeOne looks the target up at delivery and drops the
// message if it has gone.
bool TFakeWindowAdapter::PostMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam,
                                     std::int64_t lParam)
{
    std::lock_guard<std::mutex> guard(QueueLock);
    Queue.push_back({false, 0, window, {id, wParam, lParam, 0}});
    return true;
}

// Only the handle is noted and no message is sent. GetFocus checks it again, so a destroyed window
// loses the focus without any step in DestroyWindow.
void TFakeWindowAdapter::SetFocus(TWndHandle window)
{
    if (Find(window) != nullptr)
        Focus = window;
}

TWndHandle TFakeWindowAdapter::GetFocus()
{
    return Find(Focus) != nullptr ? Focus : TWndHandle{};
}

// For a top-level window this is its owner, since both kinds of link are kept in Params.Parent.
TWndHandle TFakeWindowAdapter::GetParent(TWndHandle window)
{
    TWindow* w = Find(window);
    return w != nullptr && IsWindow(w->Params.Parent) ? w->Params.Parent : TWndHandle{};
}

void TFakeWindowAdapter::ShowWindow(TWndHandle window, bool visible)
{
    if (TWindow* w = Find(window))
        w->Visible = visible;
}

bool TFakeWindowAdapter::IsWindowVisible(TWndHandle window)
{
    TWindow* w = Find(window);
    return w != nullptr && w->Visible;
}

void TFakeWindowAdapter::EnableWindow(TWndHandle window, bool enabled)
{
    if (TWindow* w = Find(window))
        w->Enabled = enabled;
}

bool TFakeWindowAdapter::IsWindowEnabled(TWndHandle window)
{
    TWindow* w = Find(window);
    return w != nullptr && w->Enabled;
}

void TFakeWindowAdapter::SetActiveWindow(TWndHandle window)
{
    if (Find(window) != nullptr)
        Active = window;
}

TWndHandle TFakeWindowAdapter::GetActiveWindow()
{
    return Find(Active) != nullptr ? Active : TWndHandle{};
}

void TFakeWindowAdapter::SetWindowText(TWndHandle window, std::string_view text)
{
    if (TWindow* w = Find(window))
        w->Text = std::string(text);
}

std::string TFakeWindowAdapter::GetWindowText(TWndHandle window)
{
    TWindow* w = Find(window);
    return w != nullptr ? w->Text : std::string{};
}

// WM_SIZE goes out only when the client size changes, so a pure move is silent. Controls take the
// new size without a message, and nothing is invalidated here.
void TFakeWindowAdapter::MoveWindow(TWndHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, bool)
{
    TWindow* w = Find(window);
    if (w == nullptr)
        return;
    w->Params.X = x;
    w->Params.Y = y;
    const TRect client{0, 0, std::max(width, 0), std::max(height, 0)};
    if (client == w->Client)
        return;
    w->Client = client;
    if (!w->IsControl)
        SendMessage(window, WM_SIZE, 0, MakeLParam(client.Right, client.Bottom));
}

TRect TFakeWindowAdapter::GetClientRect(TWndHandle window)
{
    TWindow* w = Find(window);
    return w != nullptr ? w->Client : TRect{};
}

// Keeps one bounding rectangle, not a region: {0, 0, 10, 10} and then {20, 20, 30, 30} give {0, 0,
// 30, 30}. An empty Update is replaced, as a union with it could stretch the area to the origin.
void TFakeWindowAdapter::InvalidateRect(TWndHandle window, const TRect* rect, bool)
{
    TWindow* w = Find(window);
    if (w == nullptr)
        return;
    const TRect area = rect != nullptr ? *rect : w->Client;
    if (area.IsEmpty())
        return;
    w->Update = w->Update.IsEmpty()
                    ? area
                    : TRect{std::min(w->Update.Left, area.Left), std::min(w->Update.Top, area.Top),
                            std::max(w->Update.Right, area.Right), std::max(w->Update.Bottom, area.Bottom)};
}

void TFakeWindowAdapter::UpdateWindow(TWndHandle window)
{
    TWindow* w = Find(window);
    if (w != nullptr && w->Visible && !w->Update.IsEmpty())
        SendMessage(window, WM_PAINT, 0, 0);
}

// Invalidates just the strip the scroll uncovers: in a client 100 wide, dx 5 gives 0 to 5 and dx
// -5 gives 95 to 100. An update area already waiting is not shifted.
void TFakeWindowAdapter::ScrollWindow(TWndHandle window, std::int32_t dx)
{
    TWindow* w = Find(window);
    if (w == nullptr || dx == 0)
        return;
    const TRect strip = dx > 0 ? TRect{0, 0, dx, w->Client.Bottom}
                               : TRect{w->Client.Right + dx, 0, w->Client.Right, w->Client.Bottom};
    InvalidateRect(window, &strip, false);
}

// Hands over the update area and clears it, so IsPaintWaiting no longer counts the window. A
// WM_PAINT handler that does not get here leaves its window waiting.
TRect TFakeWindowAdapter::BeginPaint(TWndHandle window)
{
    TWindow* w = Find(window);
    if (w == nullptr)
        return {};
    const TRect rect = w->Update;
    w->Update = {};
    return rect;
}

void TFakeWindowAdapter::EndPaint(TWndHandle) {}

void TFakeWindowAdapter::FillRect(TWndHandle surface, const TRect& rect, TColour colour)
{
    DrawCalls.push_back({"fill", surface, rect.Left, rect.Top, rect.Right, rect.Bottom, colour, {}});
}

void TFakeWindowAdapter::DrawLine(TWndHandle surface, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2, const TPen& pen)
{
    DrawCalls.push_back({"line", surface, x1, y1, x2, y2, pen.Colour, {}});
}

void TFakeWindowAdapter::DrawText(TWndHandle surface, std::int32_t x, std::int32_t y, std::string_view text,
                                  const TTextStyle& style)
{
    DrawCalls.push_back({"text", surface, x, y, 0, 0, style.TextColour, std::string(text)});
}

// Each byte counts 6 wide, so "abc" at height 0 measures 18 by 13, and a UTF-8 letter of two bytes
// counts 12.
TSize TFakeWindowAdapter::MeasureText(std::string_view text, std::int32_t fontHeight)
{
    return {static_cast<std::int32_t>(text.size()) * 6, fontHeight > 0 ? fontHeight : 13};
}

TColour TFakeWindowAdapter::GetPixel(TWndHandle, std::int32_t, std::int32_t)
{
    return 0;
}

TWndHandle TFakeWindowAdapter::CreateBitmap(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        return {};
    // Bitmaps, recordings and print pages number from separate high bases, which keeps them apart
    // from each other and from window slots; Find rejects them as out of range.
    return {0x40000000u + ++BitmapCount, 1};
}

void TFakeWindowAdapter::DestroyBitmap(TWndHandle) {}

void TFakeWindowAdapter::CopySurface(TWndHandle target, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height, TWndHandle source, std::int32_t sourceX,
                                     std::int32_t sourceY)
{
    DrawCalls.push_back(
        {"copy", target, x, y, width, height, 0,
         std::to_string(source.Index) + " " + std::to_string(sourceX) + "," + std::to_string(sourceY)});
}

// Tops 3, 4 and bottoms 7, 9 are noted as "3:7 4:9 ", with a blank after the last pair too. The
// number fields hold x, column width and count, not a rectangle.
void TFakeWindowAdapter::FillColumns(TWndHandle surface, std::int32_t x, std::int32_t columnWidth,
                                     const std::int32_t* tops, const std::int32_t* bottoms,
                                     std::int32_t count, TColour colour)
{
    std::string rows;
    for (std::int32_t i = 0; i < count; ++i)
        rows += std::to_string(tops[i]) + ":" + std::to_string(bottoms[i]) + " ";
    DrawCalls.push_back({"columns", surface, x, columnWidth, count, 0, colour, rows});
}

TWndHandle TFakeWindowAdapter::CreateRecording(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        return {};
    const TWndHandle recording{0x20000000u + ++RecordingCount, 1};
    // The size is all that is kept of a recording; SetClipboardImage needs it, so copying fails
    // after DestroyRecording.
    RecordingSizes[recording.Index] = {width, height};
    return recording;
}

void TFakeWindowAdapter::DestroyRecording(TWndHandle recording)
{
    RecordingSizes.erase(recording.Index);
}

void TFakeWindowAdapter::PlayRecording(TWndHandle target, const TRect& rect, TWndHandle recording)
{
    DrawCalls.push_back(
        {"play", target, rect.Left, rect.Top, rect.Right, rect.Bottom, 0, std::to_string(recording.Index)});
}

bool TFakeWindowAdapter::SetClipboardText(std::string_view text)
{
    if (!ClipboardOpens)
        return false;
    ClipboardText = std::string(text);
    return true;
}

// The image is represented by its size. Success empties the text, while a failure leaves both as
// they were.
bool TFakeWindowAdapter::SetClipboardImage(TWndHandle recording)
{
    const auto size = RecordingSizes.find(recording.Index);
    if (!ClipboardOpens || size == RecordingSizes.end())
        return false;
    ClipboardImage = size->second;
    ClipboardText.clear();
    return true;
}

std::string TFakeWindowAdapter::GetClipboardText()
{
    return ClipboardText;
}

TPrintPage TFakeWindowAdapter::BeginPrint(std::string_view document)
{
    if (!HasPrinter)
        return {};
    PrintDocument = std::string(document);
    return {{0x30000000u + ++PageCount, 1}, 4960, 7016, 600, 600};
}

// Counts a page only if its handle is not none, so a print that BeginPrint could not start adds
// nothing.
bool TFakeWindowAdapter::EndPrint(TWndHandle page)
{
    PrintedPages += page.IsNone() ? 0 : 1;
    return !page.IsNone();
}

void TFakeWindowAdapter::SetPrintFile(std::string_view path)
{
    PrintFile = std::string(path);
}

void TFakeWindowAdapter::StretchIndexed(TWndHandle target, const TRect& targetRect, const std::uint8_t*,
                                        std::int32_t, std::int32_t, std::int32_t, const TRect& source,
                                        const TColour*)
{
    DrawCalls.push_back({"stretch", target, targetRect.Left, targetRect.Top, targetRect.Right,
                         targetRect.Bottom, 0,
                         std::to_string(source.Left) + "," + std::to_string(source.Top) + "," +
                             std::to_string(source.Right) + "," + std::to_string(source.Bottom)});
}

void TFakeWindowAdapter::SetCursorShape(TWndHandle window, std::int32_t kind)
{
    if (TWindow* w = Find(window))
        w->Cursor = kind;
}

std::int32_t TFakeWindowAdapter::GetCursorShape(TWndHandle window)
{
    TWindow* w = Find(window);
    return w != nullptr ? w->Cursor : -1;
}

TPoint TFakeWindowAdapter::GetMousePosition(TWndHandle)
{
    return Mouse;
}

bool TFakeWindowAdapter::StartTimer(TWndHandle window, std::uint64_t timerId, std::int32_t periodMs)
{
    TWindow* w = Find(window);
    if (w == nullptr)
        return false;
    w->Timers[timerId] = periodMs;
    return true;
}

void TFakeWindowAdapter::StopTimer(TWndHandle window, std::uint64_t timerId)
{
    if (TWindow* w = Find(window))
        w->Timers.erase(timerId);
}

// Runs until ExitLoop, a quit message or an empty queue, which ends it with {true, -1} instead of
// a wait. An exit is checked before a quit, so a quit already taken then stays in PendingQuit for
// the next loop.
TLoopExit TFakeWindowAdapter::RunLoop()
{
    ++Depth;
    const std::int32_t depth = Depth;
    // Taking the scripts out first keeps a nested loop started by a script from running them
    // again; scripts added meanwhile wait for the next RunLoop.
    const std::vector<std::function<void(TFakeWindowAdapter&)>> scripts = std::exchange(LoopScripts, {});
    for (const auto& script : scripts)
        script(*this);
    TLoopExit exit;
    for (;;) {
        // With loops at depths 1 and 2, ExitLoop sets ExitDepth to 2 and the inner one ends. The
        // reset to 0 lets the outer loop run on, since 2 >= 1 would end it as well.
        if (ExitDepth >= depth) {
            ExitDepth = 0;
            break;
        }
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

// Outside any loop Depth is 0, so the call ends nothing: the first loop runs at depth 1.
void TFakeWindowAdapter::ExitLoop()
{
    ExitDepth = Depth;
}

void TFakeWindowAdapter::PostQuitMessage(std::int32_t code)
{
    std::lock_guard<std::mutex> guard(QueueLock);
    Queue.push_back({true, code, {}, {}});
}

void TFakeWindowAdapter::ProcessPending()
{
    DeliverPosted();
}

bool TFakeWindowAdapter::IsMessageWaiting()
{
    std::lock_guard<std::mutex> guard(QueueLock);
    return !Queue.empty();
}

bool TFakeWindowAdapter::IsPaintWaiting()
{
    for (const TWindow& w : Windows) {
        if (w.Live && w.Visible && !w.IsControl && !w.Update.IsEmpty())
            return true;
    }
    return false;
}

// Sends WM_PAINT to the first waiting window in slot order and reports true even if the handler
// left the update area in place.
bool TFakeWindowAdapter::DispatchOnePaint()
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

// Pumps messages so that a handler can end the process. It also returns when the queue runs dry,
// so the process may still be running afterwards.
void TFakeWindowAdapter::WaitForProcess(IProcess& process)
{
    while (!process.HasEnded() && TakeOne()) {
    }
}

void TFakeWindowAdapter::SetKeyHook(TKeyHook hook)
{
    KeyHook = hook;
}

// The hook is not asked while a foreign modal is open; the result is then false, as when the hook
// itself returns false.
bool TFakeWindowAdapter::PressKey(TWndHandle topLevel, std::uint32_t key, std::uint32_t modifiers)
{
    return KeyHook != nullptr && ForeignModal == 0 && KeyHook(topLevel, key, modifiers);
}

void TFakeWindowAdapter::BeginForeignModal()
{
    ++ForeignModal;
}

void TFakeWindowAdapter::EndForeignModal()
{
    if (ForeignModal > 0)
        --ForeignModal;
}

bool TFakeWindowAdapter::InForeignModal()
{
    return ForeignModal > 0;
}

// Controls share the table of windows, but IsControl keeps their messages from reaching WndProc.
// The parent must be live, and WS_CHILD and WS_VISIBLE are added to the style given.
TWndHandle TFakeWindowAdapter::CreateControl(const TControlParams& params)
{
    if (Find(params.Parent) == nullptr)
        return {};
    const TWndHandle handle = NewSlot();
    TWindow& w = Windows[handle.Index];
    w.IsControl = true;
    w.Kind = params.Kind;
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

void TFakeWindowAdapter::SetChecked(TWndHandle control, bool checked)
{
    if (TWindow* w = Find(control)) {
        w->Checked = checked;
        w->Indeterminate = false;
    }
}

// The indeterminate state reads as not checked, although SetCheckState sets Checked for it too.
bool TFakeWindowAdapter::IsChecked(TWndHandle control)
{
    TWindow* w = Find(control);
    return w != nullptr && w->Checked && !w->Indeterminate;
}

void TFakeWindowAdapter::SetCheckState(TWndHandle control, std::int32_t state)
{
    if (TWindow* w = Find(control)) {
        w->Checked = state != BST_UNCHECKED;
        w->Indeterminate = state == BST_INDETERMINATE;
    }
}

void TFakeWindowAdapter::SelectAll(TWndHandle edit)
{
    if (TWindow* w = Find(edit))
        w->Selection = w->Text;
}

// The new check state is in place before WM_COMMAND goes to the parent, so its handler can read it
// with IsChecked. Disabled controls send nothing.
void TFakeWindowAdapter::ClickButton(TWndHandle control)
{
    TWindow* w = Find(control);
    if (w == nullptr || !w->IsControl || !w->Enabled)
        return;
    const std::uint32_t type = w->Params.Style & kButtonTypeMask;
    if (type == BS_AUTOCHECKBOX)
        w->Checked = !w->Checked;
    else if (type == BS_AUTORADIOBUTTON)
        w->Checked = true;
    const TWndHandle parent = w->Params.Parent;
    const auto id = static_cast<std::uint32_t>(w->Params.ChildId);
    SendMessage(parent, WM_COMMAND, MakeWParam(id, BN_CLICKED), control.Pack());
}

// Searches direct children only, and the lowest slot wins when ids repeat. The style test leaves
// out owned top-level windows, which also name their owner in Params.Parent.
TWndHandle TFakeWindowAdapter::GetDlgItem(TWndHandle parent, std::int32_t id)
{
    for (std::uint32_t i = 1; i < Windows.size(); ++i) {
        const TWindow& w = Windows[i];
        if (w.Live && w.Params.Parent == parent && w.Params.ChildId == id &&
            (w.IsControl || (w.Params.Style & WS_CHILD) != 0))
            return {i, w.Generation};
    }
    return {};
}

void TFakeWindowAdapter::SetControlId(TWndHandle control, std::int32_t id)
{
    if (TWindow* w = Find(control))
        w->Params.ChildId = id;
}

std::int32_t TFakeWindowAdapter::GetControlId(TWndHandle control)
{
    TWindow* w = Find(control);
    return w != nullptr ? w->Params.ChildId : 0;
}

void TFakeWindowAdapter::AddListItem(TWndHandle control, std::string_view text)
{
    if (TWindow* w = Find(control))
        w->Items.emplace_back(text);
}

// An index of -1 clears the selection; with 3 items -1 to 2 are accepted, and any other index
// leaves the current one unchanged.
void TFakeWindowAdapter::SetCurrentItem(TWndHandle control, std::int32_t index)
{
    TWindow* w = Find(control);
    if (w != nullptr && index >= -1 && index < static_cast<std::int32_t>(w->Items.size()))
        w->Current = index;
}

std::int32_t TFakeWindowAdapter::GetCurrentItem(TWndHandle control)
{
    TWindow* w = Find(control);
    return w != nullptr ? w->Current : -1;
}

TMenuHandle TFakeWindowAdapter::CreateMenuBar()
{
    return NewMenu(true);
}

TMenuHandle TFakeWindowAdapter::CreateSubMenu()
{
    return NewMenu(false);
}

void TFakeWindowAdapter::DestroyMenu(TMenuHandle menu)
{
    if (FindMenu(menu) != nullptr)
        FreeMenu(menu.Index);
}

void TFakeWindowAdapter::AppendMenuItem(TMenuHandle menu, std::int32_t id, std::string_view text)
{
    if (TMenu* m = FindMenu(menu))
        m->Items.push_back({id, std::string(text), 0, true, false});
}

// Refuses a bar as a submenu, and also the menu itself, since a menu inside itself would make
// FindIn recurse without end.
void TFakeWindowAdapter::AppendSubMenu(TMenuHandle menu, TMenuHandle subMenu, std::string_view text)
{
    TMenu* m = FindMenu(menu);
    TMenu* sub = FindMenu(subMenu);
    if (m == nullptr || sub == nullptr || sub->IsBar || menu == subMenu)
        return;
    m->Items.push_back({0, std::string(text), subMenu.Index, true, false});
}

void TFakeWindowAdapter::AppendSeparator(TMenuHandle menu)
{
    if (TMenu* m = FindMenu(menu))
        m->Items.push_back({});
}

void TFakeWindowAdapter::ClearMenu(TMenuHandle menu)
{
    TMenu* m = FindMenu(menu);
    if (m == nullptr)
        return;
    const std::vector<TMenuItem> items = std::exchange(m->Items, {});
    for (const TMenuItem& item : items) {
        if (item.SubMenu != 0)
            FreeMenu(item.SubMenu);
    }
}

// A handle that finds no menu takes the bar off the window, whereas a submenu is refused and the
// old bar stays. The bar notes its window so that TriggerMenuItem knows where to send commands.
bool TFakeWindowAdapter::SetMenu(TWndHandle window, TMenuHandle bar)
{
    TWindow* w = Find(window);
    if (w == nullptr || (w->Params.Style & WS_CHILD) != 0)
        return false;
    if (TMenu* m = FindMenu(bar)) {
        if (!m->IsBar)
            return false;
        m->Window = window;
    }
    w->Menu = bar;
    return true;
}

TMenuHandle TFakeWindowAdapter::GetMenu(TWndHandle window)
{
    TWindow* w = Find(window);
    return w != nullptr && FindMenu(w->Menu) != nullptr ? w->Menu : TMenuHandle{};
}

// The id is sought at any depth under menu; the result tells whether the item exists, not its
// earlier state.
bool TFakeWindowAdapter::EnableMenuItem(TMenuHandle menu, std::int32_t id, bool enabled)
{
    TMenuItem* item = FindItem(menu, id);
    if (item != nullptr)
        item->Enabled = enabled;
    return item != nullptr;
}

bool TFakeWindowAdapter::CheckMenuItem(TMenuHandle menu, std::int32_t id, bool checked)
{
    TMenuItem* item = FindItem(menu, id);
    if (item != nullptr)
        item->Checked = checked;
    return item != nullptr;
}

// A missing item gives false too, so false alone does not show that the item is enabled.
bool TFakeWindowAdapter::IsMenuItemGrayed(TMenuHandle menu, std::int32_t id)
{
    TMenuItem* item = FindItem(menu, id);
    return item != nullptr && !item->Enabled;
}

bool TFakeWindowAdapter::IsMenuItemChecked(TMenuHandle menu, std::int32_t id)
{
    TMenuItem* item = FindItem(menu, id);
    return item != nullptr && item->Checked;
}

bool TFakeWindowAdapter::SetMenuItemText(TMenuHandle menu, std::int32_t id, std::string_view text)
{
    TMenuItem* item = FindItem(menu, id);
    if (item != nullptr)
        item->Text = std::string(text);
    return item != nullptr;
}

std::string TFakeWindowAdapter::GetMenuItemText(TMenuHandle menu, std::int32_t id)
{
    TMenuItem* item = FindItem(menu, id);
    return item != nullptr ? item->Text : std::string{};
}

// The command goes to the window of the first live bar whose tree holds the id, so menu may be a
// submenu of it. A disabled item, or an id under no bar, gives false.
bool TFakeWindowAdapter::TriggerMenuItem(TMenuHandle menu, std::int32_t id)
{
    TMenuItem* item = FindItem(menu, id);
    if (item == nullptr || !item->Enabled)
        return false;
    for (std::uint32_t i = 1; i < Menus.size(); ++i) {
        if (Menus[i].Live && Menus[i].IsBar && Contains(i, id)) {
            SendMessage(Menus[i].Window, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(id), 0), 0);
            return true;
        }
    }
    return false;
}

// Takes the lowest free slot or adds one. The generation outlives the reset and goes up by one,
// which makes handles to the slot's former window fail in Find.
TWndHandle TFakeWindowAdapter::NewSlot()
{
    std::uint32_t index = 1;
    while (index < Windows.size() && Windows[index].Live)
        ++index;
    if (index == Windows.size())
        Windows.emplace_back();
    TWindow& w = Windows[index];
    const std::uint32_t generation = w.Generation + 1;
    w = TWindow{};
    w.Generation = generation;
    w.Live = true;
    return {index, generation};
}

// Lists parents first, depth first: with 2 and 4 under window 1 and 3 under 2, the order is 1, 2,
// 3, 4. Controls are included, so they die with their window.
void TFakeWindowAdapter::Collect(TWndHandle window, std::vector<std::pair<TWndHandle, void*>>& order)
{
    order.emplace_back(window, Windows[window.Index].Object);
    for (std::uint32_t i = 1; i < Windows.size(); ++i) {
        const TWindow& w = Windows[i];
        if (w.Live && (w.Params.Style & WS_CHILD) != 0 && w.Params.Parent == window &&
            std::none_of(order.begin(), order.end(), [&](const auto& e) { return e.first.Index == i; }))
            Collect({i, w.Generation}, order);
    }
}

bool TFakeWindowAdapter::TakeOne()
{
    TQueued next;
    {
        // The lock is released before the handler runs: a handler that posts would otherwise lock
        // the same mutex again and deadlock.
        std::lock_guard<std::mutex> guard(QueueLock);
        if (Queue.empty())
            return false;
        next = Queue.front();
        Queue.pop_front();
    }
    if (next.Quit) {
        // Taken by the loop that runs; outside any loop it waits for the next one.
        PendingQuit = next.Code;
        return true;
    }
    // A message whose window has gone is dropped but still counts as taken, so the callers' loops
    // carry on with the rest.
    TWindow* w = Find(next.Window);
    if (w != nullptr && !w->IsControl && WndProc != nullptr)
        WndProc(next.Window, w->Object, next.Message);
    return true;
}

TMenuHandle TFakeWindowAdapter::NewMenu(bool isBar)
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

TFakeWindowAdapter::TMenu* TFakeWindowAdapter::FindMenu(TMenuHandle menu)
{
    if (menu.Index == 0 || menu.Index >= Menus.size())
        return nullptr;
    TMenu& m = Menus[menu.Index];
    return m.Live && m.Generation == menu.Generation ? &m : nullptr;
}

void TFakeWindowAdapter::FreeMenu(std::uint32_t index)
{
    if (index == 0 || index >= Menus.size() || !Menus[index].Live)
        return;
    // Marked dead before its submenus are freed, so an index met again further down is not freed
    // twice.
    Menus[index].Live = false;
    const std::vector<TMenuItem> items = std::exchange(Menus[index].Items, {});
    for (const TMenuItem& item : items) {
        if (item.SubMenu != 0)
            FreeMenu(item.SubMenu);
    }
}

// Submenu headings are stepped into but not returned, and id 0, which they carry, matches nothing.
// The first match in item order wins.
TFakeWindowAdapter::TMenuItem* TFakeWindowAdapter::FindIn(std::uint32_t index, std::int32_t id)
{
    if (index == 0 || index >= Menus.size() || !Menus[index].Live)
        return nullptr;
    for (TMenuItem& item : Menus[index].Items) {
        if (item.SubMenu != 0) {
            if (TMenuItem* found = FindIn(item.SubMenu, id))
                return found;
            continue;
        }
        if (item.Id == id && id != 0)
            return &item;
    }
    return nullptr;
}

// The generation is checked here for the top menu only; below it FindIn follows plain indexes.
TFakeWindowAdapter::TMenuItem* TFakeWindowAdapter::FindItem(TMenuHandle menu, std::int32_t id)
{
    return FindMenu(menu) != nullptr ? FindIn(menu.Index, id) : nullptr;
}

bool TFakeWindowAdapter::Contains(std::uint32_t index, std::int32_t id)
{
    return FindIn(index, id) != nullptr;
}

} // namespace vk27
