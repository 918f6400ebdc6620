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
    if (object == nullptr) {
        if (adapter != nullptr)
            adapter->DefWindowProc(window, message);
        return;
    }
    TRef<TGenWnd> guard(static_cast<TGenWnd*>(object));
    guard->HandleMessage(message);
}

TPoint PointOf(const TMessage& message)
{
    return {LowWordSigned(message.LParam), HighWordSigned(message.LParam)};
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
    return Attach(window);
}

bool TGenWnd::CreateOwnedHidden(TWndHandle owner)
{
    return Create("", 0, 0, 0, 0, 0, owner);
}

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
        Keeper.Reset();
        return false;
    }
    Handle = window;
    adapter->SetWindowObject(window, this);
    if (adapter->SendMessage(window, WM_CREATE, 0, 0) != -1)
        return true;
    // A refused creation leaves no window behind that could still reach the object.
    TRef<IUnknown> kept = std::move(Keeper);
    if (adapter->IsWindow(window))
        adapter->DestroyWindow(window);
    Handle = {};
    kept.Reset();
    return false;
}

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

void TGenWnd::DestroyPlatformWindow()
{
    // Nothing may touch the object after DestroyWindow: its WM_DESTROY may have freed it.
    if (HasWindow())
        WindowAdapter()->DestroyWindow(Handle);
}

std::int32_t TGenWnd::MessageBox(const std::string& text, const std::string& caption, std::uint32_t flags)
{
    IPrompter* prompter = Prompter();
    if (prompter == nullptr)
        return IDCANCEL;
    return prompter->MessageBox(HasWindow() ? Handle : TWndHandle{}, text, caption, flags);
}

void TGenWnd::PostInvoke(const EInvoke& invocable)
{
    vk27::PostInvoke(Handle, invocable);
}

bool TGenWnd::StartTimer(std::int32_t periodMs, const EInvoke& invocable)
{
    if (!HasWindow())
        return false;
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

// ---- TGenWndSup

TGenWndSup::TGenWndSup(TGenSup* sup, bool usesOwnDC, IUnknown* keeper) : Sup(sup)
{
    UsesOwnDC = usesOwnDC;
    Keeper.Reset(keeper != nullptr ? keeper : static_cast<IUnknown*>(sup));
}

TGenWndSup::~TGenWndSup() = default;

void TGenWndSup::HandleMessage(TMessage& message)
{
    if (!Sup) {
        TGenWnd::HandleMessage(message);
        return;
    }
    // A handler of the support object may destroy the window and with it the link.
    TRef<TGenSup> sup(Sup);
    const TPoint at = PointOf(message);
    switch (message.Id) {
    case WM_CREATE:
        sup->WindowCreated();
        return;
    case WM_DESTROY:
        sup->WindowDestroyed();
        sup->UnbindWindow(this);
        Sup.Reset();
        TGenWnd::HandleMessage(message);
        return;
    case WM_SIZE:
        sup->Resized();
        return;
    case WM_PAINT: {
        IWindowAdapter* adapter = WindowAdapter();
        const TWndHandle window = Handle;
        const TRect rect = adapter->BeginPaint(window);
        sup->PaintRequest(TDC{window}, rect);
        adapter->EndPaint(window);
        return;
    }
    case WM_LBUTTONDOWN:
        sup->MouseButton(at.X, at.Y, 1);
        sup->MouseDrag(at.X, at.Y);
        // The toolkit's implicit grab is the capture: moves go to this window until release.
        Capturing = true;
        return;
    case WM_LBUTTONUP:
        sup->MouseButton(at.X, at.Y, 2);
        Capturing = false;
        sup->MouseReleased();
        return;
    case WM_RBUTTONDOWN:
        sup->MouseButton(at.X, at.Y, 3);
        return;
    case WM_MOUSEMOVE:
        if (Capturing)
            sup->MouseDrag(at.X, at.Y);
        return;
    case WM_SETCURSOR: {
        const TPoint mouse = WindowAdapter()->GetMousePosition(Handle);
        if (sup->SetCursorAt(mouse.X, mouse.Y))
            message.Result = 1;
        else
            DefaultProcessing(message);
        return;
    }
    case WM_COMMAND:
        sup->CommandFrom(static_cast<std::int32_t>(LowWord(message.WParam)),
                         TWndHandle::Unpack(message.LParam));
        return;
    case WM_HSCROLL:
        sup->HorizontalScroll(static_cast<std::int32_t>(LowWord(message.WParam)),
                              HighWordSigned(static_cast<std::int64_t>(message.WParam)),
                              TWndHandle::Unpack(message.LParam));
        return;
    case WM_VSCROLL:
        sup->VerticalScroll(static_cast<std::int32_t>(LowWord(message.WParam)),
                            HighWordSigned(static_cast<std::int64_t>(message.WParam)),
                            TWndHandle::Unpack(message.LParam));
        return;
    case WM_CLOSE:
        sup->CloseRequested();
        return;
    case WM_ACTIVATE:
        sup->Activated(LowWord(message.WParam) != WA_INACTIVE);
        return;
    default:
        TGenWnd::HandleMessage(message);
    }
}

// ---- IWndSup, TGenSup

THResult IWndSup::QueryInterface(const TGuid& iid, void** object)
{
    if (object != nullptr && iid == kIidIWndSup) {
        AddRef();
        *object = this;
        return kSOk;
    }
    return IUnknown::QueryInterface(iid, object);
}

TGenSup::TGenSup() = default;

TGenSup::~TGenSup()
{
    Window.Reset();
    Draw.reset();
}

void TGenSup::Resized()
{
    InvalidateAll();
}

void TGenSup::PaintRequest(TDC dc, const TRect& rect)
{
    TWndDraw* draw = GetDraw();
    draw->AttachDC(dc);
    Paint(*draw, rect);
    EndDraw(draw);
}

void TGenSup::MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind)
{
    if (kind == 3)
        ContextMenu(x, y);
}

void TGenSup::TypeName(std::string& text)
{
    text = "TGenSup";
}
void TGenSup::Paint(TWndDraw&, const TRect&) {}
void TGenSup::ContextMenu(std::int32_t, std::int32_t) {}
void TGenSup::CloseRequested() {}
void TGenSup::Activated(bool) {}

TWndHandle TGenSup::GetHandle()
{
    return Window ? Window->GetHandle() : TWndHandle{};
}
bool TGenSup::HasWindow()
{
    return Window && Window->HasWindow();
}
TRect TGenSup::GetClientRect()
{
    return Window ? Window->GetClientRect() : TRect{0, 0, 1024, 1024};
}

void TGenSup::InvalidateRect(const TRect& rect)
{
    if (Window)
        Window->InvalidateRect(rect);
}

void TGenSup::InvalidateAll()
{
    if (Window)
        Window->InvalidateAll();
}

void TGenSup::Show(bool visible)
{
    if (Window)
        Window->Show(visible);
}

bool TGenSup::IsVisible()
{
    return Window && Window->IsVisible();
}

void TGenSup::Place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (Window)
        Window->Place(x, y, width, height);
}

void TGenSup::DestroyPlatformWindow()
{
    if (Window)
        TRef<TGenWndSup>(Window)->DestroyPlatformWindow();
}

TWndDraw* TGenSup::GetDraw()
{
    if (!Draw)
        Draw = std::make_unique<TWndDraw>();
    if (!Draw->InUse())
        return Draw.get();
    return new TWndDraw;
}

bool TGenSup::BeginDraw(TWndDraw*& draw)
{
    draw = nullptr;
    if (!HasWindow())
        return false;
    draw = GetDraw();
    draw->AttachWindow(GetHandle());
    return true;
}

bool TGenSup::BeginBitmapDraw(const TWndBitmap& bitmap, TWndDraw*& draw)
{
    draw = nullptr;
    if (bitmap.GetDC().IsNone())
        return false;
    draw = GetDraw();
    draw->AttachBitmap(bitmap);
    return true;
}

void TGenSup::EndDraw(TWndDraw* draw)
{
    if (draw == nullptr)
        return;
    draw->Detach();
    if (draw != Draw.get())
        delete draw;
}

void TGenSup::BindWindow(TGenWndSup* window)
{
    Window.Reset(window);
}

void TGenSup::UnbindWindow(TGenWndSup* window)
{
    if (Window.Get() == window)
        Window.Reset();
}

bool TGenSup::CreateWith(bool ownDC, std::uint32_t exStyle, std::string_view caption, std::uint32_t style,
                         std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                         TWndHandle parent, TMenuOrId menuOrId, IUnknown* keeper)
{
    TGenWndSup* window = New<TGenWndSup>(this, ownDC, keeper);
    BindWindow(window);
    return window->CreateEx(exStyle, caption, style, x, y, width, height, parent, menuOrId);
}

bool TGenSup::CreateSupportWindow(std::string_view caption, std::uint32_t style, std::int32_t x,
                                  std::int32_t y, std::int32_t width, std::int32_t height, TWndHandle parent,
                                  TMenuOrId menuOrId, IUnknown* keeper)
{
    return CreateWith(false, 0, caption, style, x, y, width, height, parent, menuOrId, keeper);
}

bool TGenSup::CreateChild(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          TWndHandle parent, IUnknown* keeper)
{
    return CreateWith(false, 0, "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, 0, keeper);
}

bool TGenSup::CreateOwnDCChild(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               TWndHandle parent, IUnknown* keeper)
{
    return CreateWith(true, 0, "", WS_CHILD | WS_VISIBLE, x, y, width, height, parent, 0, keeper);
}

bool TGenSup::CreateOwnDCChildHidden(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                     TWndHandle parent, IUnknown* keeper)
{
    return CreateWith(true, WS_EX_CLIENTEDGE, "", WS_CHILD, x, y, width, height, parent, 0, keeper);
}

// ---- TInvokeTimer

TInvokeTimer::~TInvokeTimer()
{
    Stop();
}

void TInvokeTimer::Invoke()
{
    if (Callback)
        Callback(*this);
}

void TInvokeTimer::Start(TGenWnd* window, std::int32_t periodMs)
{
    if (IsStarted() || window == nullptr)
        return;
    if (window->StartTimer(periodMs, *this))
        Window = window->GetHandle();
}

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
    return TaskMessage(text, caption, MB_OK) == IDOK;
}

} // namespace vk27
