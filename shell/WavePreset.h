// Per-channel drawing presets of the plot window: how a channel of a given name is drawn (scale
// exponent, y tick, readout), taken from the wave-plot sections of view presets.
#pragma once

#include "text/StrDef.h"
#include "ui/VK27Link.h"
#include "wave/MultiCh.h"

#include <array>
#include <cstdint>
#include <string>

namespace vk27 {

/// The name of channel i (1..count) of a set; empty outside or without an image.
[[nodiscard]] std::string ChannelNameOf(TMultiCh& set, std::int32_t i);

class TWavePreset {
public:
    static constexpr std::int32_t kMaxEntries = 256;
    static constexpr std::int32_t kMaxShown = 32;
    static constexpr std::int32_t kMinScale = 3;
    static constexpr std::int32_t kMaxScale = 14;
    static constexpr std::int32_t kDefaultScale = 12;

    struct TEntry {
        std::string Name;
        std::string Readout; ///< the plot's readout kind; empty: none
        std::int32_t Scale = kDefaultScale;
        float YTic = 0.0f;
    };

    /// The plots and the set the entries are applied to (neither counted: the window owns both).
    TWavePreset(TMultiChLink& layer, TMultiCh& set) : Layer(layer), Set(set) {}

    /// The body of a "wave_plot:CHname=" name section: finds or adds the entry for name (a
    /// section beyond kMaxEntries names is ignored), reads "scale=" (3..14; others ignored),
    /// "ytic=" and "readout=", then applies the entry to every channel of that name.
    void ReadSection(IStrIn& section, const std::string& name);
    /// After channels were added: the last channel gets its entry.
    void ApplyToLast();
    /// After a rebuild: every channel whose name differs from the one last seen at its position,
    /// or that is a new channel object there (the set makes channels 2.. anew for each wave, and a
    /// new one is drawn by default), gets its entry; name and object are remembered.
    void ApplyToChanged();
    /// Every channel whose name has an entry takes the entry's readout kind.
    void ApplyReadouts();
    /// No entries, no names seen.
    void Reset();

    /// The entry for name, null when there is none.
    const TEntry* Find(const std::string& name) const;
    std::int32_t GetEntryCount() const { return EntryCount; }

private:
    void ApplyTo(const TEntry& entry, std::int32_t channel);
    void ApplyByName(std::int32_t channel);

    TMultiChLink& Layer;
    TMultiCh& Set;
    std::array<std::string, kMaxShown> ShownNames;
    /// The channel objects seen with those names (held so that a new object is never taken for
    /// an old one at a reused address).
    std::array<TRef<TWaveObj>, kMaxShown> ShownChannels;
    std::int32_t ShownCount = 0;
    std::array<TEntry, kMaxEntries> Entries;
    std::int32_t EntryCount = 0;
};

} // namespace vk27
