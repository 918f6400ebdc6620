/*
 * Shows a fixed-size modal box: Run creates the dialog, CreateControls fills it from the client
 * rectangle, and the modal loop starts only if creation succeeded.
 */
#include "shell/AboutDlg.h"

#include "ui/framework/DlgCtl.h"

namespace vk27 {
namespace {

constexpr std::int32_t kWidth = 260;
constexpr std::int32_t kHeight = 130;

} // namespace

bool TAboutDlg::CreateControls()
{
    const TRect client = GetClientRect();
    TextLabel = CreateLabel(kAboutText, 16, 14, client.Width() - 32, 20, Handle);
    RevisionLabel = CreateLabel(kRevisionText, 16, 38, client.Width() - 32, 20, Handle);
    OkButton = CreateButton("OK", (client.Width() - 72) / 2, client.Height() - 37, 72, 25, Handle, IDOK);
    // Only the button decides success; a label that could not be made does not.
    return !OkButton.IsNone();
}

void TAboutDlg::Run()
{
    TFreeOnExit<TAboutDlg> dialog(New<TAboutDlg>());
    if (dialog->Create(kAboutCaption, WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 200, kWidth, kHeight,
                       dialog->GetOwner()))
        dialog->RunModal();
}

} // namespace vk27
