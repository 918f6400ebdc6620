// The record of applied filters and added files: what is recorded, the limits, and the order
// and conditions in which filters are redone on the next wave.
#include "filters/FiltPlt.h"

#include "filters/SISOFilt.h"
#include "wave/WaveObj.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace vk27 {
namespace {

/// What happened to the channels, in order: "filter 2 on 3 from 1" and the like.
using TLog = std::vector<std::string>;

/// A filter with a number, that notes the console it is handed.
class TTagFilter : public SISOFilter {
public:
    explicit TTagFilter(int tag) : Tag(tag) {}
    void SetConsole(IConsoleOutC* console) override
    {
        Console = console;
        ++ConsoleCalls;
    }
    int Tag;
    IConsoleOutC* Console = nullptr;
    // Counts the handovers, so a test can tell a filter that was refused (0) from one that was
    // applied and later redone (still 1).
    int ConsoleCalls = 0;
};

// Declared ahead because each channel refers back to its set, while the set's vector holds the
// channels.
class TFakeSet;

/// A channel that logs the filters applied to it instead of running them.
class TFakeWave : public TWaveObj {
public:
    // Only references are kept, so the set and its log must outlive any use of the channel.
    TFakeWave(TFakeSet& set, TLog& log) : Set(set), Log(log) {}
    bool CanDiscard(bool ask) override
    {
        // The plot code under test has to pass false here; a call with true fails the test even if
        // the answer would have been the same.
        EXPECT_FALSE(ask);
        return Discardable;
    }
    void ApplyFilter(IWaveFilterC* filter, IWaveObj* source, bool reset) override;

    // Set to false to make the channel refuse being overwritten.
    bool Discardable = true;
    // The channel that was handed to AddChannel along with this one's creation; not owned, and
    // null for channels built by the set's constructor.
    IWaveObj* LinkedTo = nullptr;

private:
    TFakeSet& Set;
    TLog& Log;
};

// Channels are numbered from 1 as in the log, and 0 on lookup means the selected one. All channels
// write to the one log of their set, which keeps the order of events across channels.
class TFakeSet : public IMultiWaveObj {
public:
    explicit TFakeSet(std::int32_t count)
    {
        // Bypasses AddChannel, so neither the channel limit nor the link applies; a count of
        // kMaxChannels gives a set that is exactly full.
        for (std::int32_t i = 0; i < count; ++i)
            Channels.emplace_back(New<TFakeWave>(*this, Log));
    }
    IWaveObj* BeginNew() override { return nullptr; }
    IWaveObj* AddChannel(IWaveObj* first) override
    {
        // A full set answers null, which Apply has to turn into a failure without recording the
        // filter.
        if (GetChannelCount() >= kMaxChannels)
            return nullptr;
        Channels.emplace_back(New<TFakeWave>(*this, Log));
        Channels.back()->LinkedTo = first;
        return Channels.back().Get();
    }
    void EndNew() override {}
    std::int32_t GetChannelCount() override { return static_cast<std::int32_t>(Channels.size()); }
    IWaveObj* GetChannel(std::int32_t index) override
    {
        // An empty set still has Selected at 1, but the range check below then yields null, so
        // asking for the selected channel of an empty set finds nothing.
        if (index == 0)
            index = Selected;
        return index >= 1 && index <= GetChannelCount() ? Channels[index - 1].Get() : nullptr;
    }
    std::int32_t IndexOf(IWaveObj* wave) override
    {
        for (std::size_t i = 0; i < Channels.size(); ++i)
            if (Channels[i].Get() == wave)
                return static_cast<std::int32_t>(i + 1);
        // Real channels start at 1, so a 0 in a log line means the channel belongs to another set
        // or was null.
        return 0;
    }
    // Fails and logs nothing, so a filter line can reach the log only through the channel's own
    // ApplyFilter.
    bool ApplyFilter(IWaveFilterC*, IWaveObj*, std::int32_t) override { return false; }
    bool GetPlotsShown() override { return true; }
    void SetPlotsShown(bool) override {}
    bool CanDiscard(bool) override { return true; }

    // Unchecked, unlike GetChannel: the index must be from 1 to the channel count, and 0 is not
    // the selected channel here.
    TFakeWave* Channel(std::int32_t index) { return Channels[index - 1].Get(); }

    std::vector<TRef<TFakeWave>> Channels;
    std::int32_t Selected = 1;
    TLog Log;
};

// Defined after TFakeSet because it needs IndexOf. Filter 2 reading channel 3 into channel 4 logs
// "filter 2 on 4 from 3". The cast holds as long as tests pass only filters made as TTagFilter.
void TFakeWave::ApplyFilter(IWaveFilterC* filter, IWaveObj* source, bool reset)
{
    EXPECT_FALSE(reset);
    Log.push_back("filter " + std::to_string(static_cast<TTagFilter*>(filter)->Tag) + " on " +
                  std::to_string(Set.IndexOf(this)) + " from " + std::to_string(Set.IndexOf(source)));
}

class TNullConsole : public IConsoleOutC {
public:
    void TextOut(const char*) override {}
    void TextOutLn(const char*) override {}
    void OutLn() override {}
    void IntOut(std::int32_t, std::int32_t) override {}
    void DoubleOut(double, std::int32_t, std::int32_t) override {}
    TBoolC GetTime(double*) override { return 0; }
};

class FiltPltTest : public testing::Test {
protected:
    // The raw pointer stays valid for the whole test because Made keeps a reference, even after
    // the plot drops its own. Made is in order of creation, so Made[0] is the first filter asked
    // for, whatever its tag.
    TTagFilter* Filter(int tag)
    {
        Made.emplace_back(New<TTagFilter>(tag));
        return Made.back().Get();
    }

    // Declared before Plot, which is constructed with it; the members are initialised in this
    // order.
    TRef<TNullConsole> Console = New<TNullConsole>();
    TRef<TFiltPlot> Plot = New<TFiltPlot>(Console.Get());
    std::vector<TRef<TTagFilter>> Made;
};

TEST_F(FiltPltTest, ApplyRecordsWhatReadWhatAndHandsTheConsole)
{
    TRef<TFakeSet> set = New<TFakeSet>(3);
    // With no source given, Apply takes the selected channel, so filter 1 must both read and
    // overwrite channel 2 rather than channel 1.
    set->Selected = 2;
    TTagFilter* over = Filter(1);
    TTagFilter* into = Filter(2);
    EXPECT_TRUE(Plot->Apply(set.Get(), over, false, nullptr));
    // The set has three channels, so the new one becomes number 4, and it is the source that gets
    // passed to AddChannel.
    EXPECT_TRUE(Plot->Apply(set.Get(), into, true, set->Channel(3)));
    EXPECT_EQ(set->Log, (TLog{"filter 1 on 2 from 2", "filter 2 on 4 from 3"}));
    EXPECT_EQ(set->Channel(4)->LinkedTo, set->Channel(3));
    ASSERT_EQ(Plot->FilterCount(), 2);
    EXPECT_EQ(Plot->SourceOf(1), 2);
    EXPECT_EQ(Plot->TargetOf(1), 2);
    EXPECT_EQ(Plot->SourceOf(2), 3);
    EXPECT_EQ(Plot->TargetOf(2), 4);
    EXPECT_EQ(over->Console, Console.Get());
    EXPECT_EQ(into->Console, Console.Get());
}

TEST_F(FiltPltTest, ApplyFailsWithoutAChannelOrLeaveToOverwriteOrRoom)
{
    TRef<TFakeSet> none = New<TFakeSet>(0);
    EXPECT_FALSE(Plot->Apply(none.Get(), Filter(1), false, nullptr));

    TRef<TFakeSet> kept = New<TFakeSet>(1);
    // Overwriting would discard the channel's data, so this refusal must stop filter 2 before it
    // runs.
    kept->Channel(1)->Discardable = false;
    EXPECT_FALSE(Plot->Apply(kept.Get(), Filter(2), false, nullptr));
    // A new channel does not discard anything.
    EXPECT_TRUE(Plot->Apply(kept.Get(), Filter(3), true, nullptr));

    TRef<TFakeSet> full = New<TFakeSet>(kMaxChannels);
    EXPECT_FALSE(Plot->Apply(full.Get(), Filter(4), true, nullptr));
    // Of the four attempts only filter 3 went through; failed ones leave no trace in the record.
    EXPECT_EQ(Plot->FilterCount(), 1);
    EXPECT_EQ(Filter(0)->ConsoleCalls + Made[1]->ConsoleCalls + Made[3]->ConsoleCalls, 0);
}

// Reapply takes the number of the first filter to redo and returns the number of the next one
// still to do, so a caller can resume after adding channels. A result of FilterCount() + 1 means
// nothing is left.
TEST_F(FiltPltTest, ReapplyRedoesInOrderAsTheChannelsAppear)
{
    // On the first wave: 1 over channel 1, 2 from 1 into new 2, 3 over 2, then a file added
    // channel 3, and 4 from 3 into new 4.
    TRef<TFakeSet> first = New<TFakeSet>(1);
    Plot->Apply(first.Get(), Filter(1), false, first->Channel(1));
    Plot->Apply(first.Get(), Filter(2), true, first->Channel(1));
    Plot->Apply(first.Get(), Filter(3), false, first->Channel(2));
    first->AddChannel(first->Channel(1));
    Plot->Apply(first.Get(), Filter(4), true, first->Channel(3));
    ASSERT_EQ(Plot->FilterCount(), 4);

    TRef<TFakeSet> next = New<TFakeSet>(1);
    // Filters 1 to 3 run, with filter 2 creating channel 2 again. Filter 4 reads channel 3, which
    // does not exist yet, so the answer is 4.
    EXPECT_EQ(Plot->Reapply(next.Get(), 1), 4);
    EXPECT_EQ(next->Log, (TLog{"filter 1 on 1 from 1", "filter 2 on 2 from 1", "filter 3 on 2 from 2"}));
    next->AddChannel(next->Channel(1)); // the added file's channel
    // Cleared so that the next check sees only what the resumed call does.
    next->Log.clear();
    EXPECT_EQ(Plot->Reapply(next.Get(), 4), 5);
    EXPECT_EQ(next->Log, (TLog{"filter 4 on 4 from 3"}));
    // Not handed the console again.
    for (const auto& filter : Made)
        EXPECT_EQ(filter->ConsoleCalls, 1);
}

TEST_F(FiltPltTest, ReapplySkipsAnOverwriteThatMayNotDiscard)
{
    TRef<TFakeSet> first = New<TFakeSet>(2);
    Plot->Apply(first.Get(), Filter(1), false, first->Channel(1));
    Plot->Apply(first.Get(), Filter(2), false, first->Channel(2));
    TRef<TFakeSet> next = New<TFakeSet>(2);
    next->Channel(1)->Discardable = false;
    // A refused overwrite is passed over, not waited for: filter 2 still runs and the result is 3,
    // past the end. A missing channel, by contrast, stops the redoing.
    EXPECT_EQ(Plot->Reapply(next.Get(), 1), 3);
    EXPECT_EQ(next->Log, (TLog{"filter 2 on 2 from 2"}));
}

TEST_F(FiltPltTest, NewChannelFilterWaitsForItsSourceChannel)
{
    TRef<TFakeSet> first = New<TFakeSet>(3);
    Plot->Apply(first.Get(), Filter(1), true, first->Channel(3));
    TRef<TFakeSet> smaller = New<TFakeSet>(2);
    // The result equals the starting number, so the filter is still pending, and no target channel
    // may have been added for it.
    EXPECT_EQ(Plot->Reapply(smaller.Get(), 1), 1);
    EXPECT_TRUE(smaller->Log.empty());
    EXPECT_EQ(smaller->GetChannelCount(), 2);
}

TEST_F(FiltPltTest, SixtyFifthFilterWorksButIsNotRecorded)
{
    TRef<TFakeSet> set = New<TFakeSet>(1);
    for (int tag = 1; tag <= 65; ++tag)
        EXPECT_TRUE(Plot->Apply(set.Get(), Filter(tag), false, nullptr));
    EXPECT_EQ(set->Log.back(), "filter 65 on 1 from 1");
    EXPECT_EQ(Plot->FilterCount(), 64);
    TRef<TFakeSet> next = New<TFakeSet>(1);
    // All 64 recorded filters are redone, so the next number is 65; the unrecorded one is lost to
    // later waves.
    EXPECT_EQ(Plot->Reapply(next.Get(), 1), 65);
    ASSERT_EQ(next->Log.size(), 64u);
    EXPECT_EQ(next->Log.back(), "filter 64 on 1 from 1");
    // The record held the filters: clearing releases them.
    const std::int32_t before = Made[0]->AddRef();
    Plot->ClearFilters();
    EXPECT_EQ(Made[0]->Release(), before - 2);
    EXPECT_EQ(Plot->FilterCount(), 0);
}

// The base name is compared without regard to case, folder or extension. A backslash also
// separates folders, a longer name such as take12 does not match, and a matching folder name such
// as take1.d does not count.
TEST_F(FiltPltTest, RecordAddedNotesSameBaseAndStopsAtThirtyOne)
{
    Plot->RecordAdded("/data/s01/Take1.wav", "/data/s01/take1.egg", false);
    Plot->RecordAdded("/data/s01/Take1.wav", "D:\\old\\TAKE1", true);
    Plot->RecordAdded("/data/s01/Take1.wav", "/data/s01/take12.egg", true);
    Plot->RecordAdded("/data/s01/Take1.wav", "/data/take1.d/other.egg", false);
    ASSERT_EQ(Plot->AddedCount(), 4);
    const auto& files = Plot->AddedFiles();
    EXPECT_TRUE(files[0].SameBase);
    EXPECT_FALSE(files[0].Appended);
    EXPECT_TRUE(files[1].SameBase);
    EXPECT_TRUE(files[1].Appended);
    EXPECT_FALSE(files[2].SameBase);
    EXPECT_FALSE(files[3].SameBase);
    // Four files are recorded already, so f4 to f30 fill the 31 places and f31 to f39 are dropped.
    for (int i = 4; i < 40; ++i) {
        std::string name = "f";
        name += std::to_string(i);
        Plot->RecordAdded("a.wav", name.c_str(), true);
    }
    EXPECT_EQ(Plot->AddedCount(), 31);
    EXPECT_EQ(Plot->AddedFiles().back().Name, "f30");
    Plot->ClearAdded();
    EXPECT_EQ(Plot->AddedCount(), 0);
}

/// The set as Remap sees it: reading a file adds one channel to the channel facade (appended
/// or opened alike) and records it, as the real set does; files named "missing..." fail.
class TFakeFileSet : public IMultiCh {
public:
    TFakeFileSet(TFiltPlot& plot, std::int32_t channelCount)
        : Plot(plot), Channels(New<TFakeSet>(channelCount))
    {
    }

    void SetPlotRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    // Remap's filters end up on these channels, the same ones that Read adds to.
    IMultiWaveObj* GetReader() override { return Channels.Get(); }
    void SelectChannel(std::int32_t) override {}
    std::int32_t GetSelected() override { return 1; }
    bool AddIndex(const char*) override { return false; }
    bool CanDiscard(bool) override { return true; }
    bool HasEvents() override { return false; }
    IRecPreset* GetRecPreset() override { return nullptr; }
    void SetWaveName(const char*) override {}
    void GetWaveName(char*, std::int32_t) override {}
    void GetAnalysisName(const char*, char*, std::int32_t) override {}
    void GetTitle(char*, std::int32_t) override {}
    void GetListName(char*, std::int32_t) override {}
    bool NewPlotFromPreset() override { return false; }
    bool OpenWave(const char* name) override { return Open(name, false, false); }
    bool AddWave(const char* name) override { return Read(name, true); }
    bool OpenHeader(const char*) override { return false; }
    bool OpenWaveList(const char*) override { return false; }
    bool HasPrev() override { return false; }
    bool HasNext() override { return false; }
    bool Prev(bool) override { return false; }
    bool Next(bool) override { return false; }
    bool Open(const char* name, bool followComposition, bool) override
    {
        // Files read again by Remap must be opened with this flag off.
        EXPECT_FALSE(followComposition);
        return Read(name, false);
    }
    bool SaveWave(const char*, std::int32_t) override { return false; }
    bool ExportHeader(const char*) override { return false; }
    void EndRebuild() override {}

    TFiltPlot& Plot;
    TRef<TFakeSet> Channels;

private:
    bool Read(const char* name, bool appended)
    {
        // Written to the channels' log, so the order of file reads and filters can be checked
        // together. It comes before the failure test, so a failed attempt shows too.
        Channels->Log.push_back(std::string(appended ? "append " : "open ") + name);
        if (std::string(name).find("missing") != std::string::npos)
            return false;
        Channels->AddChannel(Channels->Channel(1));
        // Calls back into the plot while Remap is still running, which is what could record a file
        // twice. The main name here is fixed, so an entry for /w/b.egg made through this call
        // would have SameBase false.
        Plot.RecordAdded("/w/main.wav", name, appended);
        return true;
    }
};

TEST_F(FiltPltTest, RemapMapsTheAddedFilesAndRedoesEverythingInOrder)
{
    // First wave /w/a.wav with one channel: filter 1 over it; then a.egg appended (channel 2),
    // filter 2 from 2 into new 3; then notes.txt opened into the plot (channel 4), filter 3
    // over channel 4.
    TRef<TFakeFileSet> first = New<TFakeFileSet>(*Plot, 1);
    TFakeSet& a = *first->Channels;
    Plot->Apply(&a, Filter(1), false, a.Channel(1));
    a.AddChannel(a.Channel(1));
    // A.egg shares its base with a.wav despite the case, so it follows the main wave to its new
    // name; notes.txt does not and keeps its own.
    Plot->RecordAdded("/w/a.wav", "/w/A.egg", true);
    Plot->Apply(&a, Filter(2), true, a.Channel(2));
    a.AddChannel(a.Channel(1));
    Plot->RecordAdded("/w/a.wav", "/w/notes.txt", false);
    Plot->Apply(&a, Filter(3), false, a.Channel(4));

    TRef<TFakeFileSet> next = New<TFakeFileSet>(*Plot, 1);
    // The new main wave's name comes first, then the old one's.
    Plot->Remap(next.Get(), "/w/b.wav", "/w/a.wav");
    // Files and filters interleave because each filter waits for its channel: b.egg brings channel
    // 2, filter 2 then creates 3, and notes.txt brings 4 for filter 3. The recorded Appended flag
    // decides between append and open.
    EXPECT_EQ(next->Channels->Log, (TLog{"filter 1 on 1 from 1", "append /w/b.egg", "filter 2 on 3 from 2",
                                         "open /w/notes.txt", "filter 3 on 4 from 4"}));
    // The files read again are not recorded twice; the mapped name stands for the next wave.
    ASSERT_EQ(Plot->AddedCount(), 2);
    EXPECT_EQ(Plot->AddedFiles()[0].Name, "/w/b.egg");
    EXPECT_TRUE(Plot->AddedFiles()[0].SameBase);
    EXPECT_EQ(Plot->AddedFiles()[1].Name, "/w/notes.txt");
}

TEST_F(FiltPltTest, RemapDropsAFileThatCannotBeMapped)
{
    // Different folders: the added file's folder must be named like the old main wave's and a
    // sibling named like the new one's must exist; here it does not.
    TRef<TFiltPlot> plot = New<TFiltPlot>(nullptr, [](const std::string&) { return false; });
    plot->RecordAdded("/s1/a.wav", "/s1/a.egg", true);
    plot->RecordAdded("/s1/a.wav", "/s1/other.egg", true);
    TRef<TFakeFileSet> next = New<TFakeFileSet>(*plot, 1);
    // The file a.egg has the main wave's base but no place to map to, so it is dropped without an
    // attempt to read it. The base of other.egg differs, so it is read from its old folder.
    plot->Remap(next.Get(), "/s2/b.wav", "/s1/a.wav");
    ASSERT_EQ(plot->AddedCount(), 1);
    EXPECT_EQ(plot->AddedFiles()[0].Name, "/s1/other.egg");
    EXPECT_EQ(next->Channels->Log, (TLog{"append /s1/other.egg"}));
}

} // namespace
} // namespace vk27
