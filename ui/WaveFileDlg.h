// The Add index dialog: chooses the wave list that receives the current file's index line,
// from the recent list names, a file dialog or a typed name, and shows a list in the editor.
#pragma once

#include "ui/framework/GenDlg.h"
#include "wave/WaveDef.h"
#include "wavefile/WFileLst.h"

#include <cstdint>
#include <string>

namespace vk27 {

class TWaveFileDlg : public TGenDlg {
public:
    static constexpr std::int32_t kNameId = 301;
    static constexpr std::int32_t kBrowseId = 302;
    static constexpr std::int32_t kViewId = 303;
    static constexpr const char* kCaption = "Add index to wave list";

    /// channels gives the cursors of channel 1; list writes the line (both held counted).
    TWaveFileDlg(IMultiWaveObj* channels, TWaveFileList* list) : Channels(channels), List(list) {}

    /// The name field (a drop-down of the recent names when more than one is remembered),
    /// Browse, View, then OK and Cancel.
    bool CreateControls() override;
    /// Writes the index line into the list named in the field (as a full path) and remembers
    /// it; false, after saying so, when the list's directory does not exist.
    bool OkPressed() override;
    void Command(std::int32_t id, std::int32_t notification, TWndHandle control) override;

    /// An Open dialog for a wave list; the chosen name replaces the field.
    void Browse();
    /// The list named in the field in the user's editor, as one argument; the dialog stays
    /// disabled until the editor ends.
    void View();

    [[nodiscard]] std::string GetFieldName() const;
    void SetFieldName(const std::string& name);
    TWndHandle GetNameField() const { return NameField; }
    TWndHandle GetBrowseButton() const { return BrowseButton; }
    TWndHandle GetViewButton() const { return ViewButton; }
    bool IsDropDown() const { return DropDown; }

protected:
    ~TWaveFileDlg() = default;

private:
    TRef<IMultiWaveObj> Channels;
    TRef<TWaveFileList> List;
    TWndHandle NameField;
    TWndHandle BrowseButton;
    TWndHandle ViewButton;
    bool DropDown = false;
};

/// Runs the dialog owned by the active window; true when OK wrote the index line's list.
bool RunAddIndexDialog(IMultiWaveObj* channels, TWaveFileList* list);

} // namespace vk27
