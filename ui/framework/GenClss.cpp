/*
 * Binds platform windows to counted objects and carries messages between them. Creation stores the
 * object in its window and then sends WM_CREATE; from there on the window procedure finds the
 * object and calls its HandleMessage, until WM_DESTROY cuts the link and drops Keeper. Since that
 * may free the object, the order of steps around creation and destruction matters. Timers and
 * posted calls come back as messages whose id designates an invocable. Without an adapter or
 * prompter the calls do nothing or answer a fixed fallback.
 */
#include "ui/framework/GenClss.h"

#include "ui/framework/MsgLoop.h"

#include <utility>

namespace vk27 {

void NoteWindowDestroyed(TWndHandle window); // MsgLoop.cpp

namespace {

// The one window procedure: the object comes from the window's extra word. The object is held
// while its handler runs, because a handler may drop the last other reference (WM_DESTROY drops
// Keeper, WM_CLOSE destroys the window).
void FrameworkWndProc(TWndHandle window, void* object, TMessage& message)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (message.Id == WM_DESTROY)
        NoteWindowDestroyed(window);
    // A window has no object before Attach stores one and after Detach or the destructor clears
    // it; its messages then get the platform's default processing.
    if (object == nullptr) {
        if (adapter != nullptr)
            adapter->DefWindowProc(window, message);
        return;
    }
    // The cast must name TGenWnd, the type of the pointer that Attach stores.
    TRef<TGenWnd> guard(static_cast<TGenWnd*>(object));
    guard->HandleMessage(message);
}

} // namespace

void InstallFrameworkHooks(IWindowAdapter& adapter)
{
    adapter.SetWindowProc(&FrameworkWndProc);
    adapter.SetKeyHook(&TranslateKey);
}

// ---- TGenWnd

TGenWnd::~TGenWnd()
{
    // A keeper that is the object itself holds no reference by now: the count has reached 0.
    if (Keeper.Get() == static_cast<IUnknown*>(this))
        (void)Keeper.Detach();
    else
        Keeper.Reset();
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || Handle.IsNone() || !adapter->IsWindow(Handle))
        return;
    // The object is half gone: its window must not reach it any more.
    adapter->SetWindowObject(Handle, nullptr);
    adapter->DestroyWindow(std::exchange(Handle, TWndHandle{}));
}

// Asks the platform too, because a handle can outlast its window. A true answer also means that
// the adapter exists, so callers use WindowAdapter() afterwards without a check.
bool TGenWnd::HasWindow()
{
    IWindowAdapter* adapter = WindowAdapter();
    return adapter != nullptr && !Handle.IsNone() && adapter->IsWindow(Handle);
}

void TGenWnd::HandleMessage(TMessage& message)
{
    switch (message.Id) {
    case WM_CREATE:
        return;
    case WM_CLOSE:
        DestroyPlatformWindow();
        return;
    case WM_DESTROY:
        Detach();
        return;
    case WM_TIMER:
        InvokeById(message.WParam);
        return;
    case WM_INVOKE:
        InvokeById(static_cast<std::uint64_t>(message.LParam));
        return;
    default:
        DefaultProcessing(message);
    }
}

void TGenWnd::DefaultProcessing(TMessage& message)
{
    IWindowAdapter* adapter = WindowAdapter();
    // Once detached there is no handle to pass on, and the message keeps the result it came with.
    if (adapter != nullptr && !Handle.IsNone())
        adapter->DefWindowProc(Handle, message);
}

bool TGenWnd::Create(std::string_view caption, std::uint32_t style, std::int32_t x, std::int32_t y,
                     std::int32_t width, std::int32_t height, TWndHandle parent, TMenuOrId menuOrId)
{
    return CreateEx(0, caption, style, x, y, width, height, parent, menuOrId);
}

bool TGenWnd::CreateEx(std::uint32_t exStyle, std::string_view caption, std::uint32_t style, std::int32_t x,
                       std::int32_t y, std::int32_t width, std::int32_t height, TWndHandle parent,
                       TMenuOrId menuOrId)
{
    // Makes the object hold itself unless SetKeeper chose another or an earlier window's keeper is
    // still held. If creation fails this reference is dropped again, so a caller that goes on
    // using the object needs one of its own.
    if (!Keeper)
        Keeper.Reset(this);
    IWindowAdapter* adapter = WindowAdapter();
    TWndHandle window;
    if (adapter != nullptr) {
        TWndCreateParams params;
        params.OwnDC = UsesOwnDC;
        params.ExStyle = exStyle;
        params.Caption = std::string(caption);
        params.Style = style;
        params.X = x;
        params.Y = y;
        params.Width = width;
        params.Height = height;
        params.Parent = parent;
        params.Menu = menuOrId.Menu;
        params.ChildId = menuOrId.Id;
        window = adapter->CreateWindow(params);
    }
    // Without an adapter window is still none, which Attach treats as a failed creation.
    return Attach(window);
}

bool TGenWnd::CreateOwnedHidden(TWndHandle owner)
{
    return Create("", 0, 0, 0, 0, 0, owner);
}

// The new window already exists when the old one is destroyed. Handle and the window's object are
// set before WM_CREATE is sent, so the handler can already use the window.
bool TGenWnd::Attach(TWndHandle window)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter != nullptr && !Handle.IsNone() && adapter->IsWindow(Handle)) {
        // The old window's WM_DESTROY must not release the object that is being re-created.
        TRef<IUnknown> kept = std::move(Keeper);
        adapter->DestroyWindow(Handle);
        Keeper = std::move(kept);
    }
    if (adapter == nullptr || window.IsNone()) {
        // May free the object, so nothing of it is touched afterwards.
        Keeper.Reset();
        return false;
    }
    Handle = window;
    adapter->SetWindowObject(window, this);
    // Only -1 refuses the window; any other result accepts it.
    if (adapter->SendMessage(window, WM_CREATE, 0, 0) != -1)
        return true;
    // A refused creation leaves no window behind that could still reach the object.
    TRef<IUnknown> kept = std::move(Keeper);
    // The WM_CREATE handler may already have destroyed the window itself.
    if (adapter->IsWindow(window))
        adapter->DestroyWindow(window);
    Handle = {};
    // Released only after the last use of a member, since this may free the object.
    kept.Reset();
    return false;
}

// Runs from WM_DESTROY. Clearing the window's object first sends later messages of the dying
// window to default processing instead of to an object that may be gone.
void TGenWnd::Detach()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter != nullptr && !Handle.IsNone())
        adapter->SetWindowObject(Handle, nullptr);
    Handle = {};
    // Last: this may be the last reference to the object.
    Keeper.Reset();
}

void TGenWnd::Free()
{
    DestroyPlatformWindow();
}

void TGenWnd::SetCursorShape(std::int32_t kind)
{
    if (kind < 0 || kind > 3 || !HasWindow())
        return;
    WindowAdapter()->SetCursorShape(Handle, kind);
}

TRect TGenWnd::GetClientRect()
{
    if (!HasWindow())
        return {0, 0, 1024, 1024};
    return WindowAdapter()->GetClientRect(Handle);
}

void TGenWnd::InvalidateRect(const TRect& rect)
{
    if (HasWindow())
        WindowAdapter()->InvalidateRect(Handle, &rect, false);
}

void TGenWnd::InvalidateAll()
{
    if (HasWindow())
        WindowAdapter()->InvalidateRect(Handle, nullptr, true);
}

void TGenWnd::UpdateNow()
{
    if (HasWindow())
        WindowAdapter()->UpdateWindow(Handle);
}

void TGenWnd::ScrollContent(std::int32_t dx)
{
    // Pending painting is finished first, so that the pixels being moved are up to date. This
    // happens even when dx is 0.
    UpdateNow();
    if (dx != 0 && HasWindow())
        WindowAdapter()->ScrollWindow(Handle, dx);
}

void TGenWnd::Show(bool visible)
{
    if (HasWindow())
        WindowAdapter()->ShowWindow(Handle, visible);
}

bool TGenWnd::IsVisible()
{
    return HasWindow() && WindowAdapter()->IsWindowVisible(Handle);
}

void TGenWnd::Place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (HasWindow())
        WindowAdapter()->MoveWindow(Handle, x, y, width, height, true);
}

// WM_DESTROY comes back through FrameworkWndProc to HandleMessage and Detach, which drops Keeper.
// The same rule therefore binds callers such as Free.
void TGenWnd::DestroyPlatformWindow()
{
    // Nothing may touch the object after DestroyWindow: its WM_DESTROY may have freed it.
    if (HasWindow())
        WindowAdapter()->DestroyWindow(Handle);
}

std::int32_t TGenWnd::MessageBox(const std::string& text, const std::string& caption, std::uint32_t flags)
{
    IPrompter* prompter = Prompter();
    // With nobody to ask, the answer is the same as a cancelled box.
    if (prompter == nullptr)
        return IDCANCEL;
    return prompter->MessageBox(HasWindow() ? Handle : TWndHandle{}, text, caption, flags);
}

void TGenWnd::PostInvoke(const EInvoke& invocable)
{
    // The qualified name is needed because this member hides the free function. Unlike its
    // neighbours it does not ask HasWindow first.
    vk27::PostInvoke(Handle, invocable);
}

bool TGenWnd::StartTimer(std::int32_t periodMs, const EInvoke& invocable)
{
    if (!HasWindow())
        return false;
    // The invocable's id serves as the timer id; WM_TIMER brings it back in wParam, where
    // HandleMessage gives it to InvokeById.
    return WindowAdapter()->StartTimer(Handle, invocable.InvokeId(), periodMs);
}

void TGenWnd::StopTimer(const EInvoke& invocable)
{
    if (HasWindow())
        WindowAdapter()->StopTimer(Handle, invocable.InvokeId());
}

std::unique_ptr<TGenPopup> TGenWnd::NewPopup()
{
    return std::make_unique<TGenPopup>(Handle);
}

std::unique_ptr<TWndDraw> TGenWnd::NewDraw()
{
    return std::make_unique<TWndDraw>();
}

// ---- TInvokeTimer

TInvokeTimer::~TInvokeTimer()
{
    Stop();
}

void TInvokeTimer::Invoke()
{
    // The callback receives the timer, so it can call Stop to run only once.
    if (Callback)
        Callback(*this);
}

void TInvokeTimer::Start(TGenWnd* window, std::int32_t periodMs)
{
    // A running timer keeps its period: Start with 100 and then with 50 stays at 100 ms unless
    // Stop comes between.
    if (IsStarted() || window == nullptr)
        return;
    // Window is stored only on success, because IsStarted reads it as the running state.
    if (window->StartTimer(periodMs, *this))
        Window = window->GetHandle();
}

// Works from the stored handle, so it does not need the window object. A timer counts as started
// until this is called, even if its window has been destroyed meanwhile.
void TInvokeTimer::Stop()
{
    if (!IsStarted())
        return;
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->StopTimer(Window, InvokeId());
    Window = {};
}

// ---- TGenPopup

void TGenPopup::AddItem(std::int32_t id, std::string_view text)
{
    Menu.push_back({id, std::string(text)});
}

void TGenPopup::AddSeparator()
{
    // Id 0 with no text stands for a separator. Items need other ids, since Track answers 0 when
    // nothing was chosen.
    Menu.push_back({0, {}});
}

std::int32_t TGenPopup::Track(std::int32_t x, std::int32_t y)
{
    IPrompter* prompter = Prompter();
    if (prompter == nullptr || Menu.empty())
        return 0;
    return prompter->TrackPopup(Window, Menu, x, y);
}

// ---- Free-standing boxes

std::int32_t TaskMessage(const std::string& text, const std::string& caption, std::uint32_t flags)
{
    IPrompter* prompter = Prompter();
    if (prompter == nullptr)
        return IDCANCEL;
    return prompter->MessageBox({}, text, caption, flags | MB_TASKMODAL);
}

bool TaskMessageOK(const std::string& text, const std::string& caption)
{
    // Without a prompter TaskMessage answers IDCANCEL, so this is false.
    return TaskMessage(text, caption, MB_OK) == IDOK;
}

} // namespace vk27
