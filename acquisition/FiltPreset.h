// The filter preset: the `filter=` sections of a preset list applied to a freshly recorded plot.
#pragma once

#include "text/StrDef.h"
#include "wave/WaveDef.h"

namespace vk27 {

/// Owned by the main window. Only `filter=HPF` sections are known; others are skipped.
class TFiltPreset {
public:
    /// target: the channel set the filters go to (one reference held; null applies nothing).
    explicit TFiltPreset(IMultiWaveObj* target);

    /// The body of the preset list's filt section, or null; one reference held.
    void SetFilterSection(IStrIn* section) { Section.Reset(section); }
    IStrIn* FilterSection() const { return Section.Get(); }
    /// Whether some section names an existing channel and a positive cutoff.
    [[nodiscard]] bool CanApplyFilters();
    /// Applies every usable section in place, when the set's channels may be changed without
    /// asking the user. Results are not reported.
    void ApplyFilters();

private:
    /// A high-pass section: `CH=` n or `CHname=` NAME picks the channel, `bw=` the cutoff in Hz
    /// (50 unless given). Check only: whether it can be applied; otherwise whether it was.
    bool ApplyHPFSection(IStrIn& section, bool checkOnly);
    /// Walks the filt section's HPF sections; stops at the first that gives true when asked.
    bool ForEachHPF(bool checkOnly, bool stopAtFirst);

    TRef<IMultiWaveObj> Target;
    TRef<IStrIn> Section;
};

} // namespace vk27
