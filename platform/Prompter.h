// The one prompter: message boxes, file dialogs and popup menus go through it, so that tests
// script the answers and an instance without a user never blocks on a box.
#pragma once

#include "platform/WindowTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk27 {

/// One entry of a popup menu: Id 0 is a separator.
struct TPopupItem {
    std::int32_t Id = 0;
    std::string Text;
};

/// What a file dialog offers and what it answers.
struct TFileChoice {
    std::string Title;
    /// "Waves (*.wav *.dat)" entries separated by ";;".
    std::string Filter;
    /// In: the filter offered first (0 the first entry); out: the one the user chose.
    std::int32_t FilterIndex = 0;
    /// Where the dialog starts when Path has no directory; empty: the current directory.
    std::string InitialDirectory;
    /// Without dot: added to a chosen name that has no extension; empty adds nothing.
    std::string DefaultExtension;
    /// In: the start file; out: the chosen one.
    std::string Path;
};

class IPrompter {
public:
    virtual ~IPrompter() = default;

    /// flags: MB_... (buttons, icon, default button, MB_TASKMODAL). owner none: no owner window.
    /// Answers the pressed button (IDOK ...); a closed box answers IDCANCEL, or IDOK when OK is
    /// its only button.
    virtual std::int32_t MessageBox(TWndHandle owner, const std::string& text, const std::string& caption,
                                    std::uint32_t flags) = 0;
    /// Shows the menu at (x, y) in owner's client coordinates; answers the chosen id, 0 for none.
    virtual std::int32_t TrackPopup(TWndHandle owner, const std::vector<TPopupItem>& items, std::int32_t x,
                                    std::int32_t y) = 0;
    /// filter: "Waves (*.wav *.dat)" entries separated by ";;". path: in the start file, out the
    /// chosen one. False when cancelled.
    virtual bool OpenFileName(TWndHandle owner, const std::string& title, const std::string& filter,
                              std::string& path) = 0;
    virtual bool SaveFileName(TWndHandle owner, const std::string& title, const std::string& filter,
                              std::string& path) = 0;
    /// The Open (save false) or Save dialog with every choice of TFileChoice; false when
    /// cancelled (choice unchanged then). This default goes through OpenFileName/SaveFileName
    /// and reports the filter index as offered.
    virtual bool ChooseFile(TWndHandle owner, bool save, TFileChoice& choice)
    {
        std::string path = choice.Path;
        if (!choice.InitialDirectory.empty() && path.find('/') == std::string::npos) {
            path = choice.InitialDirectory;
            if (path.back() != '/')
                path += '/';
            path += choice.Path;
        }
        const bool chosen = save ? SaveFileName(owner, choice.Title, choice.Filter, path)
                                 : OpenFileName(owner, choice.Title, choice.Filter, path);
        if (!chosen || path.empty())
            return false;
        AddDefaultExtension(path, choice.DefaultExtension);
        choice.Path = std::move(path);
        return true;
    }

    /// path + "." + extension when path's file name has no extension (and extension is given).
    static void AddDefaultExtension(std::string& path, const std::string& extension)
    {
        if (extension.empty() || path.empty())
            return;
        const std::size_t slash = path.rfind('/');
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        const std::size_t dot = path.rfind('.');
        if (dot != std::string::npos && dot > start)
            return;
        path += '.';
        path += extension;
    }
};

} // namespace vk27
