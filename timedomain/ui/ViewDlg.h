// The settings dialog of an analysis window: the plot's scale, the channel it analyses, the
// readout ("Measure"), the window's actions, and the buttons that confirm, undo or close.
#pragma once

#include "ui/framework/GenDlg.h"
#include "wave/COMDef.h"

#include <cstdint>
#include <string>

namespace vk27 {

class IMultiCh;
class TGenView;
class TScaleSup;

class TViewDlg : public TGenDlg {
public:
    // Control ids.
    static constexpr std::int32_t kChannelId = 101;
    static constexpr std::int32_t kEndpointsId = 102;
    static constexpr std::int32_t kStatsId = 103;
    static constexpr std::int32_t kActionListId = 104;
    static constexpr std::int32_t kActionId = 105;
    static constexpr std::int32_t kApplyId = 106;
    static constexpr std::int32_t kCloseId = 107;
    static constexpr std::int32_t kSaveId = 108;
    /// RunModal's answers beyond OK and Cancel: the window is to close; an action ran.
    static constexpr std::int32_t kClosed = 3;
    static constexpr std::int32_t kActionRan = 4;
    static constexpr std::int32_t kWidth = 330;
    /// The rows of the left-hand column: subclasses lay out theirs alike.
    static constexpr std::int32_t kLeft = 10;
    static constexpr std::int32_t kRowHeight = 22;
    static constexpr std::int32_t kRowStep = 32;

    /// modal: opened with the window, so without Close and actions; bound: the window's
    /// channel is fixed by its settings ("CH="), so the selector is disabled.
    TViewDlg(TGenView& view, IMultiCh* set, bool modal, bool bound);

    /// Creates the dialog (captioned with the window's title) owned by the active window, runs
    /// it and frees it: IDOK, IDCANCEL (the window as it was when it opened), kClosed or
    /// kActionRan; 0 when it could not be made.
    std::int32_t Run();

    bool CreateControls() override;
    void Command(std::int32_t id, std::int32_t notification, TWndHandle control) override;
    /// Cancel: the channel, scale and readout the window had when the dialog opened.
    void CancelPressed() override;

    TWndHandle GetChannelList() const { return ChannelList; }
    TWndHandle GetEndpointsButton() const { return EndpointsButton; }
    TWndHandle GetStatsButton() const { return StatsButton; }
    TWndHandle GetActionList() const { return ActionList; }
    TWndHandle GetActionButton() const { return ActionButton; }
    TWndHandle GetApplyButton() const { return ApplyButton; }
    TWndHandle GetCloseButton() const { return CloseButton; }
    TWndHandle GetSaveButton() const { return SaveButton; }
    TScaleSup* GetScaleControl() const { return ScaleControl.Get(); }

protected:
    ~TViewDlg();

    /// The height the subclass's rows take below the common ones (0 here).
    virtual std::int32_t ExtraHeight() { return 0; }
    /// Makes the subclass's rows from y top.
    virtual void CreateExtraControls(std::int32_t /*top*/) {}
    /// The Close button's text.
    virtual std::string CloseText() { return "Close"; }
    /// The readout checks after a change of the readout.
    void ShowReadout();

    TGenView& View;
    IMultiCh* Set;
    bool Modal;
    bool Bound;

private:
    void ToggleReadout(const std::string& name);

    TRef<TScaleSup> ScaleControl;
    TWndHandle ChannelList;
    TWndHandle EndpointsButton;
    TWndHandle StatsButton;
    TWndHandle ActionList;
    TWndHandle ActionButton;
    TWndHandle ApplyButton;
    TWndHandle CloseButton;
    TWndHandle SaveButton;
    // What Cancel restores.
    std::int32_t OpenedChannel = 0;
    std::int32_t OpenedScale = 12;
    std::string OpenedReadout;
};

} // namespace vk27
