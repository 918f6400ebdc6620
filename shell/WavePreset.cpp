/*
 * Keeps a table of drawing settings keyed by channel name and pushes them onto the channels of Set
 * and their panes in Layer. ReadSection fills an entry and applies it at once; the other applying
 * methods look up a channel's current name in the table. A separate record of the names and
 * objects last seen at the first kMaxShown positions lets ApplyToChanged skip unchanged channels.
 * Channel numbers start at 1, so channel i is remembered in slot i - 1.
 */
#include "shell/WavePreset.h"

#include <algorithm>

namespace vk27 {
namespace {

constexpr std::int32_t kLineLength = 256;
constexpr std::int32_t kNameLength = 256;

} // namespace

std::string ChannelNameOf(TMultiCh& set, std::int32_t i)
{
    if (i < 1 || i > set.GetChannelCount())
        return {};
    TWaveObj* channel = set.GetChannel(i);
    IWaveImg* image = channel != nullptr ? channel->GetImage() : nullptr;
    if (image == nullptr)
        return {};
    // Zero-filled here and terminated again after the call, so the result is a proper string of at
    // most 255 characters.
    char name[kNameLength] = {};
    image->GetChannelName(name, kNameLength);
    name[kNameLength - 1] = '\0';
    return name;
}

void TWavePreset::ReadSection(IStrIn& section, const std::string& name)
{
    TEntry* entry = nullptr;
    for (std::int32_t i = 0; i < EntryCount && entry == nullptr; ++i)
        if (Entries[static_cast<std::size_t>(i)].Name == name)
            entry = &Entries[static_cast<std::size_t>(i)];
    if (entry == nullptr) {
        if (EntryCount >= kMaxEntries)
            return;
        // The slot may still hold values from before a Reset, which only sets the count to zero,
        // so it is cleared before use.
        entry = &Entries[static_cast<std::size_t>(EntryCount++)];
        *entry = TEntry{};
        entry->Name = name;
    }
    char line[kLineLength];
    for (;;) {
        section.ReadLine(line, kLineLength);
        if (line[0] == '\0')
            break;
        std::int32_t scale = 0;
        float tic = 0.0f;
        const char* rest = nullptr;
        // Only the keys present change the entry, so a second section for the same name keeps the
        // values it does not mention. scale=14 is stored, while scale=15 leaves the previous
        // scale.
        if (MatchInt(line, "scale=", scale)) {
            if (scale >= kMinScale && scale <= kMaxScale)
                entry->Scale = scale;
        } else if (MatchSingle(line, "ytic=", tic)) {
            entry->YTic = tic;
        } else if (MatchKey(line, "readout=", rest)) {
            entry->Readout = rest;
        }
    }
    const std::int32_t count = Set.GetChannelCount();
    for (std::int32_t i = 1; i <= count; ++i)
        if (ChannelNameOf(Set, i) == name)
            ApplyTo(*entry, i);
}

void TWavePreset::ApplyToLast()
{
    const std::int32_t last = Set.GetChannelCount();
    if (last < 1)
        return;
    ApplyByName(last);
    // A channel past position 32 still gets its entry but has no slot to be remembered in.
    if (last <= kMaxShown) {
        ShownNames[static_cast<std::size_t>(last - 1)] = ChannelNameOf(Set, last);
        ShownChannels[static_cast<std::size_t>(last - 1)].Reset(Set.GetChannel(last));
        ShownCount = std::max(ShownCount, last);
    }
}

void TWavePreset::ApplyToChanged()
{
    const std::int32_t count = std::min(Set.GetChannelCount(), kMaxShown);
    for (std::int32_t i = 1; i <= count; ++i) {
        std::string name = ChannelNameOf(Set, i);
        std::string& shown = ShownNames[static_cast<std::size_t>(i - 1)];
        TRef<TWaveObj>& object = ShownChannels[static_cast<std::size_t>(i - 1)];
        TWaveObj* channel = Set.GetChannel(i);
        // Slots past ShownCount are not believed, since their names can be stale: after 5 channels
        // and then 3, the last two names are still stored.
        if (i <= ShownCount && name == shown && object.Get() == channel)
            continue;
        ApplyByName(i);
        shown = std::move(name);
        object.Reset(channel);
    }
    // Drops the references past the count, so this record does not keep removed channels alive.
    for (std::int32_t i = count; i < kMaxShown; ++i)
        ShownChannels[static_cast<std::size_t>(i)].Reset();
    ShownCount = count;
}

void TWavePreset::ApplyReadouts()
{
    const std::int32_t count = Set.GetChannelCount();
    for (std::int32_t i = 1; i <= count; ++i) {
        const TEntry* entry = Find(ChannelNameOf(Set, i));
        TWaveSup* pane = Layer.GetPane(i);
        if (entry != nullptr && pane != nullptr)
            pane->SetReadoutKind(entry->Readout, i);
    }
}

void TWavePreset::Reset()
{
    EntryCount = 0;
    for (std::string& name : ShownNames)
        name.clear();
    for (TRef<TWaveObj>& channel : ShownChannels)
        channel.Reset();
    ShownCount = 0;
}

const TWavePreset::TEntry* TWavePreset::Find(const std::string& name) const
{
    for (std::int32_t i = 0; i < EntryCount; ++i)
        if (Entries[static_cast<std::size_t>(i)].Name == name)
            return &Entries[static_cast<std::size_t>(i)];
    return nullptr;
}

void TWavePreset::ApplyByName(std::int32_t channel)
{
    if (const TEntry* entry = Find(ChannelNameOf(Set, channel)))
        ApplyTo(*entry, channel);
}

void TWavePreset::ApplyTo(const TEntry& entry, std::int32_t channel)
{
    // Pane and channel object are looked up separately, so the readout is set even when the
    // channel object is missing.
    if (TWaveSup* pane = Layer.GetPane(channel))
        pane->SetReadoutKind(entry.Readout, channel);
    TWaveObj* wave = Set.GetChannel(channel);
    if (wave == nullptr)
        return;
    // Each change redraws the plot: what already holds is left alone.
    if (wave->GetYExp() != entry.Scale)
        wave->SetYExp(entry.Scale);
    if (wave->GetYTic() != entry.YTic)
        wave->SetYTic(entry.YTic);
    // An entry holds no reference level, so a channel with an entry ends at level 0 with the level
    // hidden.
    if (wave->GetRefLevel() != 0.0f)
        wave->SetRefLevel(0.0f);
    if (wave->GetShowRefLevel())
        wave->SetShowRefLevel(false);
}

} // namespace vk27
