// The zoom panel of the control bar: zooms the shared view of the set to the cursors and back.
#pragma once

#include "ui/framework/GenClss.h"
#include "wave/WaveDef.h"
#include "wave/WaveView.h"

#include <array>
#include <cstdint>
#include <string>

namespace vk27 {

/// The zoom panel: a label with the cursor interval and the buttons "-" (zoom out, id 2) and
/// "+" (zoom in, id 1). Zooming in shows the cursor interval and remembers the view before,
/// up to 10 levels; zooming out returns to it with the cursors on the edges of the former view.
class TZoomSup : public TGenSup {
public:
    static constexpr std::int32_t kMaxDepth = 10;
    static constexpr std::int32_t kZoomIn = 1;
    static constexpr std::int32_t kZoomOut = 2;

    TZoomSup();

    /// The channel whose view the panel zooms (nil: none); not counted, the set holds it.
    void Attach(IWaveObj* wave);
    void ZoomIn();
    void ZoomOut();
    std::int32_t GetDepth() const { return Depth; }
    const std::string& GetText() const { return Text; }

    void WindowCreated() override;
    void CommandFrom(std::int32_t id, TWndHandle control) override;
    void TypeName(std::string& text) override { text = "TZoomSup"; }

protected:
    ~TZoomSup();

private:
    class TLink final : public TWaveView {
    public:
        explicit TLink(TZoomSup& owner) : Owner(owner) {}
        void ViewChanged() override { Owner.ViewChanged(); }
        void Cursor1Changed() override { Owner.UpdateText(); }
        void Cursor2Changed() override { Owner.UpdateText(); }
        void Attached(IWaveObj*) override { Owner.ViewChanged(); }

    private:
        TZoomSup& Owner;
    };

    void ViewChanged();
    void UpdateText();

    TLink Link;
    std::int32_t Depth = 0;
    std::array<std::int32_t, kMaxDepth> ZoomFirst{};
    std::array<std::int32_t, kMaxDepth> ZoomLast{};
    bool Zooming = false;
    std::string Text;
    TWndHandle Label;
    TWndHandle InButton;
    TWndHandle OutButton;
};

} // namespace vk27
