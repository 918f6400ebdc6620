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
                            std::uint32_t flags) override
    {
        Boxes.push_back({owner, text, caption, flags});
        if (!BoxAnswers.empty()) {
            const std::int32_t answer = BoxAnswers.front();
            BoxAnswers.pop_front();
            return answer;
        }
        switch (flags & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            return IDYES;
        case MB_RETRYCANCEL:
            return IDRETRY;
        default:
            return IDOK;
        }
    }

    std::int32_t TrackPopup(TWndHandle, const std::vector<TPopupItem>& items, std::int32_t,
                            std::int32_t) override
    {
        Popups.push_back(items);
        if (PopupAnswers.empty())
            return 0;
        const std::int32_t answer = PopupAnswers.front();
        PopupAnswers.pop_front();
        return answer;
    }

    bool OpenFileName(TWndHandle, const std::string& title, const std::string&, std::string& path) override
    {
        return NextFile(title, path);
    }
    bool SaveFileName(TWndHandle, const std::string& title, const std::string&, std::string& path) override
    {
        return NextFile(title, path);
    }

    bool ChooseFile(TWndHandle owner, bool save, TFileChoice& choice) override
    {
        FileChoices.push_back(choice);
        FileSaves.push_back(save);
        if (!IPrompter::ChooseFile(owner, save, choice))
            return false;
        if (!FilterAnswers.empty()) {
            choice.FilterIndex = FilterAnswers.front();
            FilterAnswers.pop_front();
        }
        return true;
    }

private:
    bool NextFile(const std::string& title, std::string& path)
    {
        FileTitles.push_back(title);
        if (FileAnswers.empty())
            return false;
        std::string answer = std::move(FileAnswers.front());
        FileAnswers.pop_front();
        if (answer.empty())
            return false;
        path = std::move(answer);
        return true;
    }
};

} // namespace vk27
