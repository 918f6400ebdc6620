// The pitch trace window: the F0 step trace of a channel, computed by the epoch finder behind a
// 50 Hz high-pass or loaded from the channel's pitch file, edited between the cursors and saved
// back to the pitch file.
#pragma once

#include "text/SaveName.h"
#include "timedomain/EpchFind.h"
#include "timedomain/F0File.h"
#include "timedomain/ui/GenView.h"
#include "wave/CurList.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vk27 {

class IEpochFinderLoader;
class TEpochACF;

/// Makes the filter of a "module:filt" block from its lines; nil when it cannot.
using TModuleFilterMaker = std::function<TRef<IWaveFilterC>(IStrIn& block)>;

class TF0View : public TGenView {
public:
    static constexpr float kDefaultF0Range = 2000.0f;
    static constexpr float kDefaultYTic = 100.0f;
    /// The high-pass in front of the finder.
    static constexpr double kHighPassHz = 50.0;
    /// How far before the initial cursor Replot starts its finder, so that it settles.
    static constexpr double kReplotLeadMs = 100.0;
    /// The actions' indexes, in the order they are registered.
    enum TAction : std::int32_t { kInterp = 0, kReplot = 1, kEpoch = 2 };

    explicit TF0View(IStrIn* settings);

    /// "Pitch trace".
    void GetTitle(char* buffer, std::int32_t size) override;
    /// Another pitch view with the same common settings, range, ticks, epoch cursors and module.
    bool SameAs(IWaveAnalyser* other) override;
    /// "epoch_cursors", "F0_range=" (> 0), "ytic=" (> 0), "ymaj=" (>= 0) and the "module:filt"
    /// section, then the common lines.
    bool ParseSetting(const char* line, std::int32_t context) override;
    /// The base's, then the plot from its bottom (position -32768) with the settings' ticks.
    void Attach(IWaveObj* plotWave) override;
    /// TF0Dlg.
    bool ShowDialog(IMultiCh* set, bool modal, bool bound) override;
    /// Follows the channel's wave: a new wave moves the pitch file name on (asking to save an
    /// edited trace first) and loads its pitch file when there is one, else computes. On the
    /// same wave an edited trace is kept, a loaded one loaded again, a computed one computed.
    void Compute(std::int32_t mode) override;
    /// kOwnTextFormat: the pitch file; the wave formats as the base.
    bool Save(const char* fileName, std::int32_t format) override;
    void RunAction(std::int32_t index) override;
    std::string OwnTextFilter() override { return "Pitch files (*.F0)"; }
    std::string OwnTextExtension() override { return kF0Extension; }

    /// The trace from the finder (and the module, when its block makes a filter), whatever
    /// pitch file there is; F0Range then takes the trace's range when that is finite and > 0.
    void ComputeTrace();
    /// The trace from the pitch file name on the finder's grid; false, the trace as it was,
    /// when no such file can be read.
    bool LoadTrace(const std::string& name);
    /// Writes the whole trace to the pitch file name (kept as the name in use on success);
    /// false when it could not be written (an older file stays whole).
    bool SaveTrace(const std::string& name);

    /// Between the plot's cursors (initial < final, else nothing): a straight line from the
    /// value at the initial to the value at the final cursor.
    void Interpolate();
    /// Between the cursors: a new built-in finder, started up to 100 ms before the initial one.
    void Replot();
    /// Between the cursors (initial < final): the F0 of one period spanning them, 1000 / (dt
    /// (final - initial)); the initial cursor moves to the final one.
    void Mark();
    /// Between the cursors (initial <= final): 0.
    void Zero();
    /// The "Epoch plots" dialog at the initial cursor.
    void ShowEpochs();

    float GetF0Range() { return ReadSettings(), F0Range; }
    float GetYTic() { return ReadSettings(), YTic; }
    std::int32_t GetYMaj() { return ReadSettings(), YMaj; }
    bool HasEpochCursors() { return ReadSettings(), EpochCursors; }
    bool HasModule() { return ReadSettings(), static_cast<bool>(ModuleBlock); }
    const std::string& GetPitchName() const { return PitchName.GetName(); }
    void SetPitchName(const std::string& name) { PitchName.SetName(name); }
    bool IsComputed() const { return Computed; }
    bool IsEdited() const { return Edited; }
    /// The trace's sample interval in ms (0 without one).
    double TracePeriodMs();
    /// The plot's cursors in the trace's own samples, in order.
    void CursorRange(std::int32_t& first, std::int32_t& last);

    /// Where the external finder comes from (nil: the built-in one only). Not counted.
    void SetFinderLoader(IEpochFinderLoader* loader) { FinderLoader = loader; }
    void SetModuleFilterMaker(TModuleFilterMaker maker) { ModuleMaker = std::move(maker); }

protected:
    ~TF0View();

private:
    /// The finder's frame marks, shown on the source channel's plot as a cursor list.
    class TMarkSink final : public EEpochMarks {
    public:
        explicit TMarkSink(TF0View& owner) : Owner(owner) {}
        void MarksReady(const double* timesMs, std::int32_t count) override;

    private:
        TF0View& Owner;
    };

    /// The bound channel from input sample start on, through a new 50 Hz high-pass.
    TRef<IWaveFilterC> HighPassed(std::int32_t start);
    /// The finder the settings ask for, linked to the source plot for marks with epoch_cursors.
    TRef<IEpochFinder> MakeFinder();
    /// The grid a finder would compute on for the bound channel (nil without one).
    TRef<IWaveDescriptorC> FinderGrid();
    /// A new wave for the window: asks to save an edited trace; false when the user cancelled.
    bool LeaveEditedTrace(const std::string& wave);
    std::string SourceFileName();
    void Edit(std::int32_t first, std::int32_t last, IWavePipe* pipe);

    float F0Range = kDefaultF0Range;
    float YTic = kDefaultYTic;
    std::int32_t YMaj = 0;
    bool EpochCursors = false;
    TRef<IStrIn> ModuleBlock;
    TAnalysisName PitchName{kF0Extension};
    std::string FollowedWave; ///< the wave file the pitch file name follows ("" before the first)
    bool Computed = false;
    bool Edited = false;
    bool Loaded = false; ///< the trace came from the pitch file in use
    IEpochFinderLoader* FinderLoader = nullptr;
    TModuleFilterMaker ModuleMaker;
    TMarkSink MarkSink{*this};
};

} // namespace vk27
