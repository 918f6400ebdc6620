// The zoom panel of the control bar: zooms the shared view of the set to the cursors and back.
#pragma once

#include "ui/ViewSup.h"

#include <array>
#include <cstdint>
#include <string>

namespace vk27 {

/// The zoom panel: a label with the cursor interval (and its F0 when both cursors lie inside the
/// view) and the buttons zoom out (id 2) and zoom in (id 1). Zooming in shows the cursor
/// interval and remembers the view before, up to 10 levels; zooming out returns to it with the
/// cursors on the edges of the view just left.
class TZoomSup : public TWaveCtrlSup {
public:
    static constexpr std::int32_t kMaxDepth = 10;
    static constexpr std::int32_t kZoomIn = 1;
    static constexpr std::int32_t kZoomOut = 2;
    /// Samples a view zoomed about a sample keeps at least.
    static constexpr std::int32_t kLeastSpan = 4;

    /// keepButtons: the buttons are never hidden.
    explicit TZoomSup(bool keepButtons = false);

    /// The channel whose view the panel zooms (nil: none); a new channel forgets the levels.
    void Attach(IWaveObj* wave) override;
    /// Nothing at 10 levels, on an empty wave, with the cursors not in order, or with both
    /// cursors on or beyond the view's edges.
    void ZoomIn();
    /// Back one level (the cursors on the edges of the view left); with none, the cursors go to
    /// the view's edges.
    void ZoomOut();
    /// steps > 0: zooms in about sample, halving the view a step (a level of its own, as ZoomIn
    /// makes); steps < 0: doubles it a step about sample, within the wave, and forgets the
    /// levels no wider than the new view. The cursors stay where they are, or on the edges
    /// they were on.
    void ZoomAbout(std::int32_t sample, std::int32_t steps);
    std::int32_t GetDepth() const { return ZoomDepth; }
    const std::string& GetText() const { return Text; }
    bool IsZoomInShown();
    bool IsZoomOutShown();
    TWndHandle GetLabel() const { return Label; }
    TWndHandle GetZoomInButton() const { return ZoomInButton; }

    void WindowCreated() override;
    void Resized() override;
    void CommandFrom(std::int32_t id, TWndHandle control) override;
    void TypeName(std::string& text) override { text = "TZoomSup"; }

    void ViewChanged() override;
    void Attached() override { ViewChanged(); }
    void Cursor1Changed() override { RefreshLater(); }
    void Cursor2Changed() override { RefreshLater(); }
    void ClearText() override;
    void UpdateText() override;

protected:
    ~TZoomSup() = default;

private:
    void Layout();
    void SetLabel();

    bool KeepButtons;
    std::int32_t ZoomDepth = 0;
    std::array<std::int32_t, kMaxDepth> ZoomFirst{};
    std::array<std::int32_t, kMaxDepth> ZoomLast{};
    bool LastF0Shown = false;
    double LastDuration = -1.0;
    std::string Text;
    TWndHandle Label;
    TWndHandle ZoomInButton;
    TWndHandle ZoomOutButton;
};

} // namespace vk27
