// Modal dialogs built in code: a window with OK and Cancel that runs its own nested loop.
#pragma once

#include "ui/framework/GenClss.h"

#include <cstdint>

namespace vk27 {

/// Lifetime: make the object (Owner is the window active then), Create the hidden window (style 0
/// or the dialog's own, screen coordinates, parent Owner, no menu), RunModal, read the controls,
/// Free. WM_CLOSE ends the loop with 2; the window is hidden, not destroyed, when the loop ends.
class TGenDlg : public TGenWnd {
public:
    TGenDlg();

    /// WM_CREATE: CreateControls, -1 when it answers false; WM_CLOSE: EndModal(2); WM_COMMAND:
    /// Command(id, notification, control); WM_DESTROY: the loop that runs for the dialog ends with 2.
    void HandleMessage(TMessage& message) override;

    virtual bool OkPressed();     // 6: true lets OK end the dialog
    virtual void CancelPressed(); // 7
    /// OK (id 1) and Cancel (id 2), 72 x 25 at x = client width - 84, y = 14 and 52.
    virtual bool CreateControls(); // 8
    /// 1: EndModal(1) when OkPressed agrees; 2: CancelPressed, EndModal(2).
    virtual void Command(std::int32_t id, std::int32_t notification, TWndHandle control); // 9

    /// 1 OK, 2 Cancel or closed, other codes as set by derived dialogs; 0 when a quit message
    /// ended the loop.
    std::int32_t RunModal();
    void EndModal(std::int32_t code);

    TWndHandle GetOkButton() const { return OkButton; }
    TWndHandle GetCancelButton() const { return CancelButton; }
    TWndHandle GetOwner() const { return Owner; }

protected:
    ~TGenDlg() = default;

    TWndHandle Owner;
    TWndHandle OkButton;
    TWndHandle CancelButton;
};

/// The common base of the filter dialogs: "overwrite" or "new channel".
class TFiltDlg : public TGenDlg {
public:
    static constexpr std::int32_t kOverwriteId = 901;
    static constexpr std::int32_t kNewChannelId = 902;

    bool IsNewChannel();

    /// The two plain radio buttons 36 pixels above the client bottom, then OK and Cancel.
    bool CreateControls() override;
    void Command(std::int32_t id, std::int32_t notification, TWndHandle control) override;

protected:
    ~TFiltDlg() = default;

    TWndHandle OverwriteRadio;
    TWndHandle NewChannelRadio;
};

} // namespace vk27
