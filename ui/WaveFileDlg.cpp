/*
 * Builds the controls that name a wave list file, checks the name on OK and hands the chosen list
 * to the list object. RunAddIndexDialog creates the window and runs it modally; CreateControls
 * fills the name field, and Browse, View and OkPressed then work from whatever text that field
 * holds. View and OkPressed expand that text to a full path first, so a bare typed name works too.
 */
#include "ui/WaveFileDlg.h"

#include "text/PathName.h"
#include "ui/FileDlg.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/MsgLoop.h"

#include <filesystem>
#include <system_error>

namespace vk27 {

bool TWaveFileDlg::CreateControls()
{
    const std::int32_t recent = List ? List->RecentCount() : 0;
    DropDown = recent > 1;
    if (DropDown) {
        NameField = CreateDropEdit(8, 54, 390, 200, Handle, kNameId);
        // Recent names count from 1 while the drop-down's items count from 0, so with three names
        // GetRecent(1) becomes item 0, the one selected below.
        for (std::int32_t i = 1; i <= recent; ++i)
            AddListItem(NameField, List->GetRecent(i));
    } else {
        NameField = CreateEdit(8, 54, 390, 25, Handle, kNameId);
    }
    BrowseButton = CreateButton("Browse", 8, 92, 75, 25, Handle, kBrowseId);
    ViewButton = CreateButton("View", 98, 92, 75, 25, Handle, kViewId);
    if (NameField.IsNone() || BrowseButton.IsNone() || ViewButton.IsNone())
        return false;
    if (recent > 0) {
        if (DropDown)
            SelectListItem(NameField, 0);
        SetFieldName(List->GetRecent(1));
    }
    SelectAllText(NameField);
    return TGenDlg::CreateControls();
}

std::string TWaveFileDlg::GetFieldName() const
{
    return GetControlText(NameField);
}

void TWaveFileDlg::SetFieldName(const std::string& name)
{
    SetControlText(NameField, name);
}

bool TWaveFileDlg::OkPressed()
{
    const std::string name = FullPathOf(GetFieldName());
    const std::string dir = DirectoryOf(name);
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing, so a directory
    // that cannot be examined is refused like an absent one.
    if (name.empty() || !std::filesystem::is_directory(dir, error)) {
        TaskMessage("Path " + dir + " does not exist", "Wave list file selection", MB_OK | MB_ICONERROR);
        return false;
    }
    // Without a list object there is nothing to write, yet OK still counts as accepted.
    if (!List)
        return true;
    List->AddIndex(name.c_str(), Channels.Get());
    List->AddRecent(name);
    return true;
}

void TWaveFileDlg::Command(std::int32_t id, std::int32_t notification, TWndHandle control)
{
    if (id == kBrowseId) {
        Browse();
        return;
    }
    if (id == kViewId) {
        View();
        return;
    }
    TGenDlg::Command(id, notification, control);
}

void TWaveFileDlg::Browse()
{
    std::string name = GetFieldName();
    if (OpenFileDialog(name, "Select wave list", "Wave list (*.lst)", {}, "lst"))
        SetFieldName(name);
}

void TWaveFileDlg::View()
{
    const std::string name = FullPathOf(GetFieldName());
    if (!name.empty())
        ViewTextFile(Handle, name);
}

bool RunAddIndexDialog(IMultiWaveObj* channels, TWaveFileList* list)
{
    TFreeOnExit<TWaveFileDlg> dialog(New<TWaveFileDlg>(channels, list));
    if (!dialog->Create(TWaveFileDlg::kCaption, 0, 100, 100, 500, 170, dialog->GetOwner()))
        return false;
    return dialog->RunModal() == 1;
}

} // namespace vk27
