/*
 * Asks for two delays in milliseconds in a two-field dialog and hands them back only after OK.
 * RunDelayDialog seeds the dialog with the caller's values, CreateControls shows them, and
 * OkPressed parses and checks what was typed. On Cancel, or when the window can't be created, the
 * caller's values stay as they were.
 */
#include "filters/ui/DelayDlg.h"

#include "filters/ui/FiltDlgs.h"
#include "ui/framework/DlgCtl.h"

#include <string>

namespace vk27 {

namespace {

TWndHandle AddRow(TWndHandle dialog, std::int32_t y, const char* label, std::int32_t id, std::int32_t value)
{
    CreateLabel(label, 10, y + 3, 150, 18, dialog);
    const TWndHandle field = CreateEdit(165, y, 70, 22, dialog, id);
    SetIntText(field, value);
    return field;
}

} // namespace

bool TDelayDlg::CreateControls()
{
    PreField = AddRow(Handle, 14, "Pre play delay (ms)", kPreId, PreMs);
    PostField = AddRow(Handle, 46, "Post play delay (ms)", kPostId, PostMs);
    return TGenDlg::CreateControls();
}

bool TDelayDlg::OkPressed()
{
    // Text with no leading number reads as 0, which passes; "12.7" gives 12.
    const std::int32_t pre = ReadTypedWhole(GetText(PreField));
    if (pre < 0) {
        MessageBox("Delay is non-negative", "Delay", MB_OK | MB_ICONWARNING);
        SetIntText(PreField, 0);
        FocusControl(PreField);
        return false;
    }
    const std::int32_t post = ReadTypedWhole(GetText(PostField));
    if (post < 0) {
        MessageBox("Post is non-negative", "Delay", MB_OK | MB_ICONWARNING);
        SetIntText(PostField, 0);
        FocusControl(PostField);
        return false;
    }
    // Stored only once both fields have passed, so a refused second field leaves both members
    // unchanged.
    PreMs = pre;
    PostMs = post;
    return true;
}

bool RunDelayDialog(std::int32_t& preMs, std::int32_t& postMs)
{
    TRef<TDelayDlg> dialog(New<TDelayDlg>(preMs, postMs));
    if (!dialog->Create("Delay", 0, 200, 200, 340, 120, dialog->GetOwner()))
        return false;
    const bool ok = dialog->RunModal() == IDOK;
    const std::int32_t pre = dialog->GetPreMs(), post = dialog->GetPostMs();
    dialog->Free();
    if (!ok)
        return false;
    preMs = pre;
    postMs = post;
    return true;
}

} // namespace vk27
