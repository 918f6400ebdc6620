/*
 * Turns a preset list and a length in seconds into a saved wave file and a report of what each
 * channel got. RunRecord reads the preset, sets its length, has it checked, and then builds one of
 * three recorders: sound card, queued board or polled board. The recorder is given the reader
 * interface of a TMultiCh set as its target, and TRecLoop runs it once Start has succeeded. The
 * same set is saved at the end, while the recorder supplies the counts and losses. The output name
 * is not used before SaveWave, so an earlier refusal leaves an existing file alone.
 */
#include "shell/cli/CliRecord.h"

#include "acquisition/CalSave.h"
#include "acquisition/DTOpLa.h"
#include "acquisition/MCCDaq.h"
#include "acquisition/Presets.h"
#include "acquisition/RecLoop.h"
#include "acquisition/SimAdBoard.h"
#include "acquisition/SoundRecImg.h"
#include "platform/alsa/AlsaPcmInput.h"
#include "shell/cli/CliAlsa.h"
#include "text/Numbers.h"
#include "text/StrBlock.h"
#include "text/StrDef.h"
#include "wave/MultiCh.h"
#include "wavefile/GetWave.h"
#include "wavefile/WaveFileReader.h"

#include <limits>
#include <ostream>
#include <sstream>

namespace vk27 {

namespace {

/// The frame rate the take's display steps are paced to.
constexpr double kStepHz = 100.0;

// An empty Board means that none was named on the command line, which RunRecord must tell apart
// from a name the registry does not know. An empty AlsaConfig likewise means that no configuration
// text is read.
struct TRecordArgs {
    std::string PresetList;
    double Seconds = 0.0;
    std::string Device = "default";
    std::string AlsaConfig;
    std::string Board;
};

/// The first recording preset of a preset list, with the list's calibration. Nil when the file
/// is not a preset list or holds no recording preset.
TRef<TRecPreset> ReadRecordingPreset(const std::string& fileName)
{
    TRef<TStrBlock> block = LoadStrBlock(fileName, kPresetListSignature);
    if (!block)
        return {};
    TRef<TStrIn> in = New<TStrIn>(block.Get());
    IStrIn& reader = *in;
    TRef<TRecPreset> preset;
    TRef<TCalPreset> cal;
    char line[kStrLineLength];
    // The scan stops at the first line that comes back empty.
    while (reader.ReadLine(line, kStrLineLength)[0] != '\0') {
        const char* rest = nullptr;
        if (!MatchKey(line, "preset:", rest))
            continue;
        const std::string kind = rest;
        // The section is read before its kind is looked at, so the lines of a preset that is not
        // wanted are not taken for headings by this loop.
        TRef<IStrIn> section = ReadSection(reader, "end_preset");
        if (!section)
            continue;
        const char* name = nullptr;
        // Only the first plot preset is kept, because a later one fails the test on preset and is
        // not a cal section either. Of several cal sections the last one wins.
        if (!preset && MatchKey(kind.c_str(), "plot=", name)) {
            preset = New<TRecPreset>();
            preset->ReadPreset(section.Get(), name);
        } else if (kind == "cal") {
            cal = New<TCalPreset>();
            cal->ReadPreset(section.Get());
        }
    }
    // Joined after the loop because the calibration may stand before or after the recording preset
    // in the list.
    if (preset && cal)
        preset->SetCalPreset(cal.Get());
    return preset;
}

std::string DeviceNameOf(IRecPreset& preset)
{
    char name[kStrLineLength];
    preset.ADName(name, kStrLineLength);
    return name;
}

/// Board presets name a device by ADname; no real board driver is bound yet, so only a board
/// named on the command line (a simulated one) records them: a take of made-up data must never
/// pass for a recording of the preset's board.
bool IsBoardPreset(const std::string& adName)
{
    // The test is on the prefix and on case: DTx counts as a board name, dtx does not.
    return adName.starts_with("DT") || adName.starts_with("PMD");
}

} // namespace

int RunRecord(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    TRecordArgs parsed;
    const TCliOption options[] = {
        TCliOption::Text("--preset", parsed.PresetList).Required(),
        TCliOption::Real("--seconds", parsed.Seconds, TRealLimit::Positive).Required(),
        TCliOption::Text("--device", parsed.Device),
        TCliOption::Text("--alsa-config", parsed.AlsaConfig),
        TCliOption::Text("--board", parsed.Board),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kRecordSyntax, options, args, files, err))
        return 2;
    const std::string& outName = files[0];
    const std::string_view command = kRecordSyntax.Command;

    TRef<TRecPreset> preset = ReadRecordingPreset(parsed.PresetList);
    if (!preset) {
        CliError(err, command, parsed.PresetList) << "no recording preset\n";
        return 1;
    }
    // The length must be set before the check, so that the preset is judged with the buffer this
    // take will really use.
    preset->SetBufSec(parsed.Seconds);
    if (const TPresetCheck check = CheckRecPreset(preset.Get()); !check) {
        CliError(err, command, parsed.PresetList) << PresetRefusalText(preset.Get(), check) << '\n';
        return 1;
    }
    TSoundSettings sound;
    sound.Device = parsed.Device;
    if (!parsed.AlsaConfig.empty() && !ReadAlsaConfigText(parsed.AlsaConfig, sound.ConfigText)) {
        CliError(err, command, parsed.AlsaConfig) << "cannot be read\n";
        return 1;
    }

    IPerfCounter& counter = SteadyCounter();
    TAdBoardRegistry boards;
    RegisterSimBoards(boards, counter);
    const std::string adName = DeviceNameOf(*preset);
    const TAdBoardEntry* board = parsed.Board.empty() ? nullptr : boards.Find(parsed.Board);
    // A null board has two meanings, and this test parts them. No --board and an ordinary ADname
    // goes on to the sound card; an unknown --board, or a DT or PMD preset without --board, ends
    // here.
    if ((!parsed.Board.empty() || IsBoardPreset(adName)) && board == nullptr) {
        CliError(err, command) << "Unsupported A/D: " << (parsed.Board.empty() ? adName : parsed.Board)
                               << '\n';
        return 1;
    }

    // The order of these locals matters. They are destroyed in reverse, so the recorder goes
    // before the loop, the frames and the set that it was built on, and the set goes before its
    // reader.
    TRef<TWaveFileReader> reader = New<TWaveFileReader>(DefaultWaveReadEnv());
    TMultiChPorts ports;
    ports.Reader = reader.Get();
    TRef<TMultiCh> set = New<TMultiCh>(ports);
    std::unique_ptr<TPredictedFrames> frames = TPredictedFrames::Make(counter, kStepHz);
    TRecLoop loop(counter, frames.get());
    IMultiWaveObj* target = set->GetReader();
    TRef<TRecImg> recorder;
    if (board == nullptr)
        recorder =
            New<TmmRecImg>(loop, target, kPurposeRecord, preset.Get(), nullptr, MakeAlsaPcmInput(), sound);
    else if (board->Kind == TBoardKind::Queued)
        recorder = New<TDTRecImg>(loop, target, false, kPurposeRecord, preset.Get(), nullptr, nullptr,
                                  board->MakeQueued());
    else
        recorder = New<TMCRecImg>(loop, target, false, kPurposeRecord, preset.Get(), nullptr, nullptr,
                                  board->MakePolled());

    const bool started = recorder->Start();
    // The limit is the largest 64-bit value, so it puts no practical bound on the take. A recorder
    // that did not start is never run.
    if (started)
        loop.Run(*recorder, std::numeric_limits<std::int64_t>::max());
    // Printed before the start is judged, so the messages of a failed start appear too. The
    // general sound card text below is used only when there were none.
    for (const std::string& message : loop.Shown())
        CliError(err, command) << message << '\n';
    if (!started) {
        if (board != nullptr)
            CliError(err, command) << kNotConfiguredText << board->Name << '\n';
        else if (loop.Shown().empty())
            CliError(err, command) << "cannot record this preset from the sound card\n";
        return 1;
    }

    // Set when a channel holds fewer samples than its image has room for, for example 47000 of
    // 48000. No line of its own is printed for this, but it makes the exit code 1.
    bool short_ = false;
    for (std::int32_t c = 1; c <= recorder->GetChannelCount(); ++c) {
        TWaveImg* image = recorder->ChannelImage(c);
        char name[kStrLineLength];
        preset->ChannelName(name, kStrLineLength, c);
        out << "channel " << c << (name[0] != '\0' ? " " : "") << name << ": "
            << FormatInt(image->GetFilled()) << " samples\n";
        short_ = short_ || image->GetFilled() < image->GetCount();
    }
    const TRecLosses losses = recorder->Losses();
    if (losses.Xruns > 0)
        out << "xruns: " << FormatInt(losses.Xruns) << '\n';
    // KeepPace counts as an overrun even when no number of lost samples is known; the line then
    // reads 0 samples lost.
    if (losses.LostSamples > 0 || losses.KeepPace)
        out << "overruns: " << FormatInt(losses.LostSamples) << " samples lost\n";
    // A take with losses is saved all the same. Only the exit code below tells it from a complete
    // one.
    if (!set->SaveWave(outName.c_str(), preset->SaveFormat())) {
        CliError(err, command, outName) << "Unable to write\n";
        return 1;
    }
    return losses.Xruns > 0 || losses.LostSamples > 0 || losses.KeepPace || short_ ? 1 : 0;
}

} // namespace vk27
