/*
 * Interprets a text script that builds channels in a wave set. The entry function loads the file,
 * checks its signature and hands the reader to a run object, which dispatches each line and then
 * offers the same line to the high-pass step. Lines act on shared state: the current channel
 * number, two append flags, the presets and the accumulated status. Their order therefore matters:
 * a channel selection affects the filter lines after it, and a calibration section the layouts
 * after it.
 */
#include "wavefile/WaveSynth.h"

#include "acquisition/Presets.h"
#include "filters/HPF.h"
#include "filters/SISOFilt.h"
#include "text/PathName.h"
#include "text/StrDef.h"
#include "wave/WavePipe.h"

#include <cstring>
#include <vector>

namespace vk27 {
namespace {

class TScriptRun {
public:
    TScriptRun(IMultiWaveObj& channels, const std::string& name, bool append, const TWaveReadEnv& env)
        : Channels(channels), Name(name), Env(env), AppendFlag(append), AppendSetting(append)
    {
    }

    std::int32_t Run(IStrIn& reader)
    {
        // Set before any line runs, so a script that changes nothing still returns something other
        // than the 0 that means "not a script".
        Status = kWaveStatusScript;
        char line[kStrLineLength];
        // An empty string from ReadLine ends the run, whatever stopped the reading.
        while (*reader.ReadLine(line, kStrLineLength) != '\0') {
            if (!Line(reader, line))
                break;
            HighPassLine(line);
        }
        return Status;
    }

private:
    /// One line of the table; false ends the script.
    bool Line(IStrIn& reader, const char* line)
    {
        const char* rest = nullptr;
        std::int32_t number = 0;
        if (std::strcmp(line, "cal") == 0) {
            TRef<IStrIn> section = ReadSection(reader, "end_cal");
            CalPreset->ReadPreset(section.Get());
        } else if (std::strcmp(line, "new_plot") == 0) {
            TRef<IStrIn> section = ReadSection(reader, "end_new_plot");
            NewPlot(section.Get());
        } else if (MatchInt(line, "ch=", number) || MatchInt(line, "CH=", number)) {
            // Out-of-range numbers fall back to 0: in a set of 3 channels, ch=3 selects channel 3
            // and ch=4 selects none.
            Current = number >= 1 && number <= Channels.GetChannelCount() ? number : 0;
            AppendFlag = AppendSetting;
        } else if (MatchKey(line, "link_ext=", rest) && *rest != '\0') {
            return ReadLinked(WithExtension(Name, rest), rest, AppendSetting);
        } else if (MatchKey(line, "add_ext=", rest) && *rest != '\0') {
            // Here the extension is put on the file name of channel 1, not on the script's own
            // name as for link_ext=, and the read appends whatever the setting. Without such a
            // name the empty string makes ReadLinked count the line as failed.
            const std::string first = FirstFileName();
            return ReadLinked(first.empty() ? first : WithExtension(first, rest), rest, true);
        } else if (MatchInt(line, "add_ch=", number) || MatchInt(line, "ADD_CH=", number)) {
            AddExtraInput(number);
        } else if (std::strcmp(line, "module:track") == 0) {
            // Called to move the reader past end_module, so that the module's lines are not run as
            // script lines.
            ReadSection(reader, "end_module");
            // A module that cannot be loaded drops the inputs gathered for it.
            ExtraInputs.clear();
            AppendFlag = false;
        } else if (std::strcmp(line, "append") == 0) {
            AppendSetting = true;
            AppendFlag = true;
        } else if (std::strcmp(line, "copy") == 0) {
            Copy();
        }
        return true;
    }

    bool ReadLinked(const std::string& fileName, std::string_view ext, bool append)
    {
        // The extension comes from the file: it may only change the name's extension.
        const std::int32_t read = IsSafeExtension(ext) && !fileName.empty()
                                      ? ReadWaveFile(&Channels, fileName, append, Env)
                                      : kWaveStatusFailed;
        // Only positive results are merged, and of their bits only these two, so a failure cannot
        // disturb what earlier lines achieved.
        if (read > 0)
            Status |= read & (kWaveStatusRead | kWaveStatusNewSet);
        // Tests the accumulated status, not this read alone. A failing first link ends the script;
        // one failing after an earlier success lets it go on, with the last channel made current.
        if ((Status & kWaveStatusRead) == 0)
            return false;
        Current = Channels.GetChannelCount();
        return true;
    }

    std::string FirstFileName()
    {
        IWaveObj* first = Channels.GetChannel(1);
        IWaveImg* image = first != nullptr ? first->GetImage() : nullptr;
        if (image == nullptr)
            return {};
        char buffer[kStrLineLength] = {};
        image->GetFileName(buffer, kStrLineLength);
        return buffer;
    }

    void AddExtraInput(std::int32_t channel)
    {
        if (channel < 1 || static_cast<std::int32_t>(ExtraInputs.size()) >= kMaxExtraInputs)
            return;
        IWaveObj* wave = Channels.GetChannel(channel);
        IWaveImg* image = wave != nullptr ? wave->GetImage() : nullptr;
        if (image == nullptr)
            return;
        TRef<IWaveSourceC> source;
        image->CreateSource(source.Out());
        if (source)
            ExtraInputs.push_back(std::move(source));
    }

    IWaveObj* CurrentOrSelected() { return Channels.GetChannel(Current); }

    /// The current channel (a new one when there is none) becomes a silent channel laid out
    /// by the preset's first channel.
    void NewPlot(IStrIn* section)
    {
        RecPreset->ReadPreset(section, "voc");
        IWaveObj* target = Channels.GetChannel(Current);
        const bool made = target == nullptr;
        // Three cases: an existing current channel is reused, a missing one is added after the
        // model of channel 1 when the append flag is set, and otherwise a new set is begun and
        // reported in the status.
        if (made && AppendFlag) {
            target = Channels.AddChannel(Channels.GetChannel(1));
        } else if (made) {
            target = Channels.BeginNew();
            if (target != nullptr)
                Status |= kWaveStatusNewSet;
        }
        // Cleared ahead of the null check, so the flag is spent even when no channel could be
        // made.
        AppendFlag = false;
        if (target == nullptr)
            return;
        TRef<TWaveDescriptorC> descriptor = MakeDescriptor(RecPreset.Get(), 1);
        descriptor->SetFileName(Name.c_str());
        TRef<TWavePipe> silence = New<TWavePipe>(0.0f);
        silence->SetDescriptor(descriptor.Get());
        target->SetSource(silence.Get(), 0, made);
        Current = Channels.IndexOf(target);
    }

    void Copy()
    {
        IWaveObj* source = CurrentOrSelected();
        if (source == nullptr)
            return;
        IWaveObj* target = Channels.AddChannel(Channels.GetChannel(1));
        if (target == nullptr)
            return;
        // The copy is made by running the source through a default-constructed SISOFilter into the
        // added channel.
        TRef<IWaveFilterC> filter(New<SISOFilter>());
        target->ApplyFilter(filter.Get(), source, true);
        Current = Channels.IndexOf(target);
        // With the flag down and the copy current, a following HPF= line filters the copy in place
        // and leaves the source as it was.
        AppendFlag = false;
    }

    void HighPassLine(const char* line)
    {
        double cutoffHz = 0.0;
        // Written as a negated comparison so that NaN is rejected too, which a test for <= 0 would
        // let through.
        if (!MatchDouble(line, "HPF=", cutoffHz) || !(cutoffHz > 0.0))
            return;
        IWaveObj* source = CurrentOrSelected();
        if (source == nullptr)
            return;
        // With the flag set, the result goes to an added channel and the source is kept; otherwise
        // the source is its own target. A cutoff of 10 Hz gives a window of 200 ms.
        IWaveObj* target = AppendFlag ? Channels.AddChannel(Channels.GetChannel(1)) : source;
        if (target == nullptr)
            return;
        // The high-pass dialog's rule: a window of 2000 / f ms.
        TRef<IWaveFilterC> filter(New<THPF>(cutoffHz));
        target->ApplyFilter(filter.Get(), source, AppendFlag);
        Current = Channels.IndexOf(target);
    }

    // The set, name and environment are held by reference and must outlive the run.
    IMultiWaveObj& Channels;
    const std::string& Name;
    const TWaveReadEnv& Env;
    // The flag applies to the next channel-making line and is cleared by new_plot, copy and
    // module:track; a ch= line restores it from the setting, which starts as the caller's choice
    // and is only ever raised, by an append line.
    bool AppendFlag;
    bool AppendSetting;
    std::int32_t Current = 0; // channel number; 0: none (the selected one is used)
    std::int32_t Status = 0;
    std::vector<TRef<IWaveSourceC>> ExtraInputs;
    // The script's own presets: `cal` calibrates what `new_plot` lays out.
    TRef<TCalPreset> CalPreset = New<TCalPreset>();
    // Must stay declared after CalPreset: members are initialised in declaration order, and this
    // initialiser uses that pointer.
    TRef<TRecPreset> RecPreset = MakeRecPreset(CalPreset.Get());

    static TRef<TRecPreset> MakeRecPreset(ICalPreset* cal)
    {
        TRef<TRecPreset> preset = New<TRecPreset>();
        preset->SetCalPreset(cal);
        return preset;
    }
};

} // namespace

std::int32_t RunSynthesisScript(IMultiWaveObj* channels, const std::string& name, bool append,
                                const TWaveReadEnv& env)
{
    if (channels == nullptr || name.empty() || env.Opener == nullptr)
        return 0;
    std::unique_ptr<TByteStream> stream = env.Opener->Open(name);
    std::string text;
    // A file that cannot be opened or read whole within the size limit counts as no script.
    if (!stream || !ReadAllBytes(*stream, kMaxScriptBytes, text))
        return 0;
    TRef<IStrIn> reader = OpenStrInFromMemory(text, kSynthesisSignature);
    if (!reader)
        return 0;
    TScriptRun run(*channels, name, append, env);
    return run.Run(*reader);
}

} // namespace vk27
