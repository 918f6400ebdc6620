// The base of main windows: turns window messages into virtual operations, installs its
// accelerators while active, and gives its commands small menu and box helpers.
#pragma once

#include "ui/framework/GenClss.h"
#include "ui/framework/MsgLoop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vk27 {

class TMainWnd : public TGenWnd {
public:
    TMainWnd() = default;

    /// WM_CREATE stores the client rectangle, calls OnCreate (false makes creation fail) and builds
    /// the accelerators; WM_CLOSE closes only when CanClose agrees; WM_DESTROY frees the
    /// accelerators, calls OnDestroy and ends the message loop; WM_ACTIVATE makes this window's
    /// accelerators the route while it is active; WM_SIZE, WM_COMMAND, WM_TIMER (timers that are
    /// not invocables) and WM_SETFOCUS call their operations.
    void HandleMessage(TMessage& message) override;

    /// The table the message loop translates while this window is active; none by default.
    virtual std::unique_ptr<TAccelTable> CreateAccelerators();
    /// After the platform window exists; false makes creation fail.
    virtual bool OnCreate();
    /// Whether the window may close now.
    virtual bool CanClose();
    virtual void OnDestroy();
    virtual void OnSize(std::int32_t kind);
    /// id of the item or control, notification code, the control (none for menus and accelerators).
    virtual void OnCommand(std::int32_t id, std::int32_t notifyCode, TWndHandle control);
    virtual void OnTimer(std::uint64_t timerId);
    virtual void OnSetFocus();
    /// The system palette changed; this platform paints in true colour and never calls it.
    virtual void OnPalette(TWndHandle window);

    // Menu helpers on the window's menu bar, by command id.
    void EnableMenuItem(std::int32_t id, bool enabled);
    bool IsMenuItemGrayed(std::int32_t id);
    bool IsMenuItemChecked(std::int32_t id);
    void CheckMenuItem(std::int32_t id, bool checked);
    void SetMenuItemText(std::int32_t id, std::string_view text);

    void SetCaption(std::string_view caption);
    std::string GetCaption();
    /// Queues WM_COMMAND(id) to this window; it runs after what is being handled now.
    void PostCommand(std::int32_t id);
    /// Asks to close, as the close box does (CanClose decides).
    void Close();
    /// A box owned by this window with OK and Cancel; true when OK was pressed.
    bool AskOkCancel(const std::string& text, const std::string& caption);
    /// Whether the window ends the program's message loop when it is destroyed (true by default;
    /// tests that make several windows turn it off).
    void SetEndsMessageLoop(bool ends) { EndsMessageLoop = ends; }

    TRect GetCreateClientRect() const { return CreateClientRect; }

protected:
    ~TMainWnd() = default;

    /// The menu bar of this window, none without one.
    TMenuHandle MenuBar();

private:
    std::unique_ptr<TAccelTable> Accelerators;
    TRect CreateClientRect;
    bool EndsMessageLoop = true;
};

} // namespace vk27
