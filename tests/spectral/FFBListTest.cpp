// The formant list: spans and the per-millisecond index, RecordAt against a search of every record,
// slow channels, hand-over order, the range operations while the computation runs, undo, the
// tracker on hand-made candidates and the readout text.
#include "spectral/FFBList.h"

#include "spectral/FFBTrack.h"
#include "tests/spectral/VowelImage.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

using test::ImageOf;
using test::Vowel;

/// Frames given by hand, each with formants of its own, handed over at once.
class TScripted : public TFFBSequence {
public:
    struct TFrame {
        std::int32_t Start, Length;
        float F1 = 0.f, F2 = 0.f, F3 = 0.f;
    };
    explicit TScripted(std::vector<TFrame> frames) : Frames(std::move(frames)) { FrameOrder = 4; }

    bool NextFrame() override
    {
        if (Next >= Frames.size())
            return false;
        FrameStart = Frames[Next].Start;
        FrameLength = Frames[Next].Length;
        return true;
    }
    bool Exhausted() override { return Next >= Frames.size(); }
    void ProcessFrame(TFFBFrame* record, EFFBList& list) override
    {
        record->F1 = record->F1Initial = Frames[Next].F1;
        record->F2 = record->F2Initial = Frames[Next].F2;
        record->F3 = record->F3Initial = Frames[Next].F3;
        ++Next;
        Held.push_back(record);
        while (Held.size() > Delay || (!Held.empty() && Next >= Frames.size())) {
            // Handed over newest first when Reverse: a sequence that gets the order wrong.
            TFFBFrame* r = Reverse ? Held.back() : Held.front();
            Reverse ? Held.pop_back() : Held.pop_front();
            list.AddRecord(*r);
        }
    }

    std::size_t Delay = 0;
    bool Reverse = false;

private:
    std::vector<TFrame> Frames;
    std::size_t Next = 0;
    std::deque<TFFBFrame*> Held;
};

/// The first record (in time) whose span contains the sample, among those handed over; none
/// outside the channel.
const TFFBFrame* Search(const TFFBList& list, std::int32_t sample)
{
    if (list.GetLastHanded() == nullptr || sample >= list.GetSampleCount())
        return nullptr;
    for (const TFFBFrame* r = list.GetFirst();; r = r->Next) {
        if (r->SpanStart <= sample && sample < std::int64_t{r->SpanStart} + r->SpanLength)
            return r;
        if (r == list.GetLastHanded())
            return nullptr;
    }
}

/// Every field of every record, and the record under each index bin, as text.
std::string Dump(const TFFBList& list)
{
    std::ostringstream out;
    std::vector<const TFFBFrame*> order;
    for (const TFFBFrame* r = list.GetFirst(); r != nullptr; r = r->Next) {
        order.push_back(r);
        out << r->FrameStart << ' ' << r->FrameLength << ' ' << r->SpanStart << ' ' << r->SpanLength << ' '
            << r->AvgWidth << ' ' << r->LpcOrder << ' ' << r->Param1 << ' ' << r->LevelDb << ' ' << r->F1
            << ' ' << r->F2 << ' ' << r->F3 << ' ' << r->F1Initial << ' ' << r->F2Initial << ' '
            << r->F3Initial << ' ' << r->PoleCount << ' ' << r->RealCount << ' ' << r->CoefCount << ' '
            << r->Capacity() << ':';
        for (const float v : r->Values)
            out << ' ' << v;
        out << '\n';
    }
    for (std::int32_t bin = 0; bin < list.GetIndexCount(); ++bin) {
        const auto at = std::find(order.begin(), order.end(), list.GetIndexEntry(bin));
        out << (at == order.end() ? -1 : at - order.begin()) << ' ';
    }
    out << "\nflags " << list.IsComputed() << list.IsModified();
    return out.str();
}

/// A list attached to a silent 10 kHz channel of 0.3 s (bins of 10 samples, gaps of 100).
class FFBListTest : public testing::Test {
protected:
    void SetUp() override
    {
        Channel = ImageOf(std::vector<float>(3000, 0.f), 0.1);
        List.Attach(Channel.Get());
    }
    void Drive(std::vector<TScripted::TFrame> frames, std::size_t delay = 0, bool reverse = false)
    {
        auto script = std::make_unique<TScripted>(std::move(frames));
        script->Delay = delay;
        script->Reverse = reverse;
        List.Install(std::move(script), 4);
        List.Complete();
    }
    std::vector<const TFFBFrame*> Records() const
    {
        std::vector<const TFFBFrame*> records;
        for (const TFFBFrame* r = List.GetFirst(); r != nullptr; r = r->Next)
            records.push_back(r);
        return records;
    }

    TRef<TWaveImg> Channel;
    TFFBList List;
};

TEST_F(FFBListTest, SpansCloseShortGapsAndReachBackTenMsOverLongOnes)
{
    struct TRow {
        std::int32_t Start, Length, SpanStart, SpanLength;
    };
    const TRow rows[] = {
        {400, 80, 300, 180},   // 40 ms after the channel's start: the span starts 10 ms early
        {480, 80, 480, 80},    // right after: its frame
        {810, 80, 560, 330},   // 25 ms after: from the previous span's end
        {1290, 80, 1190, 180}, // 40 ms after: 10 ms early
        {1300, 0, 1300, 0},    // inside the previous span: its own (empty) span, which ends there
        {1470, 0, 1300, 170},  // no frame, 17 ms after the span before it: the gap alone
        {2990, 50, 2890, 150}, // past the channel's end
    };
    std::vector<TScripted::TFrame> frames;
    for (const TRow& row : rows)
        frames.push_back({row.Start, row.Length});
    Drive(frames);
    const auto records = Records();
    ASSERT_EQ(records.size(), std::size(rows));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]->SpanStart, rows[i].SpanStart);
        EXPECT_EQ(records[i]->SpanLength, rows[i].SpanLength);
    }
    EXPECT_EQ(List.CoveredTo(), 3000);
    EXPECT_FALSE(List.Computing());

    // Each bin holds the record that covers its start, the later one where two spans meet.
    struct TBin {
        std::int32_t Bin;
        int Record; // -1: none
    };
    const TBin bins[] = {{0, -1},  {29, -1}, {30, 0},   {47, 0},   {48, 1},  {55, 1},
                         {56, 2},  {88, 2},  {89, -1},  {118, -1}, {119, 3}, {136, 3},
                         {137, 5}, {146, 5}, {147, -1}, {288, -1}, {289, 6}, {299, 6}};
    for (const TBin& bin : bins) {
        SCOPED_TRACE(bin.Bin);
        const TFFBFrame* expected = bin.Record < 0 ? nullptr : records[static_cast<std::size_t>(bin.Record)];
        EXPECT_EQ(List.GetIndexEntry(bin.Bin), expected);
    }
    EXPECT_EQ(List.GetIndexCount(), 300);

    // Every sample, and those outside the channel, against a search of all records.
    for (std::int32_t sample = -20; sample < 3020; ++sample)
        ASSERT_EQ(List.RecordAt(sample), Search(List, sample)) << sample;
    EXPECT_EQ(List.FindFirst(0, 299), nullptr);
    EXPECT_EQ(List.FindFirst(0, 300), records[0]);
    EXPECT_EQ(List.FindFirst(560, 600), records[2]);
    EXPECT_EQ(List.FindFirst(900, 1100), nullptr);
    EXPECT_EQ(List.FindFirst(-100, 100000), records[0]);

    // A record without a frame gets 25 ms in the middle of its span; the others stay.
    EXPECT_EQ(List.FillUnvoiced(1300, 1400), 2);
    EXPECT_EQ(records[4]->FrameLength, 250);
    EXPECT_EQ(records[4]->FrameStart, 1300 + (0 - 250) / 2);
    EXPECT_EQ(records[5]->FrameStart, 1300 + (170 - 250) / 2);
    EXPECT_EQ(records[3]->FrameLength, 80);
}

TEST_F(FFBListTest, AttachingAChannelOfTheSameShapeKeepsTheRecords)
{
    Drive({{100, 100}, {200, 100}});
    const TFFBFrame* first = List.GetFirst();
    ASSERT_NE(first, nullptr);
    // The same recording with other filters: same length and interval.
    TRef<TWaveImg> again = ImageOf(std::vector<float>(3000, 0.5f), 0.1);
    List.Attach(again.Get());
    EXPECT_EQ(List.GetFirst(), first);
    EXPECT_EQ(List.RecordAt(150), first);
    // Another length, or another interval: the records go.
    TRef<TWaveImg> longer = ImageOf(std::vector<float>(3001, 0.f), 0.1);
    List.Attach(longer.Get());
    EXPECT_EQ(List.GetFirst(), nullptr);
    EXPECT_EQ(List.RecordAt(150), nullptr);
    Drive({{100, 100}});
    TRef<TWaveImg> faster = ImageOf(std::vector<float>(3001, 0.f), 0.05);
    List.Attach(faster.Get());
    EXPECT_EQ(List.GetFirst(), nullptr);
    EXPECT_EQ(List.GetBinSize(), 20);
    List.Attach(nullptr);
    EXPECT_FALSE(List.IsAttached());
}

TEST_F(FFBListTest, NegativeAndBackwardFramesStayInsideTheIndex)
{
    // A frame before the channel's start, one far on, then one that goes back in time.
    Drive({{-50, 100}, {1000, 100}, {200, 100}, {2000, 5000}});
    const auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(List.RecordAt(-1), nullptr);
    EXPECT_EQ(List.RecordAt(0), records[0]);
    EXPECT_EQ(List.RecordAt(49), records[0]);
    // The late record keeps its bins.
    EXPECT_EQ(List.RecordAt(1050), records[1]);
    EXPECT_EQ(List.RecordAt(2999), records[3]);
    EXPECT_EQ(List.RecordAt(3000), nullptr);
    EXPECT_EQ(List.CoveredTo(), 3000);
    List.EditAt(-5, 1.f, 2.f, 3.f, true);
    EXPECT_EQ(records[0]->F1, 0.f);
}

TEST_F(FFBListTest, RecordsHandedOverOutOfTurnWaitForTheEarlierOnes)
{
    // The sequence hands over its held records newest first.
    auto script = std::make_unique<TScripted>(
        std::vector<TScripted::TFrame>{{100, 100}, {200, 0}, {300, 100}, {400, 0}, {500, 100}, {600, 100}});
    script->Delay = 3;
    script->Reverse = true;
    List.Install(std::move(script), 4);
    while (List.Advance(1)) {
        // Nothing after the last record handed over in turn is reachable.
        for (std::int32_t s = 0; s < 800; ++s) {
            const TFFBFrame* r = List.RecordAt(s);
            ASSERT_EQ(r, Search(List, s)) << s;
        }
    }
    const auto records = Records();
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(List.GetLastHanded(), records.back());
    EXPECT_EQ(List.RecordAt(650), records[5]);
}

TEST(FFBListRates, SlowChannelsGetBinsAndGapsOfAtLeastOneSample)
{
    struct TRow {
        double PeriodMs;
        std::int32_t BinSize, MaxGap;
    };
    const TRow rows[] = {{10.0, 1, 1}, {2.0, 1, 5}, {1.0, 1, 10}, {0.1, 10, 100}, {1000.0 / 44100, 44, 441}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.PeriodMs);
        TRef<TWaveImg> channel = ImageOf(Vowel(1000.0 / row.PeriodMs, 2.0, 120, 120), row.PeriodMs);
        TFFBList list;
        list.Attach(channel.Get());
        EXPECT_EQ(list.GetBinSize(), row.BinSize);
        EXPECT_EQ(list.GetMaxGap(), row.MaxGap);
        list.StartCompute(8);
        list.Complete();
        for (std::int32_t s = 0; s < channel->GetCount(); s += 7)
            ASSERT_EQ(list.RecordAt(s), Search(list, s)) << s;
    }
}

/// The pitch-synchronous computation with its workers, and the list read while it runs.
class FFBListComputeTest : public testing::Test {
protected:
    void SetUp() override
    {
        Channel = ImageOf(Vowel(10000.0, 3.0, 100.0, 300.0, true), 0.1);
        List.Attach(Channel.Get());
        List.StartCompute(14);
    }
    TRef<TWaveImg> Channel;
    TFFBList List;
};

TEST_F(FFBListComputeTest, WhileComputingOnlyHandedOverRecordsAreReached)
{
    std::int32_t steps = 0;
    while (List.Advance(400)) {
        ++steps;
        const TFFBFrame* head = List.GetHead();
        const std::int32_t end = head != nullptr ? head->SpanStart + head->SpanLength + 50 : 0;
        for (std::int32_t s = std::max(List.CoveredTo() - 2000, -5); s < end; ++s)
            ASSERT_EQ(List.RecordAt(s), Search(List, s)) << s;
        std::string text;
        List.SetReadoutCursors(0, List.CoveredTo());
        EXPECT_EQ(List.ReadoutText(text), !List.Computing());
    }
    EXPECT_GT(steps, 20);
    ASSERT_NE(List.GetFirst(), nullptr);
    EXPECT_EQ(List.GetLastHanded(), List.GetHead());
    for (std::int32_t s = -5; s < Channel->GetCount() + 5; ++s)
        ASSERT_EQ(List.RecordAt(s), Search(List, s)) << s;
}

TEST_F(FFBListComputeTest, RangeOperationsWhileComputingFinishTheComputationFirst)
{
    List.Advance(3000);
    ASSERT_TRUE(List.Computing());
    EXPECT_GT(List.BeginReplace(0, 20000, 14), 0);
    EXPECT_FALSE(List.Computing());
    List.RecomputeRange(0, 20000, 14);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(List.StepRun());
    // Undo while the run is still on the new records, then start again while a run and a
    // backup exist: everything they point to goes first (the sanitizers check).
    List.EndReplace(false);
    EXPECT_FALSE(List.RunActive());
    List.BeginReplace(0, 5000, 14);
    List.SmoothRange(0, 5000, 14);
    EXPECT_TRUE(List.StepRun());
    List.StartCompute(14);
    List.Advance(2000);
    List.TrackRange(0, 30000);
    EXPECT_FALSE(List.Computing());
    List.BeginReplace(0, 5000, 14);
    List.RecomputeRange(0, 5000, 0);
    List.Attach(nullptr);
    EXPECT_FALSE(List.IsAttached());
    EXPECT_EQ(List.GetFirst(), nullptr);
}

TEST_F(FFBListComputeTest, UndoAfterSmoothingRestoresTheRecordsExactly)
{
    List.Complete();
    List.EditAt(12000, 0.6f, 1.6f, 2.6f, false); // Modified, not Computed
    const std::string before = Dump(List);
    const std::int32_t voiced = List.BeginReplace(5000, 9000, 16);
    EXPECT_GT(voiced, 10);
    List.SmoothRange(5000, 9000, 16);
    int steps = 0;
    while (List.StepRun())
        ++steps;
    EXPECT_GE(steps, voiced);
    EXPECT_NE(Dump(List), before);
    EXPECT_EQ(List.FindFirst(6000, 6000)->LpcOrder, 16);
    List.EndReplace(false);
    EXPECT_EQ(Dump(List), before);
    EXPECT_FALSE(List.CanUndo());

    // Kept, the smoothed records stay and the replaced ones are gone.
    List.BeginReplace(5000, 9000, 16);
    List.SmoothRange(5000, 9000, 16);
    while (List.StepRun()) {
    }
    const std::string smoothed = Dump(List);
    List.EndReplace(true);
    EXPECT_EQ(Dump(List), smoothed);
    EXPECT_FALSE(List.CanUndo());
}

TEST_F(FFBListTest, ReadoutTextAtTheTwoCursors)
{
    Drive({{100, 100, 0.5f, 1.5f, 2.5f}, {200, 100, 0.512f, 1.4f, 2.71f}});
    List.SetReadoutCursors(150, 250);
    std::string text;
    ASSERT_TRUE(List.ReadoutText(text));
    EXPECT_EQ(text, "F (Hz)\tInitl\tFinal\tDif:\r\n"
                    "F1=\t 500\t 512\t   12\r\n"
                    "F2=\t1500\t1400\t -100\r\n"
                    "F3=\t2500\t2710\t  210");
    // Both cursors on one record, and one where there is none.
    List.SetReadoutCursors(120, 180);
    ASSERT_TRUE(List.ReadoutText(text));
    EXPECT_EQ(text, "F (Hz)\tInitl\tFinal\tDif:\r\nF1=\t 500\t 500\t    0\r\nF2=\t1500\t1500\t    0\r\n"
                    "F3=\t2500\t2500\t    0");
    List.SetReadoutCursors(150, 2500);
    ASSERT_TRUE(List.ReadoutText(text));
    EXPECT_EQ(text, "F (Hz)\tInitl\tFinal\tDif:\r\nF1=\t 500\t   0\t -500\r\nF2=\t1500\t   0\t-1500\r\n"
                    "F3=\t2500\t   0\t-2500");
}

/// A record with the given pole pairs (frequency, bandwidth in kHz).
std::unique_ptr<TFFBFrame> Candidates(std::int32_t start,
                                      std::initializer_list<std::pair<float, float>> pairs)
{
    auto r = std::make_unique<TFFBFrame>(16, 16);
    r->FrameStart = start;
    r->FrameLength = 80;
    r->PoleCount = static_cast<std::int32_t>(pairs.size());
    std::size_t i = 0;
    for (const auto& [f, bw] : pairs) {
        r->Values[i++] = f;
        r->Values[i++] = bw;
    }
    return r;
}

TEST(FFBTrack, PathThroughHandMadeCandidates)
{
    // Five clean records at 8 ms; the middle one has a narrowish spurious pair at 0.9 kHz,
    // which local costs alone would take as F2. A wide pair and the pairs at 4.2 kHz and above are
    // no candidates. 60 ms later a record alone starts a chain of its own and keeps the spurious
    // pair; an unvoiced record between them breaks the chain as well.
    const std::pair<float, float> f1{0.5f, 0.08f}, f2{1.5f, 0.1f}, f3{2.5f, 0.1f}, wide{1.0f, 0.8f},
        spurious{0.9f, 0.5f}, high{4.2f, 0.05f};
    std::vector<std::unique_ptr<TFFBFrame>> records;
    records.push_back(Candidates(0, {f1, wide, f2, f3, high}));
    records.push_back(Candidates(80, {f1, f2, f3}));
    records.push_back(Candidates(160, {f1, spurious, f2, f3}));
    records.push_back(Candidates(240, {{0.52f, 0.08f}, f2, f3}));
    records.push_back(Candidates(320, {f1, f2, f3, high, {4.5f, 0.05f}}));
    records.push_back(Candidates(920, {f1, spurious, f2, f3}));
    records.push_back(Candidates(1000, {f1}));
    records.back()->FrameLength = 0;
    records.back()->F1 = 0.7f;
    records.push_back(Candidates(1080, {f1, spurious, f2, f3}));
    for (std::size_t i = 1; i < records.size(); ++i) {
        records[i - 1]->Next = records[i].get();
        records[i]->Prev = records[i - 1].get();
    }
    TrackFormants(records.front().get(), records.back().get(), 0.1);
    const float expected[][3] = {{0.5f, 1.5f, 2.5f},  {0.5f, 1.5f, 2.5f}, {0.5f, 1.5f, 2.5f},
                                 {0.52f, 1.5f, 2.5f}, {0.5f, 1.5f, 2.5f}, {0.5f, 0.9f, 1.5f},
                                 {0.7f, 0.f, 0.f},    {0.5f, 0.9f, 1.5f}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i]->F1, expected[i][0]);
        EXPECT_EQ(records[i]->F2, expected[i][1]);
        EXPECT_EQ(records[i]->F3, expected[i][2]);
        EXPECT_EQ(records[i]->F1Initial, records[i]->F1);
    }
}

} // namespace
} // namespace vk27
