/*
 * Runs a settings dialog whose controls act on the analysis view at once, so OK has nothing left
 * to transfer. Run records the view's channel, scale and readout before the controls exist, and
 * CancelPressed writes those three back. CreateControls fills the controls from the view's state,
 * and Command turns clicks and selections into calls on the view. Buttons that finish the dialog
 * call EndModal, whose code comes back to Run.
 */
#include "timedomain/ui/ViewDlg.h"

#include "timedomain/ui/GenView.h"
#include "ui/ScaleSup.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "wave/MultiChDef.h"

#include <algorithm>

namespace vk27 {

namespace {

constexpr std::int32_t kFieldX = 70;
constexpr std::int32_t kFirstRow = 12;
constexpr std::int32_t kCommonRows = 3;
constexpr std::int32_t kButtonWidth = 72;
constexpr std::int32_t kButtonHeight = 25;
// OK and Cancel sit at y 14 and 52 in the right-hand column; Apply and Close continue it.
constexpr std::int32_t kApplyY = 90;
constexpr std::int32_t kCloseY = 128;
constexpr std::int32_t kSaveY = 166;
constexpr std::int32_t kMinimumHeight = kSaveY + kButtonHeight + 14;
constexpr std::int32_t kDropListHeight = 160;

void ShowControl(TWndHandle control, bool visible)
{
    if (IWindowAdapter* adapter = WindowAdapter())
        adapter->ShowWindow(control, visible);
}

} // namespace

// The view is referenced until the destructor releases it; set is kept as a plain pointer, so it
// has to outlive the dialog.
TViewDlg::TViewDlg(TGenView& view, IMultiCh* set, bool modal, bool bound)
    : View(view), Set(set), Modal(modal), Bound(bound)
{
    View.AddRef();
}

TViewDlg::~TViewDlg()
{
    View.Release();
}

std::int32_t TViewDlg::Run()
{
    OpenedChannel = View.GetBoundChannel();
    OpenedScale = View.GetScale();
    OpenedReadout = View.GetReadout();
    const bool actions = !Modal && !View.GetActions().empty();
    // The common rows give 12 + 3 * 32 + 8 = 116, or 148 with an action row. The button column
    // needs 166 + 25 + 14 = 205, so without actions a subclass's rows raise the height only beyond
    // 89.
    const std::int32_t rowsBottom =
        kFirstRow + kCommonRows * kRowStep + ExtraHeight() + (actions ? kRowStep : 0) + 8;
    const std::int32_t height = std::max(rowsBottom, kMinimumHeight);
    const std::string title = View.Title();
    if (!Create(title.empty() ? "Analysis" : title, 0, 200, 200, kWidth, height, GetOwner()))
        return 0;
    const std::int32_t code = RunModal();
    Free();
    if (code == kClosed)
        View.RequestClose();
    return code;
}

// Rows go down in steps of 32: scale at 12, channel at 44, measure at 76, subclass rows from 108.
// The action row follows at 108 + ExtraHeight(), so that value has to cover everything
// CreateExtraControls places.
bool TViewDlg::CreateControls()
{
    if (!TGenDlg::CreateControls())
        return false;
    std::int32_t y = kFirstRow;
    CreateLabel("Scale", kLeft, y + 3, kFieldX - kLeft, kRowHeight - 4, Handle);
    ScaleControl.Reset(New<TScaleSup>(true));
    ScaleControl->CreateChild(kFieldX, y, TScaleSup::kSpinWidth + 114, kRowHeight, Handle);
    // From here the panel works on the plot's wave itself; Command has no case for it.
    ScaleControl->Attach(View.GetPlotWave());

    y += kRowStep;
    CreateLabel("Channel", kLeft, y + 3, kFieldX - kLeft, kRowHeight - 4, Handle);
    ChannelList = CreateDropList(kFieldX, y, 140, kDropListHeight, Handle, kChannelId);
    IMultiWaveObj* channels = Set != nullptr ? Set->GetReader() : nullptr;
    const std::int32_t count = channels != nullptr ? channels->GetChannelCount() : 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string name = ImageChannelName(channels->GetChannel(i)->GetImage());
        AddListItem(ChannelList, std::to_string(i) + (name.empty() ? "" : " " + name));
    }
    // Channels count from 1 and list items from 0, so channel 3 is item 2. Without a bound channel
    // nothing is selected.
    if (View.GetBoundChannel() >= 1)
        SelectListItem(ChannelList, View.GetBoundChannel() - 1);
    EnableControl(ChannelList, !Bound && count > 0);

    y += kRowStep;
    CreateLabel("Measure", kLeft, y + 3, kFieldX - kLeft, kRowHeight - 4, Handle);
    // BS_CHECKBOX buttons do not switch their own mark on a click; ShowReadout sets it from the
    // view.
    EndpointsButton =
        CreateStyledButton("endpoints", BS_CHECKBOX, kFieldX, y, 90, kRowHeight, Handle, kEndpointsId);
    StatsButton = CreateStyledButton("stats", BS_CHECKBOX, kFieldX + 95, y, 60, kRowHeight, Handle, kStatsId);
    ShowReadout();

    y += kRowStep;
    CreateExtraControls(y);
    y += ExtraHeight();

    if (!Modal && !View.GetActions().empty()) {
        ActionList = CreateDropList(kLeft, y, 120, kDropListHeight, Handle, kActionListId);
        for (const std::string& name : View.GetActions())
            AddListItem(ActionList, name);
        SelectListItem(ActionList, View.GetSelectedAction());
        ActionButton = CreateButton(View.GetActions()[static_cast<std::size_t>(View.GetSelectedAction())],
                                    kLeft + 130, y - 1, 90, kButtonHeight, Handle, kActionId);
    }

    const std::int32_t x = GetClientRect().Right - 84;
    // Apply waits for a window that edits its settings while it runs; none does yet.
    ApplyButton = CreateButton("Apply", x, kApplyY, kButtonWidth, kButtonHeight, Handle, kApplyId);
    ShowControl(ApplyButton, false);
    EnableControl(ApplyButton, false);
    CloseButton = CreateButton(CloseText(), x, kCloseY, kButtonWidth, kButtonHeight, Handle, kCloseId);
    // A window being opened has no trace to save yet, nor is it to be closed.
    SaveButton = CreateButton("Save", x, kSaveY, kButtonWidth, kButtonHeight, Handle, kSaveId);
    if (Modal) {
        ShowControl(CloseButton, false);
        ShowControl(SaveButton, false);
    }
    return true;
}

void TViewDlg::ShowReadout()
{
    // Both checks compare with the same string, so at most one is set, and any other readout
    // clears both.
    const std::string readout = View.GetReadout();
    SetButtonChecked(EndpointsButton, readout == "endpoints");
    SetButtonChecked(StatsButton, readout == "stats");
}

void TViewDlg::ToggleReadout(const std::string& name)
{
    // Clicking the active readout clears it; clicking the other one replaces it in a single step.
    View.SetReadout(View.GetReadout() == name ? std::string() : name);
    ShowReadout();
}

void TViewDlg::Command(std::int32_t id, std::int32_t notification, TWndHandle control)
{
    switch (id) {
    case kChannelId:
        // A drop list also reports focus, opening and closing; only a changed selection may rebind
        // the view.
        if (notification == static_cast<std::int32_t>(CBN_SELCHANGE))
            View.Bind(Set, SelectedListItem(ChannelList) + 1);
        return;
    case kEndpointsId:
        ToggleReadout("endpoints");
        return;
    case kStatsId:
        ToggleReadout("stats");
        return;
    case kActionListId:
        if (notification != static_cast<std::int32_t>(CBN_SELCHANGE))
            return;
        View.SelectAction(SelectedListItem(ActionList));
        SetControlText(ActionButton, View.GetActions()[static_cast<std::size_t>(View.GetSelectedAction())]);
        return;
    case kActionId:
        // The action runs while the dialog is still up; EndModal is called only after it returns.
        View.RunAction(View.GetSelectedAction());
        EndModal(kActionRan);
        return;
    case kCloseId:
        EndModal(kClosed);
        return;
    case kSaveId:
        View.SaveWithDialog();
        return;
    default:
        TGenDlg::Command(id, notification, control);
    }
}

void TViewDlg::CancelPressed()
{
    // Binding comes first, so whatever it does to scale or readout is overwritten by the recorded
    // values.
    if (View.GetBoundChannel() != OpenedChannel)
        View.Bind(Set, OpenedChannel);
    View.SetScale(OpenedScale);
    View.SetReadout(OpenedReadout);
}

} // namespace vk27
