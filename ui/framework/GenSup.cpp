// Support objects and the windows that delegate to them.
#include "ui/framework/GenClss.h"

#include <utility>

namespace vk27 {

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
    const TPoint at = MousePoint(message.LParam);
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

} // namespace vk27
