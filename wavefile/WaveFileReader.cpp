/*
 * Connects the multichannel set to the functions that open, append and save waves and handle
 * headers. The methods check for null arguments first, then pass the work on, with the stored Env
 * where files are read. ExportHeader does more itself: HeaderGroupOfSet gathers the channels that
 * fit one header, and the resulting text is written line by line.
 */
#include "wavefile/WaveFileReader.h"

#include "text/StrDef.h"
#include "wave/MultiChDef.h"
#include "wavefile/SaveWave.h"

namespace vk27 {

// The vk27:: prefix is needed because the member hides the free function of the same name.
std::int32_t TWaveFileReader::OpenWaveByName(IMultiWaveObj* channels, const char* name)
{
    return name != nullptr ? vk27::OpenWaveByName(channels, name, Env) : kWaveStatusFailed;
}

std::int32_t TWaveFileReader::AddWaveByName(IMultiWaveObj* channels, const char* name)
{
    return name != nullptr ? vk27::AddWaveByName(channels, name, Env) : kWaveStatusFailed;
}

bool TWaveFileReader::OpenHeader(const char* name)
{
    return name != nullptr && RegisterHeaderTemplate(name, Env);
}

bool TWaveFileReader::SaveWave(IMultiCh* set, const char* name, std::int32_t format)
{
    // Cleared first so that an old reason cannot outlive its call. A null set, name or reader
    // returns false with the text empty, so test the result, not the text.
    SaveFailure.clear();
    if (set == nullptr || name == nullptr || set->GetReader() == nullptr)
        return false;
    return SaveWaveChannels(*set->GetReader(), name, format, RecordingOf(set->GetRecPreset()), &SaveFailure);
}

THeaderWriteGroup HeaderGroupOfSet(IMultiWaveObj& channels)
{
    THeaderWriteGroup group;
    IWaveImg* first = nullptr;
    // Channels count from 1, and the first one that is absent or differs ends the run: with ranges
    // 12, 12, 14, 12 only channels 1 and 2 are taken.
    for (std::int32_t c = 1; c <= channels.GetChannelCount() && c <= kMaxChannels; ++c) {
        IWaveObj* wave = channels.GetChannel(c);
        IWaveImg* image = wave != nullptr ? wave->GetImage() : nullptr;
        if (image == nullptr)
            break;
        if (first == nullptr) {
            first = image;
            group.Log2Range = image->GetLog2Range();
            group.SamplePeriodMs = image->GetSamplePeriod();
        } else if (image->GetLog2Range() != group.Log2Range ||
                   image->GetSamplePeriod() != group.SamplePeriodMs) {
            break;
        }
        char units[kStrLineLength] = {};
        image->GetUnits(units, kStrLineLength);
        THeaderWriteChannel channel;
        channel.Units = units;
        channel.Range = image->GetRange();
        channel.Offset = image->GetOffset();
        group.Channels.push_back(std::move(channel));
    }
    return group;
}

bool TWaveFileReader::ExportHeader(IMultiCh* set, const char* name)
{
    if (set == nullptr || name == nullptr || set->GetReader() == nullptr)
        return false;
    const THeaderWriteGroup group = HeaderGroupOfSet(*set->GetReader());
    if (group.Channels.empty())
        return false;
    const std::vector<std::string> lines = BuildHeaderText(group);
    TRef<IStrOut> out = CreateStrOut(name, lines.front());
    if (!out)
        return false;
    for (std::size_t i = 1; i < lines.size(); ++i)
        out->WriteLine(lines[i].c_str());
    return out->Close();
}

} // namespace vk27
