// The calibration preset: entries by channel name, read from and written to a calibration section.
#include "acquisition/PresetText.h"
#include "acquisition/Presets.h"
#include "text/StrDef.h"

#include <cmath>
#include <string>

namespace vk27 {

// Positions run from 1 to Count, not to the array's capacity, so slots left over from a longer
// preset are out of reach. Anything outside gives null, which the setters and EntryUnits check
// for.
const TCalEntry* TCalPreset::Entry(std::int32_t i) const
{
    if (i < 1 || i > Count)
        return nullptr;
    return &Entries[static_cast<std::size_t>(i - 1)];
}

TCalEntry* TCalPreset::At(std::int32_t i)
{
    return const_cast<TCalEntry*>(static_cast<const TCalPreset*>(this)->Entry(i));
}

void TCalPreset::SetReal(std::int32_t i, double TCalEntry::*field, double x)
{
    // A bad position or a nan or infinite x is dropped silently, and the field keeps its old
    // value.
    TCalEntry* entry = At(i);
    if (entry != nullptr && std::isfinite(x))
        entry->*field = x;
}

void TCalPreset::ReadPreset(IStrIn* reader)
{
    // Cleared before the reader is checked, so a null reader leaves an empty preset rather than
    // the former entries.
    Count = 0;
    if (reader == nullptr)
        return;
    char line[kStrLineLength];
    // Counts past 256 only mark the entries being dropped; stop counting there.
    std::int32_t opened = 0;
    for (;;) {
        reader->ReadLine(line, kStrLineLength);
        // An empty line is taken as the end of the section.
        if (line[0] == '\0')
            break;
        const char* rest = nullptr;
        if (MatchKey(line, "CHname=", rest)) {
            // With 300 entries in the text, opened stops at 257: one past the limit is enough to
            // tell that the current entry is being dropped.
            if (opened <= kMaxCalEntries)
                ++opened;
            if (opened <= kMaxCalEntries) {
                TCalEntry& entry = Entries[static_cast<std::size_t>(opened - 1)];
                // The slot may hold an entry from an earlier read. Resetting it gives keys absent
                // from the text their defaults instead of stale values.
                entry = TCalEntry{};
                entry.ChName = rest;
            }
            continue;
        }
        // Keys before the first CHname= have no entry to go to, and those after the 256th entry
        // belong to a dropped one. Without this test the index below would leave the array.
        if (opened < 1 || opened > kMaxCalEntries)
            continue;
        TCalEntry& entry = Entries[static_cast<std::size_t>(opened - 1)];
        MatchInt(line, "A/D_CHAN=", entry.ADChan);
        MatchInt(line, "GAIN=", entry.Gain);
        MatchInt(line, "RES=", entry.Res);
        // The number reader refuses nan and inf, so every value here is finite.
        MatchDouble(line, "range=", entry.Range);
        MatchDouble(line, "offset=", entry.Offset);
        MatchDouble(line, "log2_range=", entry.Log2Range);
        if (MatchKey(line, "units_name=", rest))
            entry.UnitsName = rest;
    }
    // Undoes the extra step of the counter: 257 becomes 256.
    Count = opened < kMaxCalEntries ? opened : kMaxCalEntries;
}

void TCalPreset::WritePreset(IStrOut* writer)
{
    if (writer == nullptr)
        return;
    const std::string indent(8, ' ');
    for (std::int32_t i = 1; i <= Count; ++i) {
        const TCalEntry& entry = *Entry(i);
        writer->WriteLine(("    CHname=" + entry.ChName).c_str());
        // A negative channel, a resolution of 0 or less, a gain of 1 and a log2 range of 0 are
        // left out. On reading, a key left out takes the default of TCalEntry, so those defaults
        // and these conditions have to be changed together.
        if (entry.ADChan >= 0)
            writer->WriteLine((indent + "A/D_CHAN=" + FormatInt(entry.ADChan)).c_str());
        if (entry.Res > 0)
            writer->WriteLine((indent + "RES=" + FormatInt(entry.Res)).c_str());
        if (entry.Gain != 1)
            writer->WriteLine((indent + "GAIN=" + FormatInt(entry.Gain)).c_str());
        writer->WriteLine((indent + "range=" + FormatReal(entry.Range, 0, 6)).c_str());
        writer->WriteLine((indent + "offset=" + FormatReal(entry.Offset, 0, 6)).c_str());
        if (entry.Log2Range != 0.0)
            writer->WriteLine((indent + "log2_range=" + FormatReal(entry.Log2Range, 0, 6)).c_str());
        writer->WriteLine((indent + "units_name=" + entry.UnitsName).c_str());
    }
}

std::int32_t TCalPreset::IndexOfName(const char* name)
{
    if (name == nullptr)
        return 0;
    // When two entries share a name the first one wins.
    for (std::int32_t i = 1; i <= Count; ++i) {
        if (Entry(i)->ChName == name)
            return i;
    }
    // 0 is no valid position, so passing it on to Entry gives null.
    return 0;
}

void TCalPreset::SetEntryUnits(const char* text, std::int32_t i)
{
    TCalEntry* entry = At(i);
    if (entry != nullptr)
        entry->UnitsName = PresetTextOf(text);
}

void TCalPreset::EntryUnits(char* buffer, std::int32_t size, std::int32_t i)
{
    const TCalEntry* entry = Entry(i);
    // "" rather than an empty view: the copy hands the view's pointer to memcpy, which must not be null.
    CopyTextOut(entry != nullptr ? std::string_view(entry->UnitsName) : std::string_view(""), buffer, size);
}

} // namespace vk27
