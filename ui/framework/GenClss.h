// Window objects: a platform window bound to a counted object whose HandleMessage receives its
// messages; support windows that delegate to a support object; timers and popup menus.
#pragma once

#include "ui/framework/GenDef.h"
#include "ui/framework/GenDraw.h"
#include "ui/framework/Invoke.h"
#include "wave/COMDef.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// The point a mouse message carries in its lParam.
inline TPoint MousePoint(std::int64_t lParam)
{
    return {LowWordSigned(lParam), HighWordSigned(lParam)};
}

class TGenPopup;
class TGenSup;

/// A counted object that may own a platform window.
class IWndRef : public IUnknown {
public:
    virtual TWndHandle GetHandle() = 0; // 3: none while detached
    virtual bool HasWindow() = 0;       // 4

protected:
    IWndRef() = default;
    ~IWndRef() = default;
};

class TWndRef : public IWndRef {
protected:
    TWndRef() = default;
    ~TWndRef() = default;
};

/// The last argument of Create: a top-level window's menu bar or a child window's id.
struct TMenuOrId {
    TMenuHandle Menu;
    std::int32_t Id = 0;

    TMenuOrId() = default;
    TMenuOrId(TMenuHandle menu) : Menu(menu) {}
    TMenuOrId(std::int32_t id) : Id(id) {}
};

/// A window object. Made with count 0 and no window; Create attaches a platform window and holds
/// Keeper (the object itself unless a keeper was set) until WM_DESTROY, so the object lives at
/// least as long as its window.
class TGenWnd : public TWndRef {
public:
    TGenWnd() = default;

    TWndHandle GetHandle() override { return Handle; }
    bool HasWindow() override;
    /// Slot 5. Handlers here: WM_CREATE nothing; WM_CLOSE destroys the platform window;
    /// WM_DESTROY detaches and drops Keeper (the object may be gone afterwards); WM_TIMER and
    /// WM_INVOKE run the invocable of the id in wParam / lParam. Everything else: the platform's
    /// default processing. Derived classes handle their ids and pass the rest to their base.
    virtual void HandleMessage(TMessage& message);

    /// Attaches a new platform window (an old one is destroyed first without releasing the
    /// object) and sends WM_CREATE; false when the window could not be made or WM_CREATE
    /// answered -1 (Keeper is then released).
    bool Create(std::string_view caption, std::uint32_t style, std::int32_t x, std::int32_t y,
                std::int32_t width, std::int32_t height, TWndHandle parent, TMenuOrId menuOrId = {});
    bool CreateEx(std::uint32_t exStyle, std::string_view caption, std::uint32_t style, std::int32_t x,
                  std::int32_t y, std::int32_t width, std::int32_t height, TWndHandle parent,
                  TMenuOrId menuOrId = {});
    /// A hidden window with no caption, style or size, owned by owner: only receives messages.
    bool CreateOwnedHidden(TWndHandle owner);

    /// Chosen before creation: the window paints all of its area itself.
    void SetUsesOwnDC(bool usesOwnDC) { UsesOwnDC = usesOwnDC; }

    /// Ends the window object's platform life: destroys the window, which drops Keeper. A modal
    /// dialog's maker calls it when it has read the controls (TFreeOnExit does so).
    void Free();

    // Each does nothing without a platform window unless stated.
    /// 0 arrow, 1 horizontal resize, 2 cross, 3 wait; other values nothing.
    void SetCursorShape(std::int32_t kind);
    /// (0, 0, 1024, 1024) without a window.
    TRect GetClientRect();
    void InvalidateRect(const TRect& rect);
    void InvalidateAll();
    void UpdateNow();
    /// UpdateNow, then moves the client area dx pixels horizontally, invalidating what is uncovered.
    void ScrollContent(std::int32_t dx);
    void Show(bool visible);
    bool IsVisible();
    void Place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void DestroyPlatformWindow();
    /// A box owned by this window through the prompter; the pressed button.
    std::int32_t MessageBox(const std::string& text, const std::string& caption, std::uint32_t flags);
    /// Any thread: see PostInvoke in Invoke.h.
    void PostInvoke(const EInvoke& invocable);
    /// A repeating timer of this window whose id designates the invocable.
    bool StartTimer(std::int32_t periodMs, const EInvoke& invocable);
    void StopTimer(const EInvoke& invocable);
    std::unique_ptr<TGenPopup> NewPopup();
    std::unique_ptr<TWndDraw> NewDraw();
    static TBrush SolidBrush(TColour colour) { return TBrush{colour}; }
    static TBrush LightGreyBrush() { return TBrush{vk27::RGB(192, 192, 192)}; }
    static TBrush GreyBrush() { return TBrush{vk27::RGB(128, 128, 128)}; }
    static TColour RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        return vk27::RGB(red, green, blue);
    }

    /// Keeper other than the object itself; set before Create (held until WM_DESTROY).
    void SetKeeper(IUnknown* keeper) { Keeper.Reset(keeper); }

protected:
    /// If Keeper is the object itself it is cleared without a release, otherwise released; then a
    /// remaining platform window is destroyed (it no longer reaches this object).
    ~TGenWnd();

    /// The platform's own processing, its result stored in the message.
    void DefaultProcessing(TMessage& message);

    TWndHandle Handle;
    bool UsesOwnDC = false;
    TRef<IUnknown> Keeper;

private:
    bool Attach(TWndHandle window);
    void Detach();
};

/// Calls Free() on a window object when it leaves the scope, then releases it: the holder of a
/// modal dialog.
template <class T>
class TFreeOnExit {
public:
    explicit TFreeOnExit(T* window) : Ref(window) {}
    ~TFreeOnExit()
    {
        if (Ref)
            Ref->Free();
    }
    TFreeOnExit(TFreeOnExit&& other) noexcept = default;
    TFreeOnExit(const TFreeOnExit&) = delete;
    TFreeOnExit& operator=(const TFreeOnExit&) = delete;

    T* Get() const { return Ref.Get(); }
    T* operator->() const { return Ref.Get(); }
    T& operator*() const { return *Ref; }

private:
    TRef<T> Ref;
};

/// {D607AF24-4D11-44E6-8BE0-9CEBA864E5BF}
inline constexpr TGuid kIidIWndSup = {
    0xD607AF24, 0x4D11, 0x44E6, {0x8B, 0xE0, 0x9C, 0xEB, 0xA8, 0x64, 0xE5, 0xBF}};

/// What a support window calls on its support object.
class IWndSup : public IUnknown {
public:
    /// Also answers kIidIWndSup with itself.
    THResult QueryInterface(const TGuid& iid, void** object) override;

    virtual void WindowCreated() = 0;                           // 3: WM_CREATE
    virtual void WindowDestroyed() = 0;                         // 4: WM_DESTROY
    virtual void Resized() = 0;                                 // 5: WM_SIZE
    virtual void PaintRequest(TDC dc, const TRect& rect) = 0;   // 6: WM_PAINT
    virtual void MouseDrag(std::int32_t x, std::int32_t y) = 0; // 7
    virtual void MouseReleased() = 0;                           // 8
    /// kind 1 left down, 2 left up, 3 right down.
    virtual void MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind) = 0; // 9
    /// Answers whether it set the cursor; false lets the platform set the arrow.
    virtual bool SetCursorAt(std::int32_t x, std::int32_t y) = 0;                                // 10
    virtual void CommandFrom(std::int32_t id, TWndHandle control) = 0;                           // 11
    virtual void HorizontalScroll(std::int32_t code, std::int32_t position, TWndHandle bar) = 0; // 12
    virtual void VerticalScroll(std::int32_t code, std::int32_t position, TWndHandle bar) = 0;   // 13

protected:
    IWndSup() = default;
    ~IWndSup() = default;
};

/// A window whose behaviour is delegated to a support object. Keeper is the given keeper, or the
/// support object; the window holds the support object and the support object the window, until
/// WM_DESTROY breaks both references. Keyboard messages do not reach the support object.
class TGenWndSup : public TGenWnd {
public:
    TGenWndSup(TGenSup* sup, bool usesOwnDC, IUnknown* keeper = nullptr);

    void HandleMessage(TMessage& message) override;
    TGenSup* GetSup() const { return Sup.Get(); }

protected:
    ~TGenWndSup();

private:
    TRef<TGenSup> Sup;
    bool Capturing = false;
};

/// The default support object; plots and views derive from it.
class TGenSup : public IWndSup {
public:
    TGenSup();

    void WindowCreated() override {}
    void WindowDestroyed() override {}
    /// Invalidates the whole window.
    void Resized() override;
    /// Attaches a drawing object to dc, calls Paint, gives it back.
    void PaintRequest(TDC dc, const TRect& rect) override;
    void MouseDrag(std::int32_t, std::int32_t) override {}
    void MouseReleased() override {}
    /// Kind 3 calls ContextMenu.
    void MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind) override;
    bool SetCursorAt(std::int32_t, std::int32_t) override { return false; }
    void CommandFrom(std::int32_t, TWndHandle) override {}
    void HorizontalScroll(std::int32_t, std::int32_t, TWndHandle) override {}
    void VerticalScroll(std::int32_t, std::int32_t, TWndHandle) override {}

    virtual void TypeName(std::string& text);                 // 14: "TGenSup"
    virtual void Paint(TWndDraw& draw, const TRect& rect);    // 15
    virtual void ContextMenu(std::int32_t x, std::int32_t y); // 16
    /// The close box: the window stays unless this acts.
    virtual void CloseRequested();       // 17
    virtual void Activated(bool active); // 18

    // Forwarded to the window; nothing without one (GetClientRect: 0, 0, 1024, 1024).
    TWndHandle GetHandle();
    bool HasWindow();
    TRect GetClientRect();
    void InvalidateRect(const TRect& rect);
    void InvalidateAll();
    void Show(bool visible);
    bool IsVisible();
    void Place(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void DestroyPlatformWindow();
    static TColour RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        return vk27::RGB(red, green, blue);
    }

    /// The cached drawing object, or a fresh one while the cached one is attached; give it back
    /// with EndDraw.
    TWndDraw* GetDraw();
    /// A drawing object attached to the window's surface; false (and null) without a window.
    bool BeginDraw(TWndDraw*& draw);
    /// A drawing object attached to the bitmap; false (and null) before the bitmap has a size.
    bool BeginBitmapDraw(const TWndBitmap& bitmap, TWndDraw*& draw);
    /// Detaches; frees it when it is not the cached one.
    void EndDraw(TWndDraw* draw);
    /// Holds a reference to the window (the previous one is released).
    void BindWindow(TGenWndSup* window);
    TGenWndSup* GetWindow() const { return Window.Get(); }

    // Each makes a new support window for this object, binds it and creates the platform window.
    bool CreateSupportWindow(std::string_view caption, std::uint32_t style, std::int32_t x, std::int32_t y,
                             std::int32_t width, std::int32_t height, TWndHandle parent, TMenuOrId menuOrId,
                             IUnknown* keeper = nullptr);
    bool CreateChild(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     TWndHandle parent, IUnknown* keeper = nullptr);
    bool CreateOwnDCChild(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          TWndHandle parent, IUnknown* keeper = nullptr);
    bool CreateOwnDCChildHidden(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                TWndHandle parent, IUnknown* keeper = nullptr);

protected:
    ~TGenSup();

private:
    friend class TGenWndSup;
    void UnbindWindow(TGenWndSup* window);
    bool CreateWith(bool ownDC, std::uint32_t exStyle, std::string_view caption, std::uint32_t style,
                    std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    TWndHandle parent, TMenuOrId menuOrId, IUnknown* keeper);

    TRef<TGenWndSup> Window;
    std::unique_ptr<TWndDraw> Draw;
};

/// A repeating timer that calls its callback on the user-interface thread. Destroying a running
/// timer stops it.
class TInvokeTimer final : public EInvoke {
public:
    using TCallback = std::function<void(TInvokeTimer&)>;

    explicit TInvokeTimer(TCallback callback) : Callback(std::move(callback)) {}
    ~TInvokeTimer();

    /// Calls the callback when one is set.
    void Invoke() override;
    /// When not started and a window is given: a repeating timer on it.
    void Start(TGenWnd* window, std::int32_t periodMs);
    void Stop();
    bool IsStarted() const { return !Window.IsNone(); }

private:
    TCallback Callback;
    TWndHandle Window;
};

/// A context menu of a window; Track answers the chosen id instead of sending a command.
class TGenPopup {
public:
    explicit TGenPopup(TWndHandle window) : Window(window) {}

    void AddItem(std::int32_t id, std::string_view text);
    void AddSeparator();
    /// x, y in the window's client coordinates; the chosen id, 0 when none.
    std::int32_t Track(std::int32_t x, std::int32_t y);

private:
    TWndHandle Window;
    std::vector<TPopupItem> Menu;
};

/// A task-modal box without an owner window; the pressed button.
std::int32_t TaskMessage(const std::string& text, const std::string& caption, std::uint32_t flags);
/// A box with only OK; true when OK was pressed.
bool TaskMessageOK(const std::string& text, const std::string& caption);

} // namespace vk27
