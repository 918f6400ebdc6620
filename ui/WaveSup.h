// The wave plot: one channel of the multichannel set as a strip of min/max columns over its
// value range, grid, zero row, cursors with flags, channel name and readout text.
#pragma once

#include "ui/WaveBase.h"
#include "ui/WavePix.h"
#include "ui/framework/GenClss.h"
#include "ui/framework/UpdThread.h"
#include "wave/CurList.h"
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

class TWaveSup : public TWaveBase {
public:
    /// Columns of a cursor's flag.
    static constexpr std::int32_t kFlagWidth = 10;
    /// Samples one computation step scans at most, so that input and painting come between.
    static constexpr std::int32_t kStepWork = 32768;
    /// Samples one step asks the image for (channel samples; fewer while recording).
    static constexpr std::int32_t kPullSamples = 16384;
    /// Flag of the update list: move the entry and run one step at once.
    static constexpr std::uint32_t kRunNow = 0x10000;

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

    /// The update list whose steps compute the columns and ask for the readout (not owned; it
    /// must outlive the plot or be taken back with nil). Without one the plot uses a list of
    /// its own, paced from its own window.
    void SetUpdList(TUpdList* list);
    TUpdList& GetUpdList();
    /// The pacing thread bound to this plot's window: started when the window exists, stopped
    /// when it goes. A different previous thread is stopped. Not owned.
    void SetUpdateThread(UpdateThread* thread);
    /// Marked intervals drawn with the selection brush (nil: the channel's attachment when that
    /// is a cursor list). Counted.
    void SetCursorList(ICurList* list);
    /// Every how many grid lines a major one (below 2: none).
    void SetMajorEvery(std::int32_t every);

    void WindowCreated() override;
    void WindowDestroyed() override;
    void Resized() override;
    void TypeName(std::string& text) override { text = "TWaveSup"; }
    void Paint(TWndDraw& draw, const TRect& rect) override;

    /// Unregisters the plot's steps from its update list.
    void StopUpdates();
    /// Whether a readout kind is attached.
    bool IsReadoutEnabled() const { return static_cast<bool>(Readout); }
    /// Restarts the readout at once and shows its text once the cursors rest.
    void StartReadout();

    /// All columns again from column 0.
    void RestartColumns();
    /// One bounded step of the column computation (the update list calls it).
    void ComputeColumns();
    /// The vertical mapping from the channel's settings; the background must be drawn again.
    void SetupScale();
    /// The background of screen columns from..to - 1 into the bitmap.
    void DrawBackground(std::int32_t from, std::int32_t to);
    /// The computed columns among from..to - 1 into the bitmap (background first where needed).
    void DrawColumns(std::int32_t from, std::int32_t to);
    /// Marks the columns from..to - 1 that lie in an interval of list (nil: none).
    void MarkSelection(ICurList* list, std::int32_t from, std::int32_t to);
    /// SetupScale, then the background (when asked), and all columns again.
    void Rescale(bool redrawBackground);

    /// The strip for copying and printing at integer scale (below 1 is 1), without background:
    /// grid, reference line, marked runs, columns as one shape, marker and cursors. Returns
    /// top + scale x StripHeight.
    std::int32_t DrawStrip(TWndDraw& draw, std::int32_t top, std::int32_t scale);
    /// The time axis under a strip: ticks every 100 ms, a long one every second. Returns
    /// top + 15 x scale.
    std::int32_t DrawTimeAxis(TWndDraw& draw, std::int32_t top, std::int32_t scale);

    // What the tests and the main window read.
    std::int32_t GetComputedColumns() const { return ComputedColumns; }
    /// Column values by screen column.
    std::int32_t GetColumnMin(std::int32_t c) const { return ColumnMin[BitmapColumn(c)]; }
    std::int32_t GetColumnMax(std::int32_t c) const { return ColumnMax[BitmapColumn(c)]; }
    bool IsSelected(std::int32_t c) const { return Selected[BitmapColumn(c)]; }
    std::int32_t GetColumnLimit() const { return ColumnLimit; }
    std::int32_t GetInitialColumn() const { return InitialColumn; }
    std::int32_t GetFinalColumn() const { return FinalColumn; }
    std::int32_t GetMarkerColumn() const { return MarkerColumn; }
    std::int32_t GetDurationMs() const { return DurationMs; }
    const TStripScale& GetScale() const { return Scale; }
    const std::string& GetLabelText() const { return LabelText; }
    bool HasCursorFlags() const { return CursorFlags; }
    /// Columns scanned since the last full computation began (how much a shift saved).
    std::int32_t GetColumnsScanned() const { return ColumnsScanned; }
    /// Image samples the last computation step scanned.
    std::int32_t GetLastStepWork() const { return LastStepWork; }
    /// Whether the column computation is listed for further steps.
    bool IsComputing() const { return ComputeListed; }
    /// One readout step, as the update list runs it.
    void ReadoutStep();
    /// Whether the readout waits for the cursors to stop or for its text.
    bool IsReadoutPending() const { return ReadoutListed; }

    /// A plot shows only a channel of its own kind: another wave object detaches it.
    void Attach(IWaveObj* wave) override { AttachChannel(dynamic_cast<TWaveObjSup*>(wave)); }

    // The notifications of the shown channel.
    void ImageChanged(bool) override { Rescale(true); }
    /// The channel went away: nothing is shown.
    void Detach() override;
    void LengthChanged() override { ViewChanged(); }
    void ViewChanged() override;
    void ScrollChanged() override;
    void Cursor1Changed() override;
    void Cursor2Changed() override;
    void DisplayChanged() override;

protected:
    ~TWaveSup();

    IWaveObj* ShownWave() const override { return Channel.Get(); }

private:
    /// A step of this plot on its update list.
    class TStep final : public TListedUpdate {
    public:
        TStep(TWaveSup& owner, void (TWaveSup::*step)()) : Owner(owner), Step(step) {}
        ~TStep() = default;
        void Update(std::int32_t) override { (Owner.*Step)(); }

    private:
        TWaveSup& Owner;
        void (TWaveSup::*Step)();
    };

    /// Image samples of channel samples: the period ratio, 1 when either period is 0.
    std::int32_t Conv(std::int32_t sample) const;
    /// Whether the image still takes samples from its pipe.
    bool Receiving(IWaveImg* image) const;
    /// The data end lies before the wave's end and samples still arrive.
    bool FollowsRecording() const;
    void ListCompute(std::uint32_t flags);
    void RepaintMarks(std::int32_t initialWas, std::int32_t finalWas, std::int32_t markerWas);
    void ListReadout();
    void ComputeStep();
    /// Background or columns of one unwrapped run of bitmap columns.
    void DrawBackgroundPart(TWndDraw& draw, std::int32_t x0, std::int32_t x1);
    void DrawColumnsPart(TWndDraw& draw, std::int32_t from, std::int32_t to);
    ICurList* MarkList() const;
    /// Marks, draws the background of and invalidates columns from..to - 1 (computed again later).
    void RedrawBackground(std::int32_t from, std::int32_t to);
    void DrawCursorsAndMarker(TWndDraw& draw);
    void UpdateCursorColumns();
    void UpdateLabel();
    void PostponeReadout();
    void ResetReadout();
    void BindThread();
    void FullRedraw();
    void UpdateDuration();

    std::unique_ptr<TUpdList> OwnList; // before the steps: they leave it before it goes
    TUpdList* List = nullptr;
    UpdateThread* Thread = nullptr;
    bool ThreadBound = false;
    TStep ComputeEvent;
    TStep ReadoutEvent;
    bool ComputeListed = false;
    bool ReadoutListed = false;
    bool ComputeLive = false;
    bool ReadoutLive = false;
    TRef<TWaveObjSup> Channel;
    TRef<IWaveReadout> Readout;
    TRef<ICurList> CursorList;
    std::string ReadoutKind;
    std::int32_t ReadoutChannel = 1;
    std::string LabelText;
    TWndBitmap Bitmap;
    TStripScale Scale;
    TColour TraceColour = vk27::RGB(0, 128, 0);
    TColour SelectColour = vk27::RGB(160, 160, 164);
    std::array<std::int32_t, kMaxWidth> ColumnMin{};
    std::array<std::int32_t, kMaxWidth> ColumnMax{};
    std::array<bool, kMaxWidth> Selected{};
    bool CursorFlags = true;
    bool NotF0 = true;
    std::int32_t MajorEvery = 0;
    std::int32_t StripWidth = 0;
    std::int32_t StripHeight = 0;
    std::int32_t ComputedColumns = 0;
    std::int32_t ColumnLimit = 0;
    std::int32_t DrawnColumns = 0;
    std::int32_t DurationMs = 0;
    // The column being scanned when a step ran out of work inside it: next image sample and
    // the extremes so far (PartialNext < 0: none).
    std::int32_t PartialNext = -1;
    std::int32_t PartialMin = 0;
    std::int32_t PartialMax = 0;
    std::int32_t ColumnsScanned = 0;
    std::int32_t LastStepWork = 0;
    std::int32_t MarkerColumn = -1;
    std::int32_t InitialColumn = -1;
    std::int32_t FinalColumn = -1;
};

} // namespace vk27
