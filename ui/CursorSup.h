// The cursor panel of the control bar: selects the initial or the final cursor, shows its time
// and moves it a column at a time with a horizontal up-down.
#pragma once

#include "ui/ViewSup.h"

#include <cstdint>
#include <string>

namespace vk27 {

/// The cursor panel: a text, the latching buttons of the initial (id 1) and final (id 2) cursor
/// and a horizontal up-down (id 3) over the columns 0..W of the view.
class TCursorSup : public TWaveCtrlSup {
public:
    static constexpr std::int32_t kInitialButton = 1;
    static constexpr std::int32_t kFinalButton = 2;
    static constexpr std::int32_t kSpin = 3;

    TCursorSup() = default;

    /// Selects the initial cursor: sets it to its own value, whose notification selects it.
    void SelectInitial();
    void SelectFinal();
    /// Moves the selected cursor by delta columns, as that many steps of the up-down would.
    void NudgeCursor(std::int32_t delta);
    /// -1 or 0 none, 1 the initial cursor, 2 the final one.
    std::int32_t GetSelected() const { return Selected; }
    const std::string& GetText() const { return Text; }
    TWndHandle GetSpin() const { return Spin; }
    TWndHandle GetLabel() const { return Label; }
    bool IsInitialChecked() const;
    bool IsFinalChecked() const;

    void WindowCreated() override;
    void CommandFrom(std::int32_t id, TWndHandle control) override;
    void HorizontalScroll(std::int32_t code, std::int32_t position, TWndHandle bar) override;
    void TypeName(std::string& text) override { text = "TCursorSup"; }

    void ImageChanged(bool reset) override;
    void ViewChanged() override;
    void Cursor1Changed() override;
    void Cursor2Changed() override;
    void DisplayChanged() override { UpdateSpinRange(); }
    void ClearText() override;
    void UpdateText() override;

protected:
    ~TCursorSup() = default;

private:
    /// Cursor 1 or 2 moved: it becomes the selected one.
    void CursorChanged(std::int32_t cursor);
    /// The up-down's range 0..W and the selected cursor's column.
    void UpdateSpinRange();
    void SetSpinPosition(std::int32_t column);
    void SpinMoved(std::int32_t column);
    void SetButton(TWndHandle button, bool checked);
    /// Places cursor 1 or 2 at a column.
    void PlaceCursor(IWaveObj& wave, std::int32_t cursor, std::int32_t column);
    void SetLabel();

    std::int32_t Selected = -1;
    /// The up-down's position where there is no up-down (window-less use).
    std::int32_t SpinPos = 0;
    std::int32_t SpinMax = 0;
    std::string Text;
    TWndHandle Label;
    TWndHandle InitialButton;
    TWndHandle FinalButton;
    TWndHandle Spin;
};

} // namespace vk27
