// The preset-list interpreter: each line of its table, the order in which lines are tested,
// sections that cannot be cut, and lists that name other lists.
#include "shell/OpenFile.h"
#include "tests/shell/FakeOpenHost.h"
#include "text/StrDef.h"

#include <gtest/gtest.h>
#include <string>

namespace vk27 {
namespace {

// Feeds preset lists to TOpenDispatch and compares what it stores in TShellState and asks of
// TFakeHost with expected text. The first half calls ProcessPresetList directly on a list held in
// memory, and Describe turns the state, the host's calls and the file left to open into one
// string, so anything stored or called beyond what was expected also fails the test. The second
// half goes in through OpenFile with lists registered by path in the fake host, and checks
// nesting, loops, depth and what survives from one list to the next, mostly through the order of
// recorded calls.
constexpr const char* kListName = "/lists/a.pre";

// Joins a section's lines with slashes inside braces, so "x=1\r\ny=2\r\n" becomes "{x=1/y=2}". A
// null reader gives "-", which keeps a missing section apart from an empty one, "{}". Reading
// stops at the first line that comes back empty. The reader must be able to cut its own full
// range.
std::string BodyOf(IStrIn* reader)
{
    if (reader == nullptr)
        return "-";
    // Lines are read from a second reader cut over the full range, so the text starts at 0
    // wherever the section's own reader stands.
    TRef<IStrIn> copy;
    reader->SubRange(0, reader->GetSize(), copy.Out());
    std::string body;
    char line[kStrLineLength];
    while (copy->ReadLine(line, kStrLineLength)[0] != '\0')
        body += (body.empty() ? "" : "/") + std::string(line);
    return "{" + body + "}";
}

void AddNamed(std::vector<std::string>& parts, const char* kind, TStrInList& list)
{
    // Items are numbered from 1, so the last index is Count() itself. An unnamed preset leaves
    // nothing between the colon and its body, as in "view:{w}".
    for (std::int32_t i = 1; i <= list.Count(); ++i) {
        TRef<IStrIn> item;
        list.GetItem(i, item.Out());
        parts.push_back(std::string(kind) + ":" + list.GetName(i) + BodyOf(item.Get()));
    }
}

/// What a list left in the state and asked of the host, as one line.
std::string Describe(const TShellState& state, const TFakeHost& host, const std::string& fileToOpen)
{
    // The host's calls come first, in the order they were made; the stored values follow in the
    // fixed order below, whatever their order in the list. Expected strings must be written in
    // that order.
    std::vector<std::string> parts = host.Calls;
    if (state.ViewMode)
        parts.push_back("ViewMode");
    if (!state.DefaultPrompt.empty())
        parts.push_back("prompt=" + state.DefaultPrompt);
    if (!state.SaveFormat.empty())
        parts.push_back("save_format=" + state.SaveFormat);
    AddNamed(parts, "plot", *state.PlotPresets);
    AddNamed(parts, "view", *state.ViewPresets);
    // The path is shown together with the calibration because a list sets it when it brings a
    // calibration section.
    if (state.CalSection)
        parts.push_back("cal" + BodyOf(state.CalSection.Get()) + " path=" + state.PresetListPath);
    if (state.FiltSection)
        parts.push_back("filt" + BodyOf(state.FiltSection.Get()));
    for (const TModuleSection& module : state.FilterModules)
        parts.push_back("module:" + module.FileName + BodyOf(module.Params.Get()));
    if (state.F0Section)
        parts.push_back("F0" + BodyOf(state.F0Section.Get()));
    if (!fileToOpen.empty())
        parts.push_back("open:" + fileToOpen);
    return Joined(parts);
}

struct TLineCase {
    const char* Name;
    const char* List; ///< the list's text after its signature line
    // Must equal the whole output of Describe. An empty string means that the host was not called
    // and nothing shown by Describe was set.
    const char* Result;
};

// Some rows pin down timing as well as matching. In view_mode_stops_maximize_and_session both
// other lines come before ViewMode, yet neither host call is expected, so those calls have to wait
// until the list has been read. In section_without_end_takes_the_rest, NewSession becomes body
// text and posts nothing. In the last row the escape \x1a ends at the S because S is no hex digit;
// a word starting with a to f there would be taken into the escape.
const TLineCase kLineCases[] = {
    {"maximize", "ShowWindowMaximized\r\n", "ShowMaximized"},
    {"maximize_indented", "\t  ShowWindowMaximized   \r\n", "ShowMaximized"},
    {"maximize_exact_word_only", "ShowWindowMaximizedNow\r\nshowwindowmaximized\r\n", ""},
    {"new_session", "NewSession\r\n", "PostNewSession"},
    {"view_mode_stops_maximize_and_session", "ShowWindowMaximized\r\nNewSession\r\nViewMode\r\n", "ViewMode"},
    {"prompt", "prompt=intro.wav\r\n", "prompt=intro.wav"},
    {"save_format", "save_format=acc\r\n", "save_format=acc"},
    {"prompt_tested_before_save_format", "prompt=save_format=x\r\n", "prompt=save_format=x"},
    {"key_with_blank_matches_nothing", "prompt =x\r\nPreset:cal\r\nX=1\r\nend_preset\r\n", ""},
    {"open_fname", "open_fname=take.wav\r\n", "LoadPresetList take.wav; open:take.wav"},
    {"open_fname_backslashes", "open_fname=data\\s1\\take.wav\r\n",
     "LoadPresetList data/s1/take.wav; open:data/s1/take.wav"},
    {"open_fname_last_wins", "open_fname=a.wav\r\nopen_fname=b.wav\r\n",
     "LoadPresetList a.wav; LoadPresetList b.wav; open:b.wav"},
    {"plot_presets", "preset:plot=A\r\nx=1\r\nend_preset\r\npreset:plot=B\r\ny=2\r\nend_preset\r\n",
     "plot:A{x=1}; plot:B{y=2}"},
    {"view_presets", "preset:view=V1\r\nv\r\nend_preset\r\npreset:view\r\nw\r\nend_preset\r\n",
     "view:V1{v}; view:{w}"},
    {"cal", "preset:cal\r\nCH=1\r\nend_preset\r\n", "cal{CH=1} path=/lists/a.pre"},
    {"filt", "preset:filt\r\nhp=50\r\nend_preset\r\n", "filt{hp=50}"},
    // Kinds other than the exact words are cut and dropped: their bodies are never read as lines.
    {"other_kinds_dropped_whole",
     "preset:views\r\nNewSession\r\nend_preset\r\npreset:calx\r\nViewMode\r\nend_preset\r\n"
     "preset:filter\r\nprompt=p\r\nend_preset\r\n",
     ""},
    {"module_filt_dlg", "module:filt_dlg=mods\\lp.so\r\ncut=3\r\nend_module\r\n", "module:mods/lp.so{cut=3}"},
    {"module_other_dropped_whole", "module:other=x\r\nViewMode\r\nend_module\r\n", ""},
    {"f0_last_wins", "F0Wnd\r\na=1\r\nend_F0Wnd\r\nF0Wnd second\r\nb=2\r\nend_F0Wnd\r\n", "F0{b=2}"},
    {"section_without_end_takes_the_rest", "preset:plot=A\r\nx=1\r\nNewSession\r\n",
     "plot:A{x=1/NewSession}"},
    {"other_sections_nest", "preset:plot=A\r\nF0Wnd\r\nq\r\nend_F0Wnd\r\nend_preset\r\n",
     "plot:A{F0Wnd/q/end_F0Wnd}"},
    {"blank_and_unknown_lines_go_on", "hello\r\n\r\n   \r\nNewSession\r\n", "PostNewSession"},
    {"ctrl_z_line_ends_the_list", "NewSession\r\n\x1aShowWindowMaximized\r\n", "PostNewSession"},
};

class PresetListLineTest : public testing::TestWithParam<TLineCase> {};

TEST_P(PresetListLineTest, StoresWhatTheLineSays)
{
    TShellState state;
    InitShellState(state, "/start");
    TFakeHost host;
    TOpenDispatch dispatch(state, host);
    // Rows leave out the signature, so it is put in front here, with its own line end.
    TRef<IStrIn> reader = OpenStrInFromMemory(std::string(kPresetListSignature) + "\r\n" + GetParam().List,
                                              kPresetListSignature);
    ASSERT_TRUE(reader);
    std::string fileToOpen;
    // This goes past OpenFile, so the file named by the list is handed back in fileToOpen and not
    // opened. The list name is needed for the path stored with a calibration, as the cal row
    // shows.
    dispatch.ProcessPresetList(*reader, kListName, fileToOpen);
    EXPECT_EQ(Describe(state, host, fileToOpen), GetParam().Result);
}

// The row's name becomes part of the test's name, so it must be unique and hold just letters,
// digits and underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Lines, PresetListLineTest, testing::ValuesIn(kLineCases),
                         [](const auto& row) { return std::string(row.param.Name); });

/// A reader of another making that cannot cut sub-ranges.
class TUncuttableIn : public IStrIn {
public:
    explicit TUncuttableIn(IStrIn* inner) : Inner(inner) {}

    // Refuses whatever range is asked for and clears the caller's pointer, so that no earlier
    // reader can be mistaken for a result.
    bool SubRange(std::int32_t, std::int32_t, IStrIn** reader) override
    {
        if (reader != nullptr)
            *reader = nullptr;
        return false;
    }
    // Position and reading are passed straight on, so this wrapper and the inner reader share one
    // position.
    void SetPos(std::int32_t pos) override { Inner->SetPos(pos); }
    std::int32_t GetPos() override { return Inner->GetPos(); }
    std::int32_t GetSize() override { return Inner->GetSize(); }
    char* ReadIndent(char* buffer, std::int32_t length) override { return Inner->ReadIndent(buffer, length); }
    char* ReadLine(char* buffer, std::int32_t length) override { return Inner->ReadLine(buffer, length); }
    std::int32_t SkipTo(char* line, const char* endLine, std::int32_t length) override
    {
        return Inner->SkipTo(line, endLine, length);
    }

private:
    TRef<IStrIn> Inner;
};

TEST(PresetList, SectionThatCannotBeCutIsNotMatched)
{
    // Each head matches no row, so the lines of its body are read as lines of the list.
    TShellState state;
    InitShellState(state, "/start");
    TFakeHost host;
    TOpenDispatch dispatch(state, host);
    TRef<IStrIn> inner =
        OpenStrInFromMemory("VK27PresetList\r\npreset:plot=A\r\nprompt=p.wav\r\nend_preset\r\n"
                            "module:filt_dlg=m.so\r\nsave_format=raw\r\nend_module\r\n"
                            "F0Wnd\r\nNewSession\r\nend_F0Wnd\r\n",
                            kPresetListSignature);
    TRef<IStrIn> reader(New<TUncuttableIn>(inner.Get()));
    std::string fileToOpen;
    dispatch.ProcessPresetList(*reader, kListName, fileToOpen);
    // NewSession stands last in the list but its call comes first here, because Describe puts host
    // calls before stored values. No plot, module or F0 entry may appear.
    EXPECT_EQ(Describe(state, host, fileToOpen), "PostNewSession; prompt=p.wav; save_format=raw");
}

/// Lists opened through OpenFile, by name from the fake host.
class PresetListFileTest : public testing::Test {
protected:
    // Runs after the members are built, so Dispatch already refers to State when it is filled in.
    PresetListFileTest() { InitShellState(State, "/start"); }

    bool Open(const std::string& name) { return Dispatch.OpenFile(name, false, false); }
    // Reduces the host's calls to the loads, wave opens and the applied notice, so these tests
    // don't depend on its other calls.
    std::string LoadsAndOpens() const
    {
        std::vector<std::string> kept;
        // rfind with position 0 tests for a prefix. The blank after OpenWave keeps out calls whose
        // names merely begin with that word.
        for (const std::string& call : Host.Calls)
            if (call.rfind("LoadPresetList", 0) == 0 || call.rfind("OpenWave ", 0) == 0 ||
                call == "PresetListApplied")
                kept.push_back(call);
        return Joined(kept);
    }

    TShellState State;
    TFakeHost Host;
    // Members are built in the order declared, so this must stay below the State and Host it
    // refers to.
    TOpenDispatch Dispatch{State, Host};
};

TEST_F(PresetListFileTest, NestedListIsReadAndItsFileOpened)
{
    // Entries are the full text of a call. The list itself is not entered, so the try to open
    // /l/a.pre as a wave fails and it is then loaded as a list.
    Host.Accepts.insert("OpenWave /l/w.wav");
    Host.Lists["/l/a.pre"] = "prompt=a\r\nopen_fname=/l/b.pre\r\n";
    Host.Lists["/l/b.pre"] = "open_fname=/l/w.wav\r\npreset:cal\r\nc\r\nend_preset\r\n";
    EXPECT_TRUE(Open("/l/a.pre"));
    EXPECT_EQ(LoadsAndOpens(), "OpenWave /l/a.pre; LoadPresetList /l/a.pre; LoadPresetList /l/b.pre; "
                               "LoadPresetList /l/w.wav; PresetListApplied; OpenWave /l/w.wav");
    // The name stays that of the list the user opened, and its prompt survives because the nested
    // list sets none.
    EXPECT_EQ(State.PresetListName, "a");
    EXPECT_EQ(State.DefaultPrompt, "a");
    // The calibration came from the nested list, so a rewrite after calibration goes there.
    EXPECT_EQ(State.PresetListPath, "/l/b.pre");
}

// The outer list names a wave first and a list second. The nested list names no file, and the wave
// must not come back: had it been kept, "OpenWave /l/w1.wav" would follow PresetListApplied.
TEST_F(PresetListFileTest, NestedListClearsTheFileToOpen)
{
    Host.Accepts.insert("OpenWave /l/w1.wav");
    Host.Lists["/l/a.pre"] = "open_fname=/l/w1.wav\r\nopen_fname=/l/b.pre\r\n";
    Host.Lists["/l/b.pre"] = "prompt=b\r\n";
    EXPECT_TRUE(Open("/l/a.pre"));
    EXPECT_EQ(LoadsAndOpens(), "OpenWave /l/a.pre; LoadPresetList /l/a.pre; LoadPresetList /l/w1.wav; "
                               "LoadPresetList /l/b.pre; PresetListApplied");
}

TEST_F(PresetListFileTest, ListNamingItselfOrBackIsSkipped)
{
    // The second spelling, like the one in b.pre, leads to /l/a.pre once its dots are resolved, so
    // comparing the plain text of the names would not stop the loop.
    Host.Lists["/l/a.pre"] = "open_fname=/l/a.pre\r\nopen_fname=/l/x/../a.pre\r\nopen_fname=/l/b.pre\r\n";
    Host.Lists["/l/b.pre"] = "open_fname=/l/./a.pre\r\nprompt=b\r\n";
    EXPECT_TRUE(Open("/l/a.pre"));
    // Each list is read once, and neither becomes the file to open afterwards.
    EXPECT_EQ(LoadsAndOpens(), "OpenWave /l/a.pre; LoadPresetList /l/a.pre; LoadPresetList /l/b.pre; "
                               "PresetListApplied");
    // The prompt line follows the skipped one in b.pre, so this shows that a skip passes over one
    // line and the rest of the list is still read.
    EXPECT_EQ(State.DefaultPrompt, "b");
}

TEST_F(PresetListFileTest, NestingStopsAtItsDepth)
{
    // Must be greater than kMaxPresetListDepth; otherwise the chain would run out by itself and
    // the test would pass without any limit.
    const int kChain = 12;
    for (int i = 0; i < kChain; ++i)
        Host.Lists["/l/" + std::to_string(i) + ".pre"] =
            "prompt=" + std::to_string(i) + "\r\nopen_fname=/l/" + std::to_string(i + 1) + ".pre\r\n";
    EXPECT_TRUE(Open("/l/0.pre"));
    // List i sets the prompt to i, so the prompt tells the last list read. With a depth of 8,
    // lists 0 to 7 would be read, leaving "7", and nine loads would be counted.
    EXPECT_EQ(State.DefaultPrompt, std::to_string(kMaxPresetListDepth - 1));
    int loads = 0;
    for (const std::string& call : Host.Calls)
        loads += call.rfind("LoadPresetList", 0) == 0;
    // The list one past the depth is looked at, found to be a list, and not read.
    EXPECT_EQ(loads, static_cast<int>(kMaxPresetListDepth) + 1);
}

// Both lists go through the same State, so whatever is found after the second Open was either set
// by plain.pre or left over from cal.pre.
TEST_F(PresetListFileTest, EachListReplacesItsSectionsButKeepsTheCalibration)
{
    Host.Lists["/l/cal.pre"] = "preset:cal\r\nCH=1\r\nend_preset\r\npreset:plot=P\r\np\r\nend_preset\r\n"
                               "preset:view=V\r\nv\r\nend_preset\r\npreset:filt\r\nf\r\nend_preset\r\n"
                               "module:filt_dlg=m.so\r\nm\r\nend_module\r\nViewMode\r\n";
    Host.Lists["/l/plain.pre"] = "prompt=p\r\n";
    EXPECT_TRUE(Open("/l/cal.pre"));
    EXPECT_EQ(State.PresetListPath, "/l/cal.pre");
    EXPECT_TRUE(State.ViewMode);

    EXPECT_TRUE(Open("/l/plain.pre"));
    EXPECT_EQ(State.PresetListName, "plain");
    // Only a list with a calibration section moves presetListPath: the calibration in force
    // still comes from cal.pre and is written back there.
    EXPECT_EQ(State.PresetListPath, "/l/cal.pre");
    EXPECT_EQ(BodyOf(State.CalSection.Get()), "{CH=1}");
    // plain.pre has no ViewMode line, so the flag has to be cleared for a new list and not just
    // set when the line is met.
    EXPECT_FALSE(State.ViewMode);
    EXPECT_EQ(State.PlotPresets->Count(), 0);
    EXPECT_EQ(State.ViewPresets->Count(), 0);
    EXPECT_FALSE(State.FiltSection);
    EXPECT_TRUE(State.FilterModules.empty());
}

} // namespace
} // namespace vk27
