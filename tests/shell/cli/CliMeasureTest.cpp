// vk27-cli measure: the waves of a folder or a wave list, the lines it appends, its failures,
// and shards that merge into one run's file (also through GNU parallel when it is installed).
#include "shell/cli/CliMeasure.h"

#include "tests/ScratchFolder.h"
#include "tests/shell/NamedWave.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::ptrdiff_t LineCount(const std::string& path)
{
    const std::string text = ReadAll(path);
    return std::count(text.begin(), text.end(), '\n');
}

class CliMeasure : public testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = Folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    int Run(std::vector<std::string> args)
    {
        Err.str({});
        std::vector<std::string_view> views(args.begin(), args.end());
        std::ostringstream out;
        return RunMeasure(views, out, Err);
    }
    /// Nine waves of one channel "Mic" and a list over them, each with its interval; a preset
    /// list whose view reads Mic's statistics and an RMS trace's endpoints.
    void MakeCorpus()
    {
        std::string list = "VK27WaveList\r\n";
        for (int i = 0; i < 9; ++i) {
            std::string file = std::to_string(i);
            file.insert(file.begin(), 'w');
            file += ".wav";
            const std::string name = Write(file, test::NamedWave({"Mic"}, 100 * i));
            list += "10\t" + std::to_string(20 + i) + "\t" + name + "\r\n";
        }
        List = Write("corpus.lst", list);
        Preset = Write("view.pre", "VK27PresetList\r\npreset:view=stats\r\nwave_plot:CHname=Mic\r\n"
                                   "readout=stats\r\nend_wave_plot\r\nRMSWnd\r\nwindow_ms=2\r\n"
                                   "end_RMSWnd\r\nend_preset\r\n");
    }

    TScratchFolder Folder;
    std::ostringstream Err;
    std::string List;
    std::string Preset;
};

TEST(CliMeasureShard, ReadsIndexSlashCount)
{
    struct TCase {
        const char* Text;
        bool Ok;
        std::int32_t Index, Count;
    };
    for (const TCase& c : {TCase{"0/1", true, 0, 1}, TCase{"3/4", true, 3, 4}, TCase{"4/4", false, 0, 0},
                           TCase{"-1/4", false, 0, 0}, TCase{"0/0", false, 0, 0}, TCase{"1", false, 0, 0},
                           TCase{"1/", false, 0, 0}, TCase{"/2", false, 0, 0}, TCase{"1/2x", false, 0, 0},
                           TCase{"1 /2", false, 0, 0}, TCase{"99999999999/2", false, 0, 0}}) {
        SCOPED_TRACE(c.Text);
        std::int32_t index = -7, count = -7;
        EXPECT_EQ(ParseShard(c.Text, index, count), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(index, c.Index);
            EXPECT_EQ(count, c.Count);
        }
    }
}

TEST_F(CliMeasure, FolderWavesInNameOrderIgnoringCase)
{
    Write("b.WAV", test::NamedWave({"Mic"}));
    Write("A.wav", test::NamedWave({"Mic"}));
    Write("c.wav", test::NamedWave({"Mic"}));
    Write("notes.txt", "not a wave");
    std::vector<TMeasureEntry> entries;
    ASSERT_TRUE(CollectMeasureEntries(Folder.Path.string(), ".wav", entries, Err));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Title, Folder / "A.wav");
    EXPECT_EQ(entries[1].Title, Folder / "b.WAV");
    EXPECT_EQ(entries[2].Title, Folder / "c.wav");
    EXPECT_FALSE(CollectMeasureEntries(Folder / "notes.txt", ".wav", entries, Err));
    EXPECT_EQ(Err.str(), "vk27-cli measure: " + (Folder / "notes.txt") + ": not a wave list or folder\n");
}

TEST_F(CliMeasure, ListLinesCarryTheViewsReadoutsTheIntervalAndTheTitle)
{
    MakeCorpus();
    const std::string out = Folder / "out.dat";
    ASSERT_EQ(Run({List, "--preset", Preset, "--out", out}), 0) << Err.str();
    std::istringstream lines(ReadAll(out));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    ASSERT_EQ(got.size(), 9u);
    // Mean, min, max and std of the ramp from 100 to 200 (range 20 at 15 bits), then the RMS
    // trace's endpoints (a 2 ms window on a slow ramp: near the values), the interval and the
    // list's title.
    EXPECT_EQ(got[0],
              "0.092\t0.061\t0.122\t0.018\t0.061\t0.122\t0.061\t    10.000\t    20.000\t<corpus.lst> " +
                  (Folder / "w0.wav") + "\r");
    EXPECT_NE(got[8].find("\t    10.000\t    28.000\t<corpus.lst> " + (Folder / "w8.wav") + "\r"),
              std::string::npos);
    // Appended: a second run doubles the file.
    ASSERT_EQ(Run({List, "--preset", Preset, "--out", out}), 0);
    EXPECT_EQ(LineCount(out), 18);
}

TEST_F(CliMeasure, ViewsNamedByOthersAddTheirReadoutsAndTraces)
{
    MakeCorpus();
    // View 1 names "base" (which names view 1 back: that ends), then appends a second trace
    // after base's; a wave-plot section without readout= leaves its channel without one.
    const std::string preset =
        Write("views.pre", "VK27PresetList\r\npreset:view=top\r\nview_name=base\r\nappend_analyses\r\n"
                           "RMSWnd\r\ndB\r\nend_RMSWnd\r\nend_preset\r\npreset:view=base\r\nview=1\r\n"
                           "RMSWnd\r\nreadout=stats\r\nend_RMSWnd\r\nwave_plot:CHname=Mic\r\nscale=5\r\n"
                           "end_wave_plot\r\nend_preset\r\n");
    const std::string out = Folder / "out.dat";
    ASSERT_EQ(Run({List, "--preset", preset, "--out", out}), 0) << Err.str();
    std::string first = ReadAll(out);
    first.resize(first.find('\n'));
    // No channel numbers; the stats trace's 4, the dB trace's endpoints 3; the times, the title.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), 9) << first;
}

TEST_F(CliMeasure, PitchTraceKeepsItsPlaceAndIsNotedAsNotMeasured)
{
    MakeCorpus();
    // Four windows at most: the pitch trace takes one, so only three RMS traces follow it.
    std::string views = "VK27PresetList\r\npreset:view=v\r\nF0Wnd\r\nCH=1\r\nend_F0Wnd\r\n";
    for (int i = 0; i < 4; ++i)
        views += "RMSWnd\r\nreadout=stats\r\nend_RMSWnd\r\n";
    const std::string preset = Write("pitch.pre", views + "end_preset\r\n");
    const std::string out = Folder / "out.dat";
    ASSERT_EQ(Run({List, "--preset", preset, "--out", out}), 0);
    EXPECT_EQ(Err.str(),
              "vk27-cli measure: " + preset +
                  ": note: the view's pitch trace is not measured here; its numbers are not in the lines\n");
    std::string first = ReadAll(out);
    first.resize(first.find('\n'));
    // Mic's 3 endpoints, 3 traces of 4 statistics, the times and the title.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), 3 + 12 + 2) << first;
}

TEST_F(CliMeasure, ShardsMergeIntoTheSingleRunsFile)
{
    MakeCorpus();
    const std::string single = Folder / "single.dat";
    ASSERT_EQ(Run({List, "--preset", Preset, "--out", single}), 0);
    // Shards in shard order, then sorted by the entry number, the number cut off.
    std::multimap<int, std::string> merged;
    for (int i = 0; i < 4; ++i) {
        const std::string part = Folder / ("part" + std::to_string(i) + ".dat");
        ASSERT_EQ(
            Run({List, "--preset", Preset, "--out", part, "--shard", std::to_string(i) + "/4", "--index"}),
            0);
        std::istringstream lines(ReadAll(part));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t tab = line.find('\t');
            const int entry = std::stoi(line.substr(0, tab));
            EXPECT_EQ(entry % 4, i) << line;
            merged.emplace(entry, line.substr(tab + 1) + "\n");
        }
    }
    std::string joined;
    for (const auto& [entry, line] : merged)
        joined += line;
    EXPECT_EQ(joined, ReadAll(single));
}

TEST_F(CliMeasure, ShardsThroughGnuParallelMergeIntoTheSingleRunsFile)
{
    if (std::system("parallel --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed";
    MakeCorpus();
    const std::string cli = VK27_CLI;
    const std::string single = Folder / "single.dat";
    ASSERT_EQ(Run({List, "--preset", Preset, "--out", single}), 0);
    // The README's recipe.
    const std::string dir = Folder.Path.string();
    const std::string script =
        "cd '" + dir + "' && parallel '" + cli +
        " measure corpus.lst --preset view.pre --index --shard {}/4 --out part.{}.dat' "
        "::: 0 1 2 3 && cat part.0.dat part.1.dat part.2.dat part.3.dat | "
        "sort -s -n -k1,1 | cut -f2- > merged.dat";
    ASSERT_EQ(std::system(script.c_str()), 0);
    EXPECT_EQ(ReadAll(Folder / "merged.dat"), ReadAll(single));
}

TEST_F(CliMeasure, WaveThatFailsIsToldAndPassedOver)
{
    MakeCorpus();
    Write("w3.wav", "not a wave");
    const std::string out = Folder / "out.dat";
    EXPECT_EQ(Run({List, "--out", out}), 1);
    EXPECT_EQ(Err.str(), "vk27-cli measure: " + (Folder / "w3.wav") + ": not a sound file\n");
    EXPECT_EQ(LineCount(out), 8);
}

TEST_F(CliMeasure, UnwritableDataFileEndsTheRun)
{
    MakeCorpus();
    const std::string out = Folder / "gone/out.dat";
    EXPECT_EQ(Run({List, "--out", out}), 1);
    EXPECT_EQ(Err.str(), "vk27-cli measure: " + out + ": unable to write\n");
}

TEST_F(CliMeasure, BadCallsAnswerTwo)
{
    MakeCorpus();
    // A data file that is an input would be spoilt: the list, the preset list, a wave.
    for (const std::string& input : {List, Preset, Folder / "w4.wav"}) {
        SCOPED_TRACE(input);
        const std::string before = ReadAll(input);
        EXPECT_EQ(Run({List, "--preset", Preset, "--out", input}), 2);
        EXPECT_EQ(Err.str(), "vk27-cli measure: " + input + ": is an input of the run, not a data file\n");
        EXPECT_TRUE(ReadAll(input) == before);
    }
    EXPECT_EQ(Run({List}), 2); // --out missing
    EXPECT_EQ(Run({List, "--out", Folder / "o.dat", "--shard", "4/4"}), 2);
    EXPECT_NE(Err.str().find("--shard takes I/N"), std::string::npos);
    EXPECT_EQ(Run({List, "--out", Folder / "o.dat", "--preset", List}), 1);
    EXPECT_EQ(Err.str(), "vk27-cli measure: " + List + ": not a preset list\n");
}

} // namespace
} // namespace vk27
