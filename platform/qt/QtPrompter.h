// Message boxes, file dialogs and popup menus on Qt: the prompter of the running program.
#pragma once

#include "platform/Prompter.h"

namespace vk27 {

class TQtWindowAdapter;

// Each call blocks in a nested event loop until the user answers, so other events may be handled
// before it returns. The file methods change path or choice only when they return true.
class TQtPrompter final : public IPrompter {
public:
    explicit TQtPrompter(TQtWindowAdapter& adapter) : Adapter(adapter) {}

    std::int32_t MessageBox(TWndHandle owner, const std::string& text, const std::string& caption,
                            std::uint32_t flags) override;
    std::int32_t TrackPopup(TWndHandle owner, const std::vector<TPopupItem>& items, std::int32_t x,
                            std::int32_t y) override;
    bool OpenFileName(TWndHandle owner, const std::string& title, const std::string& filter,
                      std::string& path) override;
    bool SaveFileName(TWndHandle owner, const std::string& title, const std::string& filter,
                      std::string& path) override;
    bool ChooseFile(TWndHandle owner, bool save, TFileChoice& choice) override;

private:
    // Not owned: the adapter must outlive the prompter.
    TQtWindowAdapter& Adapter;
};

} // namespace vk27
