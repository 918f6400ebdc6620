// The base of a wave plot: the map of pixel columns to samples, the ring of bitmap columns the
// strip is kept in, the readout text in the strip's corner, the mouse on the cursors and the
// context menu.
#pragma once

#include "ui/ViewSup.h"
#include "ui/WavePix.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vk27 {

class TWaveBase : public TViewSupP {
public:
    static constexpr std::int32_t kMaxWidth = 2048;

    TWaveBase();

    void MouseDrag(std::int32_t x, std::int32_t y) override;
    void MouseReleased() override;
    void MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind) override;
    bool SetCursorAt(std::int32_t x, std::int32_t y) override;
    void ContextMenu(std::int32_t x, std::int32_t y) override;

    /// The shown readout text, cut to length - 1 characters.
    void GetReadoutText(char* buffer, std::int32_t length) const;
    /// Shows text (at most 255 characters; tabs and line ends as blanks).
    void ShowReadoutText(const char* text);
    void ScaleUp();
    void ScaleDown();
    /// Runs the first popup entry's action.
    void RunPopupAction();
    const std::string& GetPopupText() const { return PopupText; }
    /// Moves the window's content and the ring origin by k whole columns.
    void ScrollBy(std::int32_t k);

    // What the tests and the main window read.
    const TWavePixView& GetPixView() const { return PixView; }
    std::int32_t GetWidth() const { return Width; }
    std::int32_t GetHeight() const { return Height; }
    std::int32_t GetOrigin() const { return Origin; }
    const std::string& GetReadoutText() const { return ReadoutText; }
    /// The readout text as received: tab-separated fields, CR LF between its lines. Copies,
    /// printouts and logs take this one.
    const std::string& GetReadoutFields() const { return ReadoutBuf; }

protected:
    ~TWaveBase() = default;

    /// The wave object shown (nil: none).
    virtual IWaveObj* ShownWave() const = 0;

    /// The bitmap column of screen column c.
    std::size_t BitmapColumn(std::int32_t c) const
    {
        return Width > 0 ? static_cast<std::size_t>(((c % Width) + Width + Origin) % Width) : 0;
    }
    /// Columns and rows from the client area, the ring origin back at 0.
    void TakeClientSize();
    /// The first context-menu entry (an empty text: none).
    void SetPopupEntry(const std::string& text, std::function<void()> action);
    void ClearReadoutText();
    void InvalidateTextBand();
    void InvalidateColumns(std::int32_t from, std::int32_t to);
    /// The readout text is asked for once the cursors have rested: the delay starts now when
    /// restart is set or none runs.
    void DelayReadout(bool restart);
    /// Whether no delay runs or it has passed (it then ends).
    bool ReadoutRested();
    void EndReadoutDelay() { ReadoutDue = 0; }

    TWavePixView PixView;
    bool PopupActive = false;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Origin = 0;
    std::string ReadoutBuf;       // as received, at most 255 characters
    std::string ReadoutText;      // as shown: tabs and line ends as blanks
    std::int32_t TextHeight = 16; // of the stock font, measured at the first paint

private:
    std::int64_t ReadoutDue = 0; // steady-clock ns; 0 when not waiting
    std::string PopupText;
    std::function<void()> PopupAction;
};

} // namespace vk27
