// The About box of the main window.
#pragma once

#include "ui/framework/GenDlg.h"

namespace vk27 {

inline constexpr const char* kAboutCaption = "About VK27";
inline constexpr const char* kAboutText = "Time-frequency analysis for Linux";
inline constexpr const char* kRevisionText = "Revision of 22 December 2026";

/// A small dialog with the program's line, its revision and an OK button.
class TAboutDlg : public TGenDlg {
public:
    bool CreateControls() override;

    /// Creates the dialog over the active window and runs it until OK or the close box.
    static void Run();

    TWndHandle GetTextLabel() const { return TextLabel; }
    TWndHandle GetRevisionLabel() const { return RevisionLabel; }

protected:
    ~TAboutDlg() = default;

private:
    TWndHandle TextLabel;
    TWndHandle RevisionLabel;
};

} // namespace vk27
