/*
 * Measures a list or folder of waves without a window and appends one line per wave to a data
 * file. The preset list, if given, is first reduced to a TMeasureView: a readout name per channel
 * name and the settings of the RMS traces. The entries are then put in a fixed order, and the run
 * takes every N-th of them when sharded. For each wave the entry's interval is set before the
 * readouts are taken, because these and the times in the line depend on the cursors. A wave that
 * does not open is reported and skipped, while a failed write ends the run.
 */
#include "shell/cli/CliMeasure.h"

#include "acquisition/Presets.h"
#include "shell/Measurement.h"
#include "shell/OpenFile.h"
#include "shell/ViewWalk.h"
#include "shell/cli/CliWave.h"
#include "text/Numbers.h"
#include "text/PathName.h"
#include "text/StrDef.h"
#include "timedomain/RMS.h"
#include "timedomain/WReadout.h"
#include "wave/WaveObj.h"
#include "wavefile/WFileLst.h"
#include "wavefile/WaveFileReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <ostream>
#include <sys/stat.h>

namespace vk27 {
namespace {

// Size of the buffers for settings lines, channel names and readout texts; it is passed along with
// each buffer.
constexpr std::int32_t kLineLength = 256;
// Traces take positions 0 to 3; PlaceTrace drops those beyond.
constexpr std::int32_t kMaxTraces = 4;

struct TMeasureArgs {
    std::string Source;
    std::string Out;
    std::string Preset;
    std::string Shard;
    std::string Ext = ".wav";
    bool Index = false;
};

// ---- The waves

unsigned char UpperByte(char c)
{
    // Only a to z are changed, whatever the locale, and bytes above 127 stay as they are. The
    // unsigned type keeps those bytes from turning negative.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return UpperByte(x) == UpperByte(y); });
}

// The order in which Next walks a folder: names in upper case, then (equal so) by their bytes.
bool WalkOrder(const std::string& a, const std::string& b)
{
    const auto upper = [](const std::string& s) {
        std::string u(s.size(), '\0');
        std::transform(s.begin(), s.end(), u.begin(), [](char c) { return static_cast<char>(UpperByte(c)); });
        return u;
    };
    // "b.wav", "a.wav" and "A.wav" sort as "A.wav", "a.wav", "b.wav". The second comparison
    // settles names that differ only in case; without it their order could change between runs,
    // and shards rely on each entry having the same position in each process.
    const std::string ua = upper(a), ub = upper(b);
    return ua != ub ? ua < ub : a < b;
}

bool CollectFolder(const std::string& folder, const std::string& ext, std::vector<TMeasureEntry>& entries)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    // back() needs a non-empty name; an empty one fails the stat in CollectMeasureEntries and does
    // not get here.
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info {};
        // stat follows symbolic links, so a link to a regular file counts as a wave. A folder
        // named like a wave, or a name that can no longer be looked up, is passed over. Subfolders
        // are not entered.
        if (!EqualNoCase(ExtensionOf(name), ext) || ::stat((prefix + name).c_str(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), WalkOrder);
    // The zero times stand for the whole wave, see ApplyEntryTimes, and the path serves as the
    // title.
    for (const std::string& name : names)
        entries.push_back({prefix + name, 0.0, 0.0, prefix + name});
    return true;
}

bool CollectList(const std::string& list, std::vector<TMeasureEntry>& entries)
{
    std::FILE* file = std::fopen(list.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string bytes;
    char chunk[65536];
    bool ok = true;
    for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        // Tested before the chunk is added, so the text held never grows past the limit, even if
        // the file does.
        if (static_cast<std::int64_t>(bytes.size() + got) > TWaveFileList::kMaxListBytes) {
            ok = false;
            break;
        }
        bytes.append(chunk, got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the file is closed.
    ok = ok && std::ferror(file) == 0;
    std::fclose(file);
    std::vector<TWaveListEntry> parsed;
    // Entries are added only after the whole list has parsed, so a bad list adds none.
    if (!ok || !ParseWaveList(bytes, parsed))
        return false;
    // The title the plot window shows for a wave of a list.
    std::string listTitle(1, '<');
    listTitle += FileNameOf(list);
    listTitle += "> ";
    for (const TWaveListEntry& entry : parsed) {
        // A wave a.wav from a list run.lst gets the title "<run.lst> a.wav".
        std::string title = listTitle;
        title += entry.Name;
        entries.push_back({entry.Name, entry.T1, entry.T2, std::move(title)});
    }
    return true;
}

// ---- The view of the preset list

/// The dispatch's host without a window: it reads preset lists and nothing else.
class TPresetHost final : public EOpenHost {
public:
    bool OpenWave(const std::string&) override { return false; }
    bool OpenWaveList(const std::string&) override { return false; }
    bool AddWave(const std::string&) override { return false; }
    bool OpenHeader(const std::string&) override { return false; }
    TRef<IStrIn> LoadPresetList(const std::string& name) override
    {
        return OpenStrIn(name, kPresetListSignature);
    }
    void PresetListApplied() override {}
    bool OpenTaskList(const std::string&) override { return false; }
    void ShowMaximized() override {}
    void PostNewSession() override {}
    void Message(const std::string&, const std::string&, TMessageButtons) override {}
};

/// What a view shows that a measurement line reads: each channel name's readout (from the
/// view's wave-plot sections; other channels show "endpoints", as a plot does) and the settings
/// of the RMS traces it opens, in window order.
class TMeasureView {
public:
    /// The view the main window applies after reading the list: view 1, then the first plot
    /// preset's own view when it names another.
    bool Load(const std::string& presetList)
    {
        TShellState state;
        InitShellState(state, "/");
        TPresetHost host;
        TOpenDispatch dispatch(state, host);
        // The second test is needed because a file can be accepted without leaving a view list in
        // the state.
        if (!dispatch.OpenFile(presetList, false, false) || !state.ViewPresets)
            return false;
        // View 1 starts from an empty set of traces. The second view below is laid over it: its
        // readouts replace those of the same channel names, and the traces of view 1 stay until it
        // places one of its own.
        Apply(*state.ViewPresets, 1, true);
        if (state.PlotPresets && state.PlotPresets->Count() > 0) {
            TRef<IStrIn> body;
            TRef<TRecPreset> preset(New<TRecPreset>());
            if (state.PlotPresets->GetItem(1, body.Out()))
                preset->ReadPreset(body.Get(), state.PlotPresets->GetName(1));
            // View 1 is already in force, so a preset that names it needs no second pass.
            if (const std::int32_t view = preset->DefaultView(); view != 1)
                Apply(*state.ViewPresets, view, false);
        }
        return true;
    }

    // A channel whose name no wave-plot section mentioned gets "endpoints"; one that has a section
    // gets that section's readout, which may be empty.
    std::string KindFor(const std::string& channelName) const
    {
        const auto found = Kinds.find(channelName);
        return found != Kinds.end() ? found->second : "endpoints";
    }
    /// The analysis windows in window order: an RMS trace's settings, or nil for a pitch trace,
    /// which is not measured here.
    const std::vector<TRef<IStrIn>>& Traces() const { return RmsTraces; }
    bool HasPitchTrace() const
    {
        // A nil entry is the mark PlaceTrace leaves for a pitch trace.
        return std::any_of(RmsTraces.begin(), RmsTraces.end(),
                           [](const TRef<IStrIn>& trace) { return !trace; });
    }

private:
    void Apply(IStrInList& views, std::int32_t index, bool replaceTraces)
    {
        // Views are numbered from 1. A number outside the list changes nothing, so the view
        // applied before stays in force.
        if (index < 1 || index > views.Count())
            return;
        if (replaceTraces)
            RmsTraces.clear();
        // The record of visited views belongs to one pass and starts afresh here; the nested
        // ApplyView calls of that pass share it.
        Walk = {};
        FirstTrace = replaceTraces;
        Position = 0;
        ApplyView(views, index);
    }

    void ApplyView(IStrInList& views, std::int32_t index)
    {
        TRef<IStrIn> reader;
        // Views can name other views, even each other, so Walk decides whether this one may be
        // entered. Leave is called only after an Enter that succeeded, and the two must stay
        // paired.
        if (!Walk.Enter(views, index, reader))
            return;
        char line[kLineLength];
        for (;;) {
            reader->ReadLine(line, kLineLength);
            // An empty line is taken as the end of the view.
            if (line[0] == '\0')
                break;
            const char* rest = nullptr;
            if (std::vector<std::int32_t> named; NamedViews(line, views, named)) {
                // A named view is applied on the spot, before the lines that follow it, so where
                // both set the same thing the later line wins.
                for (std::int32_t k : named)
                    ApplyView(views, k);
            } else if (MatchKey(line, "wave_plot:CHname=", rest)) {
                // The section is cut out of the reader up to its end mark, so its lines are not
                // taken for lines of the view. The channel name in rest points into the line
                // buffer, which ReadSection does not touch.
                ReadWavePlot(*ReadSection(*reader, "end_wave_plot"), rest);
            } else if (std::strcmp(line, "append_analyses") == 0) {
                // Later traces go behind the present ones: with two in place the next takes
                // position 2, and the resize in PlaceTrace then keeps both.
                Position = static_cast<std::int32_t>(RmsTraces.size());
                FirstTrace = false;
            } else if (std::strcmp(line, "RMSWnd") == 0) {
                PlaceTrace(ReadSection(*reader, "end_RMSWnd"), true);
            } else if (std::strcmp(line, "F0Wnd") == 0) {
                // The pitch trace takes its window's place, so that the traces after it sit where
                // the window puts them.
                PlaceTrace(ReadSection(*reader, "end_F0Wnd"), false);
            } else {
                // Windows that have no trace to measure here are cut out whole.
                for (const char* head : {"uglotWnd", "integrator", "TFWnd", "ReadoutWnd"})
                    if (MatchKey(line, head, rest))
                        ReadSection(*reader, (std::string("end_") + head).c_str());
                // A module is cut out like the windows above, or its inner lines would be read as
                // part of this view.
                if (MatchKey(line, "module:", rest))
                    ReadSection(*reader, "end_module");
            }
        }
        Walk.Leave();
    }

    // A name met for the first time starts with an empty readout, which is not the "endpoints" of
    // a channel without a section. A name already known keeps its readout unless a readout= line
    // follows; of several such lines the last one holds.
    void ReadWavePlot(IStrIn& section, const std::string& name)
    {
        // A wave-plot section sets the readout its channels show: none when it names none.
        std::string& kind = Kinds.try_emplace(name).first->second;
        char line[kLineLength];
        for (;;) {
            section.ReadLine(line, kLineLength);
            if (line[0] == '\0')
                return;
            const char* rest = nullptr;
            if (MatchKey(line, "readout=", rest))
                kind = rest;
        }
    }

    // Puts a trace at Position and drops what stood there and behind it. If A, B and C are present
    // and a second view places X at position 0, only X is left; after append_analyses the result
    // is A, B, C, X, and a fifth trace is ignored.
    void PlaceTrace(TRef<IStrIn> section, bool measured)
    {
        // The first trace of a replacing pass cuts the list to Position even if its own section
        // turns out to be empty.
        if (FirstTrace) {
            RmsTraces.resize(static_cast<std::size_t>(Position));
            FirstTrace = false;
        }
        // An empty section places nothing and takes no position, so the next trace moves up.
        if (section->GetSize() == 0 || Position >= kMaxTraces)
            return;
        RmsTraces.resize(static_cast<std::size_t>(Position));
        // A pitch trace is stored as nil: it holds its position, and MeasureWave skips it.
        RmsTraces.push_back(measured ? section : TRef<IStrIn>());
        ++Position;
    }

    std::map<std::string, std::string> Kinds;
    std::vector<TRef<IStrIn>> RmsTraces;
    TViewVisits Walk;
    bool FirstTrace = false;
    std::int32_t Position = 0;
};

/// An RMS trace's settings, read as its window reads them.
struct TTraceSettings {
    std::int32_t Channel = 0; // 0: the selected channel, 1 here
    std::string Readout = "endpoints";
    bool DbMode = false;
    bool Hamming = false;
    // Set once a usable window_ms= line was read; from then on a Hamming line no longer doubles
    // the length.
    bool WindowExplicit = false;
    double WindowMs = 20.0;
    float DbRef = 0.0f;

    explicit TTraceSettings(IStrIn& settings)
    {
        // The view keeps the section and reads it again for each wave, so the position left by the
        // last reading must be set back.
        settings.SetPos(0);
        char line[kLineLength];
        for (;;) {
            settings.ReadLine(line, kLineLength);
            if (line[0] == '\0')
                return;
            std::int32_t channel = 0;
            double windowMs = 0.0;
            float reference = 0.0f;
            const char* rest = nullptr;
            if (std::strcmp(line, "dB") == 0) {
                DbMode = true;
            } else if (std::strcmp(line, "Hamming") == 0) {
                // The cosine window is about half as wide as a rectangular one of the same length.
                if (!Hamming && !WindowExplicit)
                    WindowMs *= 2.0;
                // Remembered so that a repeated line does not double the length again. Hamming
                // alone turns the default 20 ms into 40; with window_ms=30 the length is 30
                // whichever of the two lines comes first.
                Hamming = true;
            } else if (MatchDouble(line, "window_ms=", windowMs)) {
                // A length of zero or less is ignored and does not count as given.
                if (windowMs > 0.0) {
                    WindowMs = windowMs;
                    WindowExplicit = true;
                }
            } else if (MatchSingle(line, "dB_ref=", reference)) {
                DbRef = reference;
            } else if (MatchInt(line, "CH=", channel)) {
                if (channel > 0)
                    Channel = channel;
            } else if (MatchKey(line, "readout=", rest)) {
                // An empty name after readout= means the default here, unlike in a wave-plot
                // section, where it stays empty.
                Readout = rest[0] != '\0' ? rest : "endpoints";
            }
        }
    }
};

// ---- Measuring

/// Polls until the text is finished. The reader's pipe ends with its file, so this ends too;
/// the guard only keeps a fault from hanging a batch job.
std::string ReadoutText(IWaveReadout* readout, IWaveObj* wave)
{
    // That is 16777216 polls, after which the text is given up and an empty one returned.
    constexpr std::int64_t kMaxPolls = std::int64_t{1} << 24;
    // With nothing to read the text is empty, and the caller still stores it, so the later
    // readouts keep their places in the line.
    if (readout == nullptr || wave == nullptr)
        return {};
    char buffer[kLineLength];
    readout->Start(wave);
    for (std::int64_t i = 0; i < kMaxPolls; ++i)
        if (readout->GetText(wave, buffer, sizeof buffer))
            return buffer;
    return {};
}

std::string ChannelName(IWaveObj* wave)
{
    // Zeroed, so that a channel without an image has an empty name.
    char name[kLineLength] = {};
    if (wave != nullptr && wave->GetImage() != nullptr)
        wave->GetImage()->GetChannelName(name, kLineLength);
    return name;
}

/// The interval of a list entry as the wave list sets it: the displayed range and the cursors.
void ApplyEntryTimes(TMultiCh& set, const TMeasureEntry& entry)
{
    IWaveObj* first = set.GetChannel(1);
    const double periodMs = first->GetSamplePeriod();
    // Written as a negation so that a period that is not a number is refused as well.
    if (!(periodMs > 0.0))
        return;
    // Times are rounded to the nearest sample: 100.04 ms at 0.1 ms per sample is 1000.4 and
    // becomes index 1000.
    const double from = std::nearbyint(entry.T1 / periodMs);
    // An end time of zero or less means the end of the wave, so the entries of a folder, with both
    // times 0, cover it whole.
    const double to = entry.T2 > 0.0 ? std::nearbyint(entry.T2 / periodMs) : first->GetCount();
    // An empty or reversed interval leaves the wave as it was opened. The range must be tested
    // before the casts below, because converting a double that does not fit in the integer is
    // undefined.
    if (!(from < to) || from < std::numeric_limits<std::int32_t>::min() ||
        to > std::numeric_limits<std::int32_t>::max())
        return;
    const auto a = static_cast<std::int32_t>(from), b = static_cast<std::int32_t>(to);
    // The same pair is given twice, once for the displayed range and once for the cursors.
    first->SetView(a, b, a, b);
}

/// The readout texts of a wave shown as the view shows it: each channel's, then each trace's.
std::vector<std::string> MeasureWave(TMultiCh& set, const TMeasureView& view)
{
    std::vector<std::string> readouts;
    const std::int32_t count = set.GetChannelCount();
    for (std::int32_t c = 1; c <= count; ++c) {
        IWaveObj* channel = set.GetChannel(c);
        // The readout is chosen by the channel's name, not its number, so a preset also suits
        // files that hold their channels in another order.
        TRef<IWaveReadout> readout(
            NewReadoutByName(view.KindFor(ChannelName(channel)), TReadoutHost::MainPlot, c));
        readouts.push_back(ReadoutText(readout.Get(), channel));
    }
    for (const TRef<IStrIn>& section : view.Traces()) {
        if (!section)
            continue;
        const TTraceSettings settings(*section);
        // A trace without a channel of its own measures channel 1, since no selection exists here.
        const std::int32_t bound = settings.Channel > 0 ? settings.Channel : 1;
        if (bound > count) {
            // The wave lacks the trace's channel. An empty text is stored in its place, so the
            // traces after it stay in the same column for each wave.
            readouts.emplace_back();
            continue;
        }
        TRef<TWaveObj> trace = New<TWaveObj>();
        // Linked to channel 1, the one ApplyEntryTimes sets the interval on, while the samples
        // filtered come from channel bound.
        trace->Link(set.GetChannel(1));
        TRef<TRMS> filter(New<TRMS>(settings.DbMode, settings.DbRef, settings.Hamming, settings.WindowMs));
        trace->ApplyFilter(filter.Get(), set.GetChannel(bound), true);
        TRef<IWaveReadout> readout(NewReadoutByName(settings.Readout, TReadoutHost::Analysis, 0));
        readouts.push_back(ReadoutText(readout.Get(), trace.Get()));
        // The link is undone before the trace goes, because the set and its channels live on for
        // the next wave.
        trace->Link(nullptr);
    }
    return readouts;
}

bool ParseArgs(std::span<const std::string_view> args, TMeasureArgs& parsed, std::ostream& err)
{
    const TCliOption options[] = {
        TCliOption::Text("--out", parsed.Out).Required(), TCliOption::Text("--preset", parsed.Preset),
        TCliOption::Text("--shard", parsed.Shard),        TCliOption::Text("--ext", parsed.Ext),
        TCliOption::Flag("--index", parsed.Index),
    };
    std::vector<std::string> files;
    if (!ParseCliArgs(kMeasureSyntax, options, args, files, err))
        return false;
    parsed.Source = files.front();
    // "wav" becomes ".wav", the form of the default.
    if (parsed.Ext.front() != '.')
        parsed.Ext.insert(parsed.Ext.begin(), '.');
    return true;
}

/// Whether the data file is the list, the preset list or a wave of the run (a data file not
/// made yet is none of them).
bool IsInput(const std::string& out, const TMeasureArgs& parsed, const std::vector<TMeasureEntry>& entries)
{
    std::error_code error;
    // An output that does not exist cannot be an input, and equivalent needs an existing file to
    // compare. The error argument keeps both calls from throwing.
    if (!std::filesystem::exists(out, error))
        return false;
    const auto same = [&](const std::string& input) {
        // Compares the files themselves and not their names, so another spelling of the path or a
        // link is recognised too. An empty preset name is left out.
        return !input.empty() && std::filesystem::equivalent(out, input, error);
    };
    return same(parsed.Source) || same(parsed.Preset) ||
           std::any_of(entries.begin(), entries.end(),
                       [&](const TMeasureEntry& entry) { return same(entry.Name); });
}

} // namespace

// Reads "I/N" and sets index and count only when the whole text is valid.
bool ParseShard(std::string_view text, std::int32_t& index, std::int32_t& count)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    std::int32_t i = 0, n = 0;
    const std::string_view first = text.substr(0, slash), second = text.substr(slash + 1);
    const auto a = std::from_chars(first.data(), first.data() + first.size(), i);
    const auto b = std::from_chars(second.data(), second.data() + second.size(), n);
    // from_chars stops at the first character it cannot use, so each part must have been read to
    // its end: "1/2/3" and "2/4x" are refused. The range test then refuses "4/4", "-1/4" and
    // "0/0", while "0/1" is the whole run.
    if (first.empty() || second.empty() || a.ec != std::errc() || a.ptr != first.data() + first.size() ||
        b.ec != std::errc() || b.ptr != second.data() + second.size() || n < 1 || i < 0 || i >= n)
        return false;
    index = i;
    count = n;
    return true;
}

bool CollectMeasureEntries(const std::string& source, const std::string& ext,
                           std::vector<TMeasureEntry>& entries, std::ostream& err)
{
    entries.clear();
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) {
        CliError(err, kMeasureSyntax.Command, source) << "file not found\n";
        return false;
    }
    // The extension picks files in a folder only; a list names its waves itself, whatever their
    // extension.
    if (S_ISDIR(info.st_mode) ? CollectFolder(source, ext, entries) : CollectList(source, entries))
        return true;
    CliError(err, kMeasureSyntax.Command, source) << "not a wave list or folder\n";
    return false;
}

int RunMeasure(std::span<const std::string_view> args, std::ostream&, std::ostream& err,
               const TWaveReadEnv& env)
{
    TMeasureArgs parsed;
    if (!ParseArgs(args, parsed, err))
        return 2;
    // Shard 0 of 1 takes every entry, so a run without --shard needs no case of its own.
    std::int32_t shard = 0, shards = 1;
    if (!parsed.Shard.empty() && !ParseShard(parsed.Shard, shard, shards)) {
        CliError(err, kMeasureSyntax.Command)
            << "--shard takes I/N with 0 <= I < N, not '" << parsed.Shard << "'\n";
        return 2;
    }
    TMeasureView view;
    if (!parsed.Preset.empty() && !view.Load(parsed.Preset)) {
        CliError(err, kMeasureSyntax.Command, parsed.Preset) << "not a preset list\n";
        return 1;
    }
    if (view.HasPitchTrace())
        CliError(err, kMeasureSyntax.Command, parsed.Preset)
            << "note: the view's pitch trace is not measured here; its numbers are not in the lines\n";
    std::vector<TMeasureEntry> entries;
    if (!CollectMeasureEntries(parsed.Source, parsed.Ext, entries, err))
        return 1;
    // Lines appended to the list, the preset list or a wave would spoil it for every later run.
    if (IsInput(parsed.Out, parsed, entries)) {
        CliError(err, kMeasureSyntax.Command, parsed.Out) << "is an input of the run, not a data file\n";
        return 2;
    }

    // One reader and one set serve all the waves. The set is given a plain pointer to the reader,
    // which is declared first and so outlives it.
    TRef<TWaveFileReader> reader = New<TWaveFileReader>(env);
    TMultiChPorts ports;
    ports.Reader = reader.Get();
    TRef<TMultiCh> set = New<TMultiCh>(ports);
    int exitCode = 0;
    // Shard 1 of 4 over 10 entries takes 1, 5 and 9. The shards do not overlap and together cover
    // the list, provided that each run collects the same entries in the same order.
    for (std::size_t k = static_cast<std::size_t>(shard); k < entries.size();
         k += static_cast<std::size_t>(shards)) {
        const TMeasureEntry& entry = entries[k];
        // A wave that does not open is told and passed over; the others are still measured.
        if (!set->OpenWave(entry.Name.c_str()) || set->GetChannelCount() < 1) {
            CliError(err, kMeasureSyntax.Command, entry.Name) << OpenFailure(entry.Name, env) << '\n';
            // Remembered for the end of the run, which still returns 1 when the waves after this
            // one succeed.
            exitCode = 1;
            continue;
        }
        ApplyEntryTimes(*set, entry);
        IWaveObj* first = set->GetChannel(1);
        const double periodMs = first->GetSamplePeriod();
        // Cursor positions are sample indexes; times the period they give ms. They are read from
        // channel 1, where the entry's interval was set.
        std::string line = FormatMeasurementLine(MeasureWave(*set, view), first->GetCursor1() * periodMs,
                                                 first->GetCursor2() * periodMs, entry.Title);
        if (parsed.Index) {
            // The number is the position in the whole list, counted from 0 and not within the
            // shard, so the lines of several shards can be sorted back into one order.
            std::string numbered = FormatInt(static_cast<std::int64_t>(k));
            numbered += '\t';
            line = numbered + line;
        }
        // Each line is appended as soon as its wave is measured, so the lines before a failure
        // remain in the file. A failed write ends the run, unlike a wave that does not open.
        if (!AppendToFile(parsed.Out, line)) {
            CliError(err, kMeasureSyntax.Command, parsed.Out) << "unable to write\n";
            return 1;
        }
    }
    return exitCode;
}

int RunMeasure(std::span<const std::string_view> args, std::ostream& out, std::ostream& err)
{
    return RunMeasure(args, out, err, DefaultWaveReadEnv());
}

} // namespace vk27
