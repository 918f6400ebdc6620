// A prompter for tests: answers from a script and records what was asked.
#pragma once

#include "platform/Prompter.h"

#include <deque>
#include <string>
#include <vector>

namespace vk27 {

class TScriptedPrompter final : public IPrompter {
public:
    struct TAsked {
        TWndHandle Owner;
        std::string Text;
        std::string Caption;
        std::uint32_t Flags = 0;
    };

    /// Answers of the next message boxes, in order; with none left a box answers its first
    /// button (IDOK, IDABORT, IDYES or IDRETRY).
    std::deque<std::int32_t> BoxAnswers;
    /// Ids chosen by the next popup menus; with none left, 0 (nothing chosen).
    std::deque<std::int32_t> PopupAnswers;
    /// Paths chosen by the next file dialogs; an empty entry or none left cancels.
    std::deque<std::string> FileAnswers;
    /// Filter indexes the next ChooseFile dialogs report; with none left, the one offered.
    std::deque<std::int32_t> FilterAnswers;

    std::vector<TAsked> Boxes;
    std::vector<std::vector<TPopupItem>> Popups;
    std::vector<std::string> FileTitles;
    /// What each ChooseFile dialog was given, and whether it was a Save dialog.
    std::vector<TFileChoice> FileChoices;
    std::vector<bool> FileSaves;

    std::int32_t MessageBox(TWndHandle owner, const std::string& text, const std::string& caption,
                            std::uint32_t flags) override;

    std::int32_t TrackPopup(TWndHandle, const std::vector<TPopupItem>& items, std::int32_t,
                            std::int32_t) override;

    bool OpenFileName(TWndHandle, const std::string& title, const std::string&, std::string& path) override;
    bool SaveFileName(TWndHandle, const std::string& title, const std::string&, std::string& path) override;

    bool ChooseFile(TWndHandle owner, bool save, TFileChoice& choice) override;

private:
    bool NextFile(const std::string& title, std::string& path);
};

} // namespace vk27
