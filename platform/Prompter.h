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
};

} // namespace vk27
