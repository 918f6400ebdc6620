/*
 * Checks how a channel set opens, steps, appends and rebuilds, and in which order it calls its
 * neighbours. Fake events, reader, file list and filter record append lines to one shared log, so
 * a test compares the exact sequence across them, not just the end state. An open goes from the
 * set to the reader, which calls back into the set through its facade to rebuild the channels.
 * Taking the log empties it, so a test clears it after its preparation and then sees just the
 * calls of the step under test. The last parts check new plots from a preset, the mapping of added
 * file names, and a channel whose samples do not fit in memory.
 */
#include "wave/MultiCh.h"

#include "WaveTestUtil.h"
#include "acquisition/PreDef.h"
#include "wave/AddedFileMap.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>

namespace vk27 {
namespace {

using Log = std::vector<std::string>;

// Stands for the window: it writes its calls to the shared log and answers the discard question
// with Agree.
class TFakeEvents : public EMultiChEvents {
public:
    // Keeps a reference, not a copy, so the log must outlive this object.
    explicit TFakeEvents(Log& log) : Out(log) {}
    void ChannelsAdded() override { Out.push_back("ev:added"); }
    void ShowPlots(std::int32_t shown) override { Out.push_back("ev:show" + std::to_string(shown)); }
    void SetRebuilt() override { Out.push_back("ev:rebuilt"); }
    void WaveOpened() override { Out.push_back("ev:opened"); }
    void OpenFailed(const char* name) override { Out.push_back(std::string("ev:failed ") + name); }
    void FilterApplied(std::int32_t state) override { Out.push_back("ev:filter" + std::to_string(state)); }
    void FiltersRemoved() override { Out.push_back("ev:filters-removed"); }
    // The question is logged before the answer is given, so a refused step still shows how far it
    // got.
    bool MayDiscard() override
    {
        Out.push_back("ev:may-discard");
        return Agree;
    }
    // Left out of the log, so pending steps cannot upset the exact comparisons.
    void PendingStep() override {}
    void PlaybackFinished() override { Out.push_back("ev:played"); }
    void OutOfMemory(std::int32_t channel) override
    {
        Out.push_back("ev:no-memory " + std::to_string(channel));
    }

    Log& Out;
    bool Agree = true;
};

// Files it knows give their number of channels of 5000 samples; others do not open.
class TFakeReader : public IWaveFileReader {
public:
    explicit TFakeReader(Log& log) : Out(log) {}

    // An unknown name returns -1 before the channels are touched, which is why a missing file
    // causes no discard question. For a known one, an open goes through BeginNew, whose null
    // result means the rebuild was refused; an append leaves the present channels alone.
    std::int32_t Read(IMultiWaveObj* channels, const std::string& name, bool append)
    {
        Out.push_back((append ? "rd:add " : "rd:open ") + name);
        const auto file = Files.find(name);
        if (file == Files.end())
            return -1;
        IWaveObj* first = append ? channels->GetChannel(1) : channels->BeginNew();
        if (first == nullptr)
            return -1;
        for (std::int32_t c = 1; c <= file->second; ++c) {
            // BeginNew already left channel 1 in place, so an open uses it for the first channel
            // and adds the rest: 3 channels take two AddChannel calls. An append adds one for each
            // channel of the file.
            IWaveObj* target = c == 1 && !append ? first : channels->AddChannel(channels->GetChannel(1));
            // A full set ends the loop early, and the read still counts as a success with the
            // channels that fitted.
            if (target == nullptr)
                break;
            TRef<TWavePipe> pipe = New<TWavePipe>(0.0f);
            pipe->SetDescriptor(test::Describe(5000, 20.0).Get());
            target->SetSource(pipe.Get(), c, true);
        }
        // Callers test for a result above zero. Both forms are positive in 32 bits: 1073741824 for
        // an append, and 268435456 more for an open.
        return (1 << 30) | (append ? 0 : 1 << 28);
    }
    std::int32_t OpenWaveByName(IMultiWaveObj* channels, const char* name) override
    {
        return Read(channels, name, false);
    }
    std::int32_t AddWaveByName(IMultiWaveObj* channels, const char* name) override
    {
        return Read(channels, name, true);
    }
    bool OpenHeader(const char*) override { return true; }
    bool SaveWave(IMultiCh*, const char*, std::int32_t) override { return false; }
    bool ExportHeader(IMultiCh*, const char*) override { return false; }

    Log& Out;
    // Full name to number of channels; a name absent here does not open.
    std::map<std::string, std::int32_t> Files;
};

// A directory of names in order; no list file.
class TFakeList : public IWaveFileList {
public:
    TFakeList(Log& log, TFakeReader& reader) : Out(log), Reader(reader) {}

    bool LoadList(IMultiWaveObj*, const char*) override { return false; }
    // Logged, unlike the change of Current in StepTo, so "ls:current" in a log means the set
    // itself named the file.
    void SetCurrent(const char* name) override
    {
        Out.push_back(std::string("ls:current ") + name);
        Current = name;
    }
    // At the first name, or when Current is not in Folder, the text handed out is empty.
    void GetPrevName(char* buffer, std::int32_t length) override
    {
        CopyTextOut(Neighbour(-1), buffer, length);
    }
    void GetCurrentName(char* buffer, std::int32_t length) override { CopyTextOut(Current, buffer, length); }
    void GetNextName(char* buffer, std::int32_t length) override
    {
        CopyTextOut(Neighbour(+1), buffer, length);
    }
    void GetListName(char* buffer, std::int32_t length) override { CopyTextOut("", buffer, length); }
    bool StepPrev(IMultiWaveObj* channels) override { return StepTo(Neighbour(-1), channels); }
    bool StepNext(IMultiWaveObj* channels) override { return StepTo(Neighbour(+1), channels); }
    // The skips are logged but leave Current where it is. After a failed step the next Prev or
    // Next therefore still counts from the last file that opened.
    void SkipPrev() override { Out.push_back("ls:skip-prev"); }
    void SkipNext() override { Out.push_back("ls:skip-next"); }
    bool AddIndex(const char*, IMultiWaveObj*) override { return true; }
    void GetAnalysisName(const char*, char* buffer, std::int32_t length) override
    {
        CopyTextOut("", buffer, length);
    }
    void GetTitle(char* buffer, std::int32_t length) override { CopyTextOut(Current, buffer, length); }
    void Clear() override { Out.push_back("ls:clear"); }

    // Gives the name one place before or after Current, or an empty string at either end. With a,
    // b, c, d and Current at b, -1 gives index 0, a; from a it gives index -1, so nothing.
    std::string Neighbour(int direction) const
    {
        const auto at = std::find(Folder.begin(), Folder.end(), Current);
        // Covers a list with no current file yet as well as one whose Folder was replaced.
        if (at == Folder.end())
            return {};
        const auto index = (at - Folder.begin()) + direction;
        // The index is signed, so the lower test catches -1 before the cast to an unsigned size.
        return index >= 0 && index < static_cast<long>(Folder.size())
                   ? Folder[static_cast<std::size_t>(index)]
                   : std::string();
    }
    // Opens through the same fake reader, so a step logs "rd:open" like a direct open does.
    bool StepTo(const std::string& name, IMultiWaveObj* channels)
    {
        if (name.empty() || Reader.OpenWaveByName(channels, name.c_str()) <= 0)
            return false;
        // Reached after a successful open, so a file that fails or is refused does not become the
        // current one.
        Current = name;
        return true;
    }

    Log& Out;
    TFakeReader& Reader;
    std::vector<std::string> Folder;
    std::string Current;
};

// Stands for the record of filters and added files. It keeps a count of filters, and the rest goes
// to the log.
class TFakeFiltPlot : public IFiltPlot {
public:
    explicit TFakeFiltPlot(Log& log) : Out(log) {}
    // Accepts whatever it is given and does not look at the pointers, so tests may pass null for
    // the filter and the channels.
    bool Apply(IMultiWaveObj*, IWaveFilterC*, bool newChannel, IWaveObj*) override
    {
        Out.push_back(newChannel ? "fp:apply-new" : "fp:apply");
        ++Filters;
        return true;
    }
    // The new name comes first in the arguments, but the log reads old>new.
    void Remap(IMultiCh*, const char* newMain, const char* oldMain) override
    {
        Out.push_back(std::string("fp:remap ") + oldMain + ">" + newMain);
    }
    void RecordAdded(const char* mainName, const char* added, bool appended) override
    {
        Out.push_back(std::string("fp:added ") + mainName + "+" + added + (appended ? " appended" : ""));
    }
    void ClearFilters() override
    {
        Out.push_back("fp:clear-filters");
        Filters = 0;
    }
    void ClearAdded() override { Out.push_back("fp:clear-added"); }
    std::int32_t FilterCount() override { return Filters; }

    Log& Out;
    std::int32_t Filters = 0;
};

// Joins the set to the four fakes. Its reader knows a.wav, b.wav, d.wav and b.lbl, and its folder
// lists a to d.
class MultiChTest : public testing::Test {
protected:
    MultiChTest()
    {
        // c.wav is in the folder list below but not here, so stepping onto it gives a failed open.
        Reader->Files = {{"/w/a.wav", 3}, {"/w/b.wav", 1}, {"/w/d.wav", 2}, {"/w/b.lbl", 1}};
        List->Folder = {"/w/a.wav", "/w/b.wav", "/w/c.wav", "/w/d.wav"};
        TMultiChPorts ports;
        ports.Events = &Events;
        ports.Reader = Reader.Get();
        ports.WaveList = List.Get();
        ports.FiltPlot = Plot.Get();
        Set = New<TMultiCh>(ports);
    }
    // Hands over the log and leaves it empty, so the next expectation covers just what follows.
    Log Take() { return std::exchange(Out, {}); }

    // The order of these members matters. They are built from top to bottom, and the fakes take a
    // reference to Out, while List also needs Reader. Destruction runs the other way, so the
    // reference to Set is released first, while the fakes still exist.
    Log Out;
    TFakeEvents Events{Out};
    TRef<TFakeReader> Reader = New<TFakeReader>(Out);
    TRef<TFakeList> List = New<TFakeList>(Out, *Reader);
    TRef<TFakeFiltPlot> Plot = New<TFakeFiltPlot>(Out);
    TRef<TMultiCh> Set;
};

// Channels count from 1. Index 0 answers with channel 1 here, and an index past the end gives
// null.
TEST_F(MultiChTest, StartsWithOneEmptyChannel)
{
    EXPECT_EQ(Set->GetChannelCount(), 1);
    EXPECT_EQ(Set->GetChannel(1)->GetImage(), TWaveImg::Empty());
    EXPECT_EQ(Set->GetChannel(0), Set->GetChannel(1));
    EXPECT_EQ(Set->GetChannel(2), nullptr);
}

TEST_F(MultiChTest, OpenRebuildsAndDropsTheComposition)
{
    EXPECT_TRUE(Set->OpenWave("/w/a.wav"));
    EXPECT_EQ(Take(), (Log{"rd:open /w/a.wav", "ev:may-discard", "ls:current /w/a.wav", "fp:clear-filters",
                           "fp:clear-added", "ev:opened"}));
    EXPECT_EQ(Set->GetChannelCount(), 3);
    EXPECT_FALSE(Set->IsBuilding());
    // All channels share channel 1's time axis.
    EXPECT_TRUE(Set->GetChannel(3)->IsLinked());
    // Set through channel 3 but read back through 1 and 2, which shows that the view and the
    // cursors are shared and not copied at opening.
    Set->GetChannel(3)->SetView(10, 20, 12, 18);
    EXPECT_EQ(Set->GetChannel(1)->GetViewFirst(), 10);
    EXPECT_EQ(Set->GetChannel(2)->GetCursor2(), 18);
}

// The second argument of Open asks for the added files to be mapped to the new main file, which
// logs "fp:remap" instead of "fp:clear-added". The third decides whether the filters stay: false
// clears them and tells the window.
TEST_F(MultiChTest, OpenFollowingTheCompositionKeepsTheSelection)
{
    Set->OpenWave("/w/a.wav");
    Set->SelectChannel(3);
    Take();
    EXPECT_TRUE(Set->Open("/w/d.wav", true, false));
    EXPECT_EQ(Take(), (Log{"rd:open /w/d.wav", "ev:may-discard", "ls:current /w/d.wav", "fp:clear-filters",
                           "ev:filters-removed", "fp:remap /w/a.wav>/w/d.wav", "ev:opened"}));
    EXPECT_EQ(Set->GetSelected(), 1); // channel 3 no longer exists

    // Channel 2 exists in both d.wav (2 channels) and a.wav (3), so this selection survives the
    // open.
    Set->SelectChannel(2);
    Take();
    EXPECT_TRUE(Set->Open("/w/a.wav", true, true));
    EXPECT_EQ(Take(), (Log{"rd:open /w/a.wav", "ev:may-discard", "ls:current /w/a.wav",
                           "fp:remap /w/d.wav>/w/a.wav", "ev:opened"}));
    EXPECT_EQ(Set->GetSelected(), 2);
}

// The two failures stop at different points. A missing file ends in the reader before the discard
// question, a refusal right after it. Either way the 3 channels of a.wav remain.
TEST_F(MultiChTest, UnreadableOrRefusedOpenChangesNothing)
{
    Set->OpenWave("/w/a.wav");
    Take();
    EXPECT_FALSE(Set->OpenWave("/w/missing.wav"));
    EXPECT_EQ(Take(), (Log{"rd:open /w/missing.wav"}));
    EXPECT_EQ(Set->GetChannelCount(), 3);

    Events.Agree = false;
    EXPECT_FALSE(Set->OpenWave("/w/b.wav"));
    EXPECT_EQ(Take(), (Log{"rd:open /w/b.wav", "ev:may-discard"}));
    EXPECT_EQ(Set->GetChannelCount(), 3);
}

// The argument of Next and Prev says whether the filters stay; with false the log has
// "fp:clear-filters". A step that opens asks to discard twice, once before the list moves and once
// when the reader starts the rebuild.
TEST_F(MultiChTest, NextAndPrevWalkTheFolder)
{
    Set->OpenWave("/w/a.wav");
    Set->SelectChannel(1);
    EXPECT_FALSE(Set->HasPrev());
    EXPECT_TRUE(Set->HasNext());
    Take();
    EXPECT_TRUE(Set->Next(false));
    EXPECT_EQ(Take(), (Log{"ev:may-discard", "rd:open /w/b.wav", "ev:may-discard", "fp:clear-filters",
                           "fp:remap /w/a.wav>/w/b.wav", "ev:opened"}));
    EXPECT_EQ(Set->GetChannelCount(), 1);

    // c.wav does not open: the failure is reported and the list moves past it.
    EXPECT_FALSE(Set->Next(true));
    // One question instead of two, since the reader gives up on c.wav before it begins a rebuild.
    EXPECT_EQ(Take(), (Log{"ev:may-discard", "rd:open /w/c.wav", "ev:failed /w/c.wav", "ls:skip-next"}));

    // Goes to a.wav because the fake list still stands on b.wav.
    EXPECT_TRUE(Set->Prev(true));
    EXPECT_EQ(Take(), (Log{"ev:may-discard", "rd:open /w/a.wav", "ev:may-discard",
                           "fp:remap /w/b.wav>/w/a.wav", "ev:opened"}));

    // A refusal of the first question ends the step before the reader is called, so no file is
    // opened.
    Events.Agree = false;
    EXPECT_FALSE(Set->Next(false));
    EXPECT_EQ(Take(), (Log{"ev:may-discard"}));
}

TEST_F(MultiChTest, ListNamesLongerThanAPathBufferStayWhole)
{
    // Deep folders give names past 4096 characters; cut, a step would open some other file and
    // the filter record would follow the wrong name.
    const std::string deep = "/w/" + std::string(9000, 'd') + "/b.wav";
    // The names are 9009 and 5009 characters long. The second one does not open, which checks that
    // the failure report carries a whole name too.
    const std::string missing = "/w/" + std::string(5000, 'm') + "/c.wav";
    Reader->Files[deep] = 1;
    List->Folder = {"/w/a.wav", deep, missing};
    Set->OpenWave("/w/a.wav");
    Take();
    EXPECT_TRUE(Set->Next(false));
    EXPECT_EQ(Take(), (Log{"ev:may-discard", "rd:open " + deep, "ev:may-discard", "fp:clear-filters",
                           "fp:remap /w/a.wav>" + deep, "ev:opened"}));
    EXPECT_FALSE(Set->Next(false));
    EXPECT_EQ(Take(), (Log{"ev:may-discard", "rd:open " + missing, "ev:failed " + missing, "ls:skip-next"}));
}

// Adding replaces nothing, so no discard question appears. The record is made after the window has
// heard of the new channels, and it pairs the main file with the added one.
TEST_F(MultiChTest, AddWaveAppendsAndIsRecorded)
{
    Set->OpenWave("/w/b.wav");
    Take();
    EXPECT_TRUE(Set->AddWave("/w/b.lbl"));
    EXPECT_EQ(Take(), (Log{"rd:add /w/b.lbl", "ev:added", "fp:added /w/b.wav+/w/b.lbl appended"}));
    EXPECT_EQ(Set->GetChannelCount(), 2);
    EXPECT_FALSE(Set->AddWave("/w/none"));
}

TEST_F(MultiChTest, ThirtyThirdChannelIsRefused)
{
    IMultiWaveObj* reader = Set->GetReader();
    IWaveObj* first = reader->BeginNew();
    ASSERT_NE(first, nullptr);
    // Channel 1 exists already, so this loop adds 31 and fills the set to 32.
    for (std::int32_t c = 2; c <= kMaxChannels; ++c)
        ASSERT_NE(reader->AddChannel(first), nullptr) << c;
    EXPECT_EQ(reader->AddChannel(first), nullptr);
    EXPECT_EQ(reader->GetChannelCount(), 32);
    EXPECT_EQ(reader->IndexOf(reader->GetChannel(32)), 32);
    // Zero can mean "not in the set" because channel numbers start at 1.
    EXPECT_EQ(reader->IndexOf(nullptr), 0);
    // Ends the build that BeginNew started; the window hears of the rebuilt set at this point.
    reader->EndNew();
    EXPECT_EQ(Out.back(), "ev:rebuilt");
    EXPECT_TRUE(Set->CanDiscard(false));
}

TEST_F(MultiChTest, BeginNewStopsLoadsAndReducesToOneChannel)
{
    Set->OpenWave("/w/a.wav");
    IWaveObj* first = Set->GetChannel(1);
    first->GetImage()->Fill(100);
    // Channel 1 is the same object before and after the rebuild, so pointers to it stay usable
    // while the other channels go.
    ASSERT_EQ(Set->GetReader()->BeginNew(), first);
    EXPECT_EQ(Set->GetChannelCount(), 1);
    EXPECT_TRUE(Set->IsBuilding());
    // Truncated to what it had, but never below 1024 samples.
    EXPECT_EQ(first->GetImage()->GetCount(), 1024);
    Set->EndRebuild();
    EXPECT_FALSE(Set->IsBuilding());
}

TEST_F(MultiChTest, FilterThroughTheFacadeIsReported)
{
    Take();
    // The 1 asks for the result in a new channel, which the fake logs as "fp:apply-new".
    EXPECT_TRUE(Set->GetReader()->ApplyFilter(nullptr, nullptr, 1));
    EXPECT_EQ(Take(), (Log{"fp:apply-new", "ev:filter1"}));
    // The end of playback reaches the window through this notifier.
    Set->PlayNotify().Notify(0);
    EXPECT_EQ(Take(), (Log{"ev:played"}));
}

// The facade must not keep the set alive. Once the set's own reference goes at the end of the
// inner block, the facade has to answer with null and zero instead of reaching into a destroyed
// object.
TEST(MultiWave, FacadeOutlivingItsSetAnswersNothing)
{
    TRef<IMultiWaveObj> facade;
    {
        TRef<TMultiCh> set = New<TMultiCh>(TMultiChPorts{});
        facade = set->GetReader();
    }
    EXPECT_EQ(facade->BeginNew(), nullptr);
    EXPECT_EQ(facade->GetChannelCount(), 0);
}

// Only the channel count matters to the set; the descriptors come from the factory.
class TFakePreset : public IRecPreset {
public:
    void ReadPreset(IStrIn*, const char*) override {}
    void SetDefaultLayout(std::int32_t) override {}
    IRecPreset* ClonePreset() override { return nullptr; }
    void AssignPreset(IRecPreset*) override {}
    bool AnyCalibrated() override { return false; }
    bool IsCalibrated(std::int32_t) override { return false; }
    void SetCalPreset(ICalPreset*) override {}
    ICalPreset* GetCalPreset() override { return nullptr; }
    void SetSessionName(const char*) override {}
    void SessionName(char* b, std::int32_t n) override { CopyTextOut("", b, n); }
    void SetRecordingName(const char*) override {}
    void RecordingName(char* b, std::int32_t n) override { CopyTextOut("", b, n); }
    void SetSaveFormat(std::int32_t) override {}
    std::int32_t SaveFormat() override { return 0; }
    // Stored so that the test can see the set clear the mark.
    void SetRecorded(bool recorded) override { IsRecorded = recorded; }
    bool Recorded() override { return IsRecorded; }
    void SetDefaultPrompt(const char*) override {}
    void DefaultPrompt(char* b, std::int32_t n) override { CopyTextOut("", b, n); }
    std::int32_t DefaultView() override { return 0; }
    void PresetName(char* b, std::int32_t n) override { CopyTextOut("voc", b, n); }
    void ADName(char* b, std::int32_t n) override { CopyTextOut("", b, n); }
    std::int32_t PPMask() override { return 0; }
    void PromptFile(char* b, std::int32_t n) override { CopyTextOut("", b, n); }
    std::int32_t NChan() override { return Channels; }
    std::int32_t NScan() override { return Channels; }
    void ChannelName(char* b, std::int32_t n, std::int32_t) override { CopyTextOut("", b, n); }
    std::int32_t OChan(std::int32_t c) override { return c; }
    std::int32_t DChan(std::int32_t) override { return 1; }
    // Preset channels count from 1, converter channels from 0.
    std::int32_t ADChannel(std::int32_t c) override { return c - 1; }
    std::int32_t ChannelGain(std::int32_t) override { return 1; }
    std::int32_t ChannelResolution(std::int32_t) override { return 15; }
    std::int32_t OwnResolution(std::int32_t) override { return 0; }
    void SetBufSec(double) override {}
    double BufSec() override { return 1.0; }
    void SetDspSec(double) override {}
    double DspSec() override { return 1.0; }
    void SetSampleMs(double) override {}
    double SampleMs() override { return 0.1; }
    void SetChannelRange(double, std::int32_t) override {}
    double ChannelRange(std::int32_t) override { return 20.0; }
    void SetChannelOffset(double, std::int32_t) override {}
    double ChannelOffset(std::int32_t) override { return 0.0; }
    void SetChannelLog2Range(double, std::int32_t) override {}
    double ChannelLog2Range(std::int32_t) override { return 0.0; }
    void SetChannelUnits(const char*, std::int32_t) override {}
    void ChannelUnits(char* b, std::int32_t n, std::int32_t) override { CopyTextOut("Volts", b, n); }

    std::int32_t Channels = 3;
    // Starts as true, so finding it false later proves that the new plot changed it.
    bool IsRecorded = true;
};

TEST(MultiCh, NewPlotFromPresetLaysOutEmptyChannels)
{
    Log out;
    TFakeEvents events(out);
    TMultiChPorts ports;
    ports.Events = &events;
    // Gives every channel different values, so a mix-up between channels shows: channel 3 gets 300
    // samples, a period of 0.3 and a range of 15.
    ports.MakeDescriptor = [](IRecPreset*, std::int32_t c) {
        TWaveDescriptorC* d = New<TWaveDescriptorC>();
        d->SetCount(100 * c);
        d->SetSamplePeriod(0.1 * c);
        d->SetRange(5.0 * c);
        return d;
    };
    TRef<TMultiCh> set = New<TMultiCh>(ports);
    // Fails before the window is asked; the log compared below holds one discard question, from
    // the second call.
    EXPECT_FALSE(set->NewPlotFromPreset()); // no preset yet
    TRef<TFakePreset> preset = New<TFakePreset>();
    set->SetRecPreset(preset.Get());
    ASSERT_TRUE(set->NewPlotFromPreset());
    EXPECT_FALSE(preset->IsRecorded);
    ASSERT_EQ(set->GetChannelCount(), 3);
    for (std::int32_t c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        IWaveImg* image = set->GetChannel(c)->GetImage();
        EXPECT_EQ(image->GetCount(), 100 * c);
        EXPECT_DOUBLE_EQ(image->GetSamplePeriod(), 0.1 * c);
        EXPECT_EQ(image->GetRange(), 5.0 * c);
        // False means there is nothing left to fill.
        EXPECT_FALSE(image->Fill(1000)); // silence to its end
        EXPECT_EQ(image->GetValue(0), 0.0f);
    }
    EXPECT_EQ(out, (Log{"ev:may-discard", "ev:rebuilt"}));

    // A preset without channels is refused, and so is a good one when the window says no. Neither
    // attempt touches the 3 channels of the earlier plot.
    preset->Channels = 0;
    EXPECT_FALSE(set->NewPlotFromPreset());
    events.Agree = false;
    preset->Channels = 2;
    EXPECT_FALSE(set->NewPlotFromPreset());
    EXPECT_EQ(set->GetChannelCount(), 3);
}

// One mapping: the added file that belonged to OldMain, and the name expected for it beside
// NewMain.
struct TMapCase {
    const char* Name;
    const char* Added;
    const char* OldMain;
    const char* NewMain;
    const char* Expected; // nullptr: dropped
};

// Existing folders: see the set in the test.
const TMapCase kMapCases[] = {
    {"same_folder", "/data/s1/audio/take1.lbl", "/data/s1/audio/take1.wav", "/data/s1/audio/take2.wav",
     "/data/s1/audio/take2.lbl"},
    {"added_elsewhere_same_main_folder", "/data/s1/EGG/take1.egg", "/data/s1/audio/take1.wav",
     "/data/s1/audio/take2.wav", "/data/s1/EGG/take2.egg"},
    {"session_sibling", "/data/egg/s1/t1.egg", "/data/audio/s1/t1.wav", "/data/audio/s2/t3.wav",
     "/data/egg/s2/t3.egg"},
    {"session_sibling_missing", "/data/egg/s1/t1.egg", "/data/audio/s1/t1.wav", "/data/audio/s3/t3.wav",
     nullptr},
    {"added_folder_not_the_main_folder", "/data/egg/x1/t1.egg", "/data/audio/s1/t1.wav",
     "/data/audio/s2/t3.wav", nullptr},
    {"same_named_folders", "/data/s1/audio/take1.lbl", "/data/s1/audio/take1.wav", "/data/s2/audio/take7.wav",
     "/data/s1/audio/take7.lbl"},
    {"sibling_exists", "/data/s1/EGG/t1.egg", "/data/m/EGG/t1.wav", "/data/m/audio/t5.wav",
     "/data/s1/audio/t5.egg"},
    {"folder_name_differs_in_case", "/data/s1/egg/t1.egg", "/data/m/EGG/t1.wav", "/data/m/audio/t5.wav",
     nullptr},
    {"main_folders_differ_in_case", "/data/S1/audio/t1.lbl", "/data/S1/audio/t1.wav", "/data/s1/audio/t2.wav",
     nullptr},
    {"no_extension", "/data/s1/audio/take1", "/data/s1/audio/take1.wav", "/data/s1/audio/take2.wav",
     "/data/s1/audio/take2"},
};

// A mapped name takes its stem from the new main file and its extension from the added one. In
// "session_sibling" the main folder goes from s1 to s2, so /data/egg/s1/t1.egg becomes
// /data/egg/s2/t3.egg. With s3 the matching folder does not exist and the file is dropped.
TEST(AddedFileMap, MapsByTheMainWave)
{
    // The set compares names exactly, so /data/S1/audio is not found although /data/s1/audio is.
    // The folder x2 is there to show that x1 is not mapped to it: the main folders were s1 and s2.
    const std::set<std::string> folders = {"/data/s1/audio", "/data/s2/audio", "/data/s1/EGG",
                                           "/data/s2/egg",   "/data/egg/s2",   "/data/egg/x2"};
    // Takes the place of the disk, so the result does not depend on the machine's folders.
    const TFolderExists exists = [&](const std::string& folder) { return folders.count(folder) > 0; };
    for (const TMapCase& row : kMapCases) {
        SCOPED_TRACE(row.Name);
        const std::optional<std::string> mapped = MapAddedFile(row.Added, row.OldMain, row.NewMain, exists);
        if (row.Expected == nullptr) {
            // The streamed value is evaluated only when the expectation fails, so an empty
            // optional is not dereferenced.
            EXPECT_FALSE(mapped.has_value()) << *mapped;
            continue;
        }
        ASSERT_TRUE(mapped.has_value());
        EXPECT_EQ(*mapped, row.Expected);
    }
}

} // namespace
} // namespace vk27

namespace vk27 {
namespace {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Run in a child under an address-space limit that leaves room for the test but not for 2 GB
// of samples: what the child saw, "" when all was as it should be. The sanitizers reserve more
// address space than such a limit leaves.
std::string ChannelWithoutMemory()
{
    // The first number in statm is the total virtual size of the process in pages.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    // Present size plus 256 MiB, with pages counted as 4096 bytes. For 10000 pages that is
    // 40960000 + 268435456 = 309395456 bytes. It is measured at run time because the size of the
    // test program varies.
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{256} << 20);
    // Sets the soft and the hard limit together. They hold for the rest of the process, which is
    // why this runs in a child.
    const rlimit asLimit{limit, limit};
    if (setrlimit(RLIMIT_AS, &asLimit) != 0)
        return "no limit";
    Log out;
    TFakeEvents events(out);
    TMultiChPorts ports;
    ports.Events = &events;
    TRef<TMultiCh> set = New<TMultiCh>(ports);
    IWaveObj* first = set->GetReader()->BeginNew();
    IWaveObj* second = set->GetReader()->AddChannel(first);
    TRef<TWavePipe> small = New<TWavePipe>(1.0f);
    small->SetDescriptor(test::Describe(5000).Get());
    TRef<TWavePipe> huge = New<TWavePipe>(1.0f);
    // 1073741824 samples, far beyond the 256 MiB of room, while the 5000 of the small channel fit
    // easily.
    huge->SetDescriptor(test::Describe(1 << 30).Get());
    first->SetSource(small.Get(), 0, true);
    second->SetSource(huge.Get(), 0, true);
    // Drops what the rebuild logged, so that the last check counts just the memory reports.
    out.clear();
    // Complaints are gathered as text because a failed expectation inside the child would not
    // reach the parent's result.
    std::string seen;
    if (!first->GetImage()->Fill(5000) && first->GetImage()->GetFilled() != 5000)
        seen += "the small channel did not fill; ";
    // Asked twice on purpose: the second request must neither fill nor cause a second report.
    if (second->GetImage()->Fill(1024) || second->GetImage()->Fill(1024))
        seen += "the channel without memory still asks its pipe; ";
    TRef<IWaveSourceC> source;
    second->GetImage()->CreateSource(source.Out());
    float value = 0.0f;
    // Starts at a value Read should not give, so a Read that leaves it unset is noticed as well.
    std::int32_t got = -1;
    source->Read(&value, 1, &got);
    if (got != 0 || source->AtEnd() == 0)
        seen += "its source reads samples; ";
    if (set->ChannelOutOfMemory() != 2)
        seen += "the set names channel " + std::to_string(set->ChannelOutOfMemory()) + "; ";
    // Exactly one report is expected after two fills, a new source and a read.
    if (out != Log{"ev:no-memory 2"})
        seen += "the window heard " + std::to_string(out.size()) + " reports; ";
    return seen;
}

TEST(MultiChMemory, AChannelWithoutMemoryIsReportedOnceAndReadsAsNothing)
{
    // The child's exit code carries the verdict, and its complaints go to stderr, where a failing
    // test shows them. The parent keeps its own address space limit.
    EXPECT_EXIT(
        {
            const std::string seen = ChannelWithoutMemory();
            std::fputs(seen.c_str(), stderr);
            std::exit(seen.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
#endif

} // namespace
} // namespace vk27
