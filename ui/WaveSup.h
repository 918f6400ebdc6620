// The wave plot: one channel of the multichannel set as a strip of min/max columns over its
// value range, grid, zero row, cursors with flags, channel name and readout text. This class
// computes the columns in bounded steps of the update list, asks for the readout and follows the
// channel's view; the drawing is TWaveDraw's.
#pragma once

#include "ui/WaveDraw.h"
#include "ui/framework/UpdThread.h"
#include "wave/VK27Def.h"
#include "wave/WaveObj.h"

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

    /// Tells the channel's views that its column count changed (as a change of display).
    void ColumnsChanged() { SetDrawMode(GetDrawMode()); }

    /// Set by the plot that shows the channel (nil when it lets go); not counted.
    void SetPlot(TWaveSup* plot) { Plot = plot; }
    TWaveSup* GetPlot() const { return Plot; }

private:
    TWaveSup* Plot = nullptr;
};

class TWaveSup : public TWaveDraw {
public:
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

    void WindowCreated() override;
    void WindowDestroyed() override;
    void Resized() override;
    void TypeName(std::string& text) override { text = "TWaveSup"; }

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
    /// SetupScale, then the background (when asked), and all columns again.
    void Rescale(bool redrawBackground);

    // What the tests and the main window read.
    std::int32_t GetColumnLimit() const { return ColumnLimit; }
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
    /// Widens a column's extremes by the image sample before its first one (start).
    void JoinPrevious(IWaveImg& image, std::int32_t start, std::int32_t present, std::int32_t& mn,
                      std::int32_t& mx) const;
    void ListCompute(std::uint32_t flags);
    void ListReadout();
    void ComputeStep();
    void PostponeReadout();
    void ResetReadout();
    void BindThread();
    void FullRedraw();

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
    std::string ReadoutKind;
    std::int32_t ReadoutChannel = 1;
    std::int32_t ColumnLimit = 0;
    // The column being scanned when a step ran out of work inside it: next image sample and
    // the extremes so far (PartialNext < 0: none).
    std::int32_t PartialNext = -1;
    std::int32_t PartialMin = 0;
    std::int32_t PartialMax = 0;
    std::int32_t ColumnsScanned = 0;
    std::int32_t LastStepWork = 0;
};

} // namespace vk27
