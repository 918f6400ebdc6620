/*
 * Logs what a prompter is asked, then answers from the front of queues the test fills beforehand.
 * Logging comes first, so a cancelled question is recorded too. An answer is used up once given,
 * and an empty queue gives a fixed result instead of waiting.
 */
#include "tests/support/ScriptedPrompter.h"

namespace vk27 {

std::int32_t TScriptedPrompter::MessageBox(TWndHandle owner, const std::string& text,
                                           const std::string& caption, std::uint32_t flags)
{
    Boxes.push_back({owner, text, caption, flags});
    if (!BoxAnswers.empty()) {
        const std::int32_t answer = BoxAnswers.front();
        BoxAnswers.pop_front();
        return answer;
    }
    // The mask drops icon and default-button bits, so MB_YESNO combined with an icon flag still
    // reaches IDYES.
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

std::int32_t TScriptedPrompter::TrackPopup(TWndHandle, const std::vector<TPopupItem>& items, std::int32_t,
                                           std::int32_t)
{
    Popups.push_back(items);
    if (PopupAnswers.empty())
        return 0;
    const std::int32_t answer = PopupAnswers.front();
    PopupAnswers.pop_front();
    return answer;
}

bool TScriptedPrompter::OpenFileName(TWndHandle, const std::string& title, const std::string&,
                                     std::string& path)
{
    return NextFile(title, path);
}

bool TScriptedPrompter::SaveFileName(TWndHandle, const std::string& title, const std::string&,
                                     std::string& path)
{
    return NextFile(title, path);
}

bool TScriptedPrompter::ChooseFile(TWndHandle owner, bool save, TFileChoice& choice)
{
    // Stored before a scripted filter index overwrites choice.FilterIndex, so the log keeps what
    // the caller offered.
    FileChoices.push_back(choice);
    FileSaves.push_back(save);
    if (!IPrompter::ChooseFile(owner, save, choice))
        return false;
    // A cancelled dialog has returned by now and uses up no filter answer.
    if (!FilterAnswers.empty()) {
        choice.FilterIndex = FilterAnswers.front();
        FilterAnswers.pop_front();
    }
    return true;
}

bool TScriptedPrompter::NextFile(const std::string& title, std::string& path)
{
    FileTitles.push_back(title);
    if (FileAnswers.empty())
        return false;
    std::string answer = std::move(FileAnswers.front());
    FileAnswers.pop_front();
    // The empty entry is already consumed but path stays untouched: "" then "/a" cancels one
    // dialog and answers the next.
    if (answer.empty())
        return false;
    path = std::move(answer);
    return true;
}

} // namespace vk27
