// The filter preset.
#include "acquisition/FiltPreset.h"

#include "filters/HPF.h"

#include <cstring>

namespace vk27 {

TFiltPreset::TFiltPreset(IMultiWaveObj* target) : Target(target) {}

// A dry run over the section: true as soon as one high-pass section names a usable channel and
// cutoff.
bool TFiltPreset::CanApplyFilters()
{
    return Target && Section && ForEachHPF(true, true);
}

void TFiltPreset::ApplyFilters()
{
    if (!Target || !Section || !Target->CanDiscard(false))
        return;
    // Each matching section is applied in text order. The result carries no news here, because
    // without stopAtFirst the walk returns false at its end.
    ForEachHPF(false, false);
}

bool TFiltPreset::ForEachHPF(bool checkOnly, bool stopAtFirst)
{
    // Check and application both walk the same reader, so each pass has to start from the top.
    Section->SetPos(0);
    char line[kStrLineLength];
    for (;;) {
        Section->ReadLine(line, kStrLineLength);
        if (line[0] == '\0')
            return false;
        const char* kind = nullptr;
        if (!MatchKey(line, "filter=", kind))
            continue;
        const bool known = std::strcmp(kind, "HPF") == 0;
        // The section is cut whatever its kind, so an unknown one is stepped over whole.
        TRef<IStrIn> body = ReadSection(*Section, "end_filter");
        if (!known || !body)
            continue;
        if (ApplyHPFSection(*body, checkOnly) && stopAtFirst)
            return true;
    }
}

// Whichever of CH= and CHname= comes last picks the channel. With neither the channel stays 0 and
// the section is refused, while a missing bw= leaves the default cutoff.
bool TFiltPreset::ApplyHPFSection(IStrIn& section, bool checkOnly)
{
    std::int32_t channel = 0;
    double cutoffHz = kDefaultHighPassHz;
    char line[kStrLineLength];
    for (;;) {
        section.ReadLine(line, kStrLineLength);
        if (line[0] == '\0')
            break;
        const char* name = nullptr;
        if (MatchInt(line, "CH=", channel))
            continue;
        if (MatchKey(line, "CHname=", name)) {
            // Forgets an earlier CH=, so a name that matches no channel refuses the section
            // instead of filtering the wrong channel.
            channel = 0;
            for (std::int32_t c = 1, n = Target->GetChannelCount(); c <= n; ++c) {
                IWaveObj* wave = Target->GetChannel(c);
                IWaveImg* image = wave != nullptr ? wave->GetImage() : nullptr;
                if (image == nullptr)
                    continue;
                char own[kStrLineLength];
                image->GetChannelName(own, kStrLineLength);
                if (std::strcmp(own, name) == 0) {
                    channel = c;
                    break;
                }
            }
            continue;
        }
        MatchDouble(line, "bw=", cutoffHz); // never nan or inf
    }
    if (channel < 1 || channel > Target->GetChannelCount() || !(cutoffHz > 0.0))
        return false;
    // A check ends here, before a filter is built or the target changed.
    if (checkOnly)
        return true;
    IWaveObj* wave = Target->GetChannel(channel);
    if (wave == nullptr)
        return false;
    TRef<IWaveFilterC> filter(New<THPF>(cutoffHz));
    return Target->ApplyFilter(filter.Get(), wave, 0);
}

} // namespace vk27
