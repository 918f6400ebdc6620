// The wave plot: one channel of the multichannel set as a strip of min/max columns over its
// value range, grid, zero row, cursors with flags, channel name and readout text.
#pragma once

#include "ui/WavePix.h"
#include "ui/framework/GenClss.h"
#include "wave/VK27Def.h"
#include "wave/WaveObj.h"
#include "wave/WaveView.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vk27 {

class TWaveSup;

/// A channel of a plot: the wave object that answers its column operations from the plot.
class TWaveObjSup : public TWaveObj {
public:
    /// The plot's columns; 1024 without a plot.
    std::int32_t GetPixelCount() override;
    std::int32_t SampleToPixel(std::int32_t index) override;
    std::int32_t PixelToSample(std::int32_t pixel) override;

    /// Set by the plot that shows the channel (nil when it lets go); not counted.
    void SetPlot(TWaveSup* plot) { Plot = plot; }
    TWaveSup* GetPlot() const { return Plot; }

private:
    TWaveSup* Plot = nullptr;
};

/// The vertical mapping of a strip (see TWaveSup::SetupScale); every product is 64-bit and
/// clamped, so that outside ranges and levels cannot overflow the rows.
struct TStripScale {
    std::int32_t S = 1;          // fixed-point divisor 2^(ScaleExp + 2)
    std::int32_t H1 = 0;         // strip height - 1
    std::int32_t Zero = 0;       // row of physical zero x S
    std::int32_t OffsetZero = 0; // row of count 0 x S
    std::int32_t RefRow = -1;
    std::int32_t TopRow = 0;
    std::int32_t BottomRow = 0;
    float GridStep = 0.0f; // grid spacing x S, 0 without a grid

    /// The row of a count.
    std::int32_t RowOf(std::int32_t count) const;
};

/// The mapping for a strip of height rows: scale exponent (3..14), image resolution in bits,
/// |range| (0 is taken as 1), offset, pan in 16-bit counts, grid spacing and reference level
/// (refOn false: none), all physical.
TStripScale MakeStripScale(std::int32_t height, std::int32_t scaleExp, std::int32_t resolutionBits,
                           double range, double offset, std::int32_t pan16, double yTic, bool refOn,
                           double refLevel);

class TWaveSup : public TGenSup {
public:
    static constexpr std::int32_t kMaxWidth = 2048;
    /// Columns of a cursor's flag.
    static constexpr std::int32_t kFlagWidth = 10;

    TWaveSup();

    /// Shows channel (nil: none). The plot holds one reference.
    void AttachChannel(TWaveObjSup* channel);
    TWaveObjSup* GetChannel() const { return Channel.Get(); }
    /// "endpoints", "stats", "RMS_dB" or anything else for no readout; channelNumber is the
    /// channel's number in the set.
    void SetReadoutKind(const std::string& kind, std::int32_t channelNumber);
    const std::string& GetReadoutKind() const { return ReadoutKind; }
    /// The caption of the first context-menu entry and what it runs.
    void SetPopup(const std::string& text, std::function<void(TWaveSup&)> action);

    void WindowCreated() override;
    void WindowDestroyed() override;
    void Resized() override;
    void MouseDrag(std::int32_t x, std::int32_t y) override;
    void MouseReleased() override;
    void MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind) override;
    bool SetCursorAt(std::int32_t x, std::int32_t y) override;
    void TypeName(std::string& text) override { text = "TWaveSup"; }
    void Paint(TWndDraw& draw, const TRect& rect) override;
    void ContextMenu(std::int32_t x, std::int32_t y) override;

    // What the tests and the main window read.
    const TWavePixView& GetPixView() const { return PixView; }
    std::int32_t GetWidth() const { return Width; }
    std::int32_t GetHeight() const { return Height; }
    std::int32_t GetComputedColumns() const { return ComputedColumns; }
    std::int32_t GetColumnMin(std::int32_t c) const { return ColumnMin[static_cast<std::size_t>(c)]; }
    std::int32_t GetColumnMax(std::int32_t c) const { return ColumnMax[static_cast<std::size_t>(c)]; }
    std::int32_t GetInitialColumn() const { return InitialColumn; }
    std::int32_t GetFinalColumn() const { return FinalColumn; }
    std::int32_t GetMarkerColumn() const { return MarkerColumn; }
    const TStripScale& GetScale() const { return Scale; }
    const std::string& GetReadoutText() const { return ReadoutText; }
    const std::string& GetLabelText() const { return LabelText; }
    bool HasCursorFlags() const { return CursorFlags; }
    /// Columns scanned since the last full computation began (how much a shift saved).
    std::int32_t GetColumnsScanned() const { return ColumnsScanned; }
    /// Asks the readout for its text now, as the delay's end does.
    void ReadoutStep();
    /// Whether the readout waits for the cursors to stop.
    bool IsReadoutPending() const { return ReadoutTimer.IsStarted(); }

    /// Wave view notifications.
    void ViewChanged();
    void ScrollChanged();
    void Cursor1Changed();
    void Cursor2Changed();
    void DisplayChanged();
    void ChannelGone();

protected:
    ~TWaveSup();

private:
    class TLink final : public TWaveView {
    public:
        explicit TLink(TWaveSup& owner) : Owner(owner) {}
        void ImageChanged(bool) override { Owner.DisplayChanged(); }
        void Detach() override;
        void LengthChanged() override { Owner.ViewChanged(); }
        void ViewChanged() override { Owner.ViewChanged(); }
        void ScrollChanged() override { Owner.ScrollChanged(); }
        void Cursor1Changed() override { Owner.Cursor1Changed(); }
        void Cursor2Changed() override { Owner.Cursor2Changed(); }
        void DisplayChanged() override { Owner.DisplayChanged(); }

    private:
        TWaveSup& Owner;
    };

    void SetupScale();
    /// Image samples of channel samples: the period ratio, 1 when either period is 0.
    std::int32_t Conv(std::int32_t sample) const;
    void ComputeColumns(std::int32_t from, std::int32_t to);
    void RedrawBitmap();
    void DrawCursorsAndMarker(TWndDraw& draw);
    void UpdateCursorColumns();
    void UpdateLabel();
    void PostponeReadout();
    void ShowReadoutText(const char* text);
    void FullRecompute();

    TLink Link;
    TWavePixView PixView;
    TRef<TWaveObjSup> Channel;
    TRef<IWaveReadout> Readout;
    std::string ReadoutKind;
    std::int32_t ReadoutChannel = 1;
    std::string ReadoutText;
    std::string LabelText;
    std::string PopupText;
    std::function<void(TWaveSup&)> PopupAction;
    TInvokeTimer ReadoutTimer;
    bool PopupActive = false;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TWndBitmap Bitmap;
    TStripScale Scale;
    TColour TraceColour = vk27::RGB(0, 128, 0);
    std::array<std::int32_t, kMaxWidth> ColumnMin{};
    std::array<std::int32_t, kMaxWidth> ColumnMax{};
    bool CursorFlags = true;
    bool NotF0 = true;
    std::int32_t ComputedColumns = 0;
    std::int32_t ColumnsScanned = 0;
    std::int32_t MarkerColumn = -1;
    std::int32_t InitialColumn = -1;
    std::int32_t FinalColumn = -1;
};

} // namespace vk27
