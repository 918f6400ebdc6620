// The New plot dialog: the rate, duration and channel layout of an empty plot, edited on a copy
// of the recording preset that replaces the preset only on OK.
#pragma once

#include "acquisition/PreDef.h"
#include "ui/framework/GenDlg.h"

#include <cstdint>

namespace vk27 {

class IMultiCh;
class IStrInList;
class TUpDown;

class TNewDlg : public TGenDlg {
public:
    static constexpr std::int32_t kRateId = 201;
    static constexpr std::int32_t kDurationId = 202;
    static constexpr std::int32_t kPresetId = 203;
    /// 16-bit samples of all channels together must fit in this many bytes.
    static constexpr std::int64_t kBufferLimitBytes = 1719664640;
    static constexpr double kShortestDuration = 0.1;

    /// working: the copy the dialog edits (one reference is taken); plotPresets may be null.
    TNewDlg(IMultiCh* target, IRecPreset* working, IStrInList* plotPresets);

    void HandleMessage(TMessage& message) override;
    bool OkPressed() override;                                                             // 6
    bool CreateControls() override;                                                        // 8
    void Command(std::int32_t id, std::int32_t notification, TWndHandle control) override; // 9
    virtual void RefreshFields();                                                          // 10
    /// 1..Count: that plot preset; Count + 1: one channel; Count + 2: two channels.
    virtual void SelectChannelPreset(std::int32_t index); // 11
    virtual void CreateRateControls();                    // 12
    virtual void CreatePresetControls();                  // 13

    /// One step of the rate's up-down through the usual sound-card rates.
    void StepRate(bool up);
    /// The longest duration in seconds the buffer holds for the working preset.
    double MaxDuration();

    IRecPreset* GetWorking() const { return Working.Get(); }
    TWndHandle GetRateEdit() const { return RateEdit; }
    TUpDown* GetRateSpin() const { return RateSpin; }
    TWndHandle GetRateText() const { return RateText; }
    TWndHandle GetRateLabel() const { return RateLabel; }
    TWndHandle GetDurationEdit() const { return DurationEdit; }
    TWndHandle GetPresetCombo() const { return PresetCombo; }

protected:
    ~TNewDlg() = default;

    /// The plot presets held, 0 without a list.
    std::int32_t PlotPresetCount();

    TRef<IMultiCh> Target;
    TWndHandle RateEdit;
    TUpDown* RateSpin = nullptr; // kept by its window
    TWndHandle RateText;
    TWndHandle RateLabel;
    TWndHandle DurationEdit;
    TWndHandle DurationLabel;
    bool RateEdited = false;
    bool DurationEdited = false;
    TWndHandle PresetCombo;
    TWndHandle PresetLabel;
    TRef<IStrInList> PlotPresets;
    TRef<IRecPreset> Working;
};

/// Runs the New plot dialog over a copy of preset; on OK the preset takes the copy and true is
/// answered (the caller lays the plot out). False, the preset unchanged, on Cancel or when the
/// dialog could not be made.
bool ExecuteNewPlot(IMultiCh* target, IRecPreset* preset, IStrInList* plotPresets);

} // namespace vk27
