// The common base of the analysis windows: the settings lines, the binding to one channel of the
// set, the analysis run as a pipe or a filter into the window's plot, the readout chosen by
// name, the named actions and the saving of the trace.
#pragma once

#include "text/StrDef.h"
#include "wave/MultiChDef.h"
#include "wave/VK27Def.h"
#include "wave/WaveView.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vk27 {

class TGenWnd;

/// Format codes of Save: 0-4 the wave writer's formats; kOwnTextFormat the window's own text
/// format where it has one (a pitch file, a pulse table).
inline constexpr std::int32_t kOwnTextFormat = 5;

class TGenView : public IWaveAnalyser {
public:
    static constexpr std::int32_t kMaxActions = 64;
    static constexpr std::int32_t kLowestScale = 3;
    static constexpr std::int32_t kHighestScale = 14;

    /// settings: the window's settings lines up to the end line of its section (counted; nil:
    /// none). They are read once, at the first Attach or comparison.
    explicit TGenView(IStrIn* settings);

    /// 3: shows the trace in the plot's wave object (nil detaches): the plot gets mode 3, the
    /// settings' scale and readout ("endpoints" when they name none) and the link to the bound
    /// channel; a plot attached before is let go with mode 2 and without its readout.
    void Attach(IWaveObj* plotWave) override;
    /// 4: binds to the set's channel ("CH=" when the set has it, else the selected one) when not
    /// bound yet, then the settings dialog (modal). Accepted tells whether it was confirmed.
    void Open(IMultiCh* set, TGenWnd* parent) override;
    /// 5: empty here.
    void GetTitle(char* buffer, std::int32_t size) override;
    /// 6: the same kind with the same common settings; subclasses add theirs.
    bool SameAs(IWaveAnalyser* other) override;
    /// 7: binds to the channel "CH=" names when the set has that many channels.
    void BindFromSet(IMultiCh* set) override;
    /// 8: the settings' readout, when they name one.
    void ApplyReadout() override;
    /// 9: the whole trace as one channel through the wave writer in format 0-4; false when the
    /// file cannot be created or any write or the close fails (an older file stays whole), and
    /// for codes the window has no format for.
    bool Save(const char* fileName, std::int32_t format) override;

    virtual bool IsReady() { return true; } // 10
    /// 11: the source's samples first..last changed: Refresh.
    virtual void SourceChanged(std::int32_t first, std::int32_t last);
    /// 12: the window is asked to compute again: the base restarts the analysis.
    virtual void Recompute();
    virtual void SourceCursor(std::int32_t /*position*/) {} // 13
    /// 14: one settings line; true when it was taken. The base knows "scale=" (3..14), "CH="
    /// (> 0) and "readout="; subclasses pass on what they do not know.
    virtual bool ParseSetting(const char* line, std::int32_t context);
    /// 15: the settings dialog; true when it was confirmed. modal: opened with the window
    /// (no Close, no actions); bound: "CH=" fixes the channel.
    virtual bool ShowDialog(IMultiCh* set, bool modal, bool bound);
    /// 16: the analysis again (Compute) when the window is attached and bound.
    virtual void Refresh(std::int32_t mode);
    /// 17: the subclass starts its analysis here (RunPipe or RunFilter).
    virtual void Compute(std::int32_t /*mode*/) {}
    /// 18: the samples first..last of the trace were computed again (plot sample units).
    virtual void SetMarks(std::int32_t /*first*/, std::int32_t /*last*/) {}
    /// 19: the plot's readout: "endpoints", "stats" or another name this window knows; any
    /// other removes it.
    virtual void SetReadout(const std::string& name);
    virtual std::string GetReadout() { return ReadoutInUse; } // 20
    /// 21: the trace pulled from source (counted by the pipe made for it).
    virtual void RunSource(IWaveSourceC* source, std::int32_t mode);
    virtual void RunAction(std::int32_t /*index*/) {} // 22

    /// The Save dialog for the trace (the writer's formats, and the window's own text format
    /// when it has one), then Save; a failure is shown as "Unable to write " + name. True when
    /// the file was written.
    bool SaveWithDialog();
    /// The Save dialog's filter entry of the window's own text format ("" here: none).
    virtual std::string OwnTextFilter() { return {}; }
    virtual std::string OwnTextExtension() { return {}; }

    /// The trace from pipe into the plot's wave object; nothing while not ready.
    void RunPipe(IWavePipe* pipe, std::int32_t mode);
    /// The trace from filter connected to the bound channel; nothing while not ready.
    void RunFilter(IWaveFilterC* filter, std::int32_t mode);
    /// Samples first..last of the trace from pipe, the rest kept; then SetMarks.
    void RunRange(std::int32_t first, std::int32_t last, IWavePipe* pipe);

    /// Binds to channel number (1..the set's count; other numbers unbind) of set; the trace is
    /// computed again when the window is attached.
    void Bind(IMultiCh* set, std::int32_t channel);
    /// After the set was rebuilt: the bound channel again, or detached when its name changed.
    void Rebind();
    std::int32_t GetBoundChannel() const { return Bound; }
    /// The bound channel's wave object while the window follows it; nil once it was dropped.
    IWaveObj* GetSource() const { return SourceLink.Watched(); }
    IWaveObj* GetPlotWave() const { return PlotWave.Get(); }
    IMultiCh* GetSet() const { return Set; }

    /// Registers a named action (at most 64; further ones are ignored).
    void AddAction(const std::string& name);
    const std::vector<std::string>& GetActions() const { return Actions; }
    std::int32_t GetSelectedAction() const { return SelectedAction; }
    void SelectAction(std::int32_t index);

    // What the settings said (after they were read).
    std::int32_t GetSettingsChannel() { return ReadSettings(), SettingsChannel; }
    std::int32_t GetSettingsScale() { return ReadSettings(), SettingsScale; }
    const std::string& GetSettingsReadout() { return ReadSettings(), SettingsReadout; }
    /// The plot's scale exponent (12 without a plot).
    std::int32_t GetScale();
    void SetScale(std::int32_t exponent);
    /// What asks the window to close (its dialog's Close button); nil: nothing does.
    void SetCloseRequest(std::function<void()> request) { CloseRequest = std::move(request); }
    void RequestClose()
    {
        if (CloseRequest)
            CloseRequest();
    }
    /// Whether the last Open was confirmed.
    bool Accepted() const { return OpenAccepted; }
    std::string Title();

protected:
    ~TGenView();

    /// Reads the settings lines once.
    void ReadSettings();
    /// The settings being read (nil otherwise): ParseSetting cuts its sections from it.
    IStrIn* SettingsReader() const { return Settings.Get(); }
    /// The name of the bound channel's image ("" without one).
    std::string SourceName();
    double SourcePeriodMs();

private:
    class TSourceLink final : public TWaveView {
    public:
        explicit TSourceLink(TGenView& owner) : Owner(owner) {}
        void ImageChanged(bool reset) override;
        void Cursor1Changed() override;
        void Cursor2Changed() override;
        void Detach() override;

    private:
        TGenView& Owner;
    };
    void FollowSource();
    void DropSource();

    TRef<IStrIn> Settings;
    bool SettingsRead = false;
    std::int32_t SettingsChannel = 0;
    std::int32_t SettingsScale = 0;
    std::string SettingsReadout;
    std::string ReadoutInUse;
    TSourceLink SourceLink;
    std::string SourceChannelName; // the bound channel's name when it was linked
    TRef<IWaveObj> PlotWave;
    IMultiCh* Set = nullptr; // not counted: the main window's, outlives its windows
    std::int32_t Bound = 0;
    std::vector<std::string> Actions;
    std::int32_t SelectedAction = 0;
    bool OpenAccepted = false;
    std::function<void()> CloseRequest;
};

/// The channel name of image ("" for nil).
std::string ImageChannelName(IWaveImg* image);

} // namespace vk27
