// Readers over text in memory, a writer into memory and a channel set laid out from a preset,
// for the preset tests.
#pragma once

#include "acquisition/Presets.h"
#include "text/StrDef.h"
#include "wave/MultiCh.h"

#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

inline TRef<IStrIn> SectionOf(std::string_view text)
{
    TRef<TStrBlock> block(New<TStrBlock>(text));
    return TRef<IStrIn>(New<TStrIn>(block.Get()));
}

/// Collects lines; with FailAt >= 0 the writes from that line on fail (and stay failed).
class TLinesOut : public IStrOut {
public:
    bool WriteLine(const char* text) override
    {
        if (FailAt >= 0 && static_cast<std::int32_t>(Lines.size()) >= FailAt)
            Failed = true;
        if (Failed)
            return false;
        Lines.emplace_back(text);
        return true;
    }
    bool Close() override
    {
        Closed = true;
        return !Failed && !CloseFails;
    }
    /// The lines as a file holds them.
    std::string Text() const
    {
        std::string text;
        for (const std::string& line : Lines)
            text += line + "\r\n";
        return text;
    }

    std::vector<std::string> Lines;
    std::int32_t FailAt = -1;
    bool Failed = false;
    bool CloseFails = false;
    bool Closed = false;
};

/// A set (no window, no reader) whose channels are laid out empty from a recording preset read
/// from text: each carries its channel name and the preset's name.
struct TPresetPlot {
    explicit TPresetPlot(std::string_view section, const char* presetName, IFiltPlot* filtPlot = nullptr)
    {
        TMultiChPorts ports;
        ports.FiltPlot = filtPlot;
        ports.MakeDescriptor = &MakeDescriptor;
        Set = New<TMultiCh>(ports);
        Preset = New<TRecPreset>();
        Preset->ReadPreset(SectionOf(section).Get(), presetName);
        Set->SetRecPreset(Preset.Get());
        Set->NewPlotFromPreset();
    }

    TRef<TMultiCh> Set;
    TRef<TRecPreset> Preset;
};

inline std::string Text(void (IRecPreset::*get)(char*, std::int32_t), IRecPreset& preset)
{
    char buffer[kStrLineLength];
    (preset.*get)(buffer, kStrLineLength);
    return buffer;
}

inline std::string ChannelText(void (IRecPreset::*get)(char*, std::int32_t, std::int32_t), IRecPreset& preset,
                               std::int32_t c)
{
    char buffer[kStrLineLength];
    (preset.*get)(buffer, kStrLineLength, c);
    return buffer;
}

} // namespace vk27
