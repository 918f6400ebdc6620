// Wave plots on the fake adapter (no toolkit): the strips and time axis drawn for copying and
// printing, and the bounded steps of the column computation run from the update list.
#include "tests/support/FakeWindowAdapter.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/wave/WaveTestUtil.h"
#include "ui/VK27Link.h"
#include "ui/WaveSup.h"
#include "ui/framework/GenDef.h"
#include "wave/CurList.h"
#include "wave/WaveDescriptor.h"
#include "wave/WavePipe.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace vk27 {
namespace {

/// A channel of range 20 at 15 bits: a value of 10 is 16384 counts.
TRef<TWaveObjSup> MakeChannel(const std::vector<float>& values, double periodMs, const char* name = "Mic",
                              double range = 20.0, test::TVectorPipe** pipeOut = nullptr)
{
    TRef<TWaveDescriptorC> d(New<TWaveDescriptorC>());
    d->SetCount(static_cast<std::int32_t>(values.size()));
    d->SetRange(range);
    d->SetSamplePeriod(periodMs);
    d->SetChannelName(name);
    TRef<test::TVectorPipe> pipe(New<test::TVectorPipe>(values, d.Get()));
    if (pipeOut != nullptr)
        *pipeOut = pipe.Get();
    TRef<TWaveObjSup> wave(New<TWaveObjSup>());
    wave->SetSource(pipe.Get(), 0, true);
    wave->SetYExp(13);
    return wave;
}

class TParentWnd : public TGenWnd {
protected:
    ~TParentWnd() = default;
};

class PlotPrint : public testing::Test {
protected:
    PlotPrint()
    {
        InstallPlatform(&Fake, &Prompter, nullptr);
        Parent = New<TParentWnd>();
        Parent->Create("plots", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, {});
    }
    ~PlotPrint() override
    {
        if (Plots)
            Plots->Close();
        for (TRef<TWaveSup>& plot : Owned)
            plot->DestroyPlatformWindow();
        Owned.clear();
        Parent->DestroyPlatformWindow();
        Parent = TRef<TParentWnd>();
        InstallPlatform(nullptr, nullptr, nullptr);
    }

    /// A plot of w x h over channel, computed to the end.
    TWaveSup& MakePlot(TWaveObjSup* channel, std::int32_t w, std::int32_t h)
    {
        TRef<TWaveSup> plot(New<TWaveSup>());
        EXPECT_TRUE(plot->CreateOwnDCChild(0, 0, w, h, Parent->GetHandle()));
        plot->AttachChannel(channel);
        plot->GetUpdList().FinishUpdates();
        Owned.push_back(plot);
        return *plot;
    }

    /// A plot of w x h over channel, with only its first step run.
    TWaveSup& MakePlotStepped(TWaveObjSup* channel, std::int32_t w, std::int32_t h)
    {
        TRef<TWaveSup> plot(New<TWaveSup>());
        EXPECT_TRUE(plot->CreateOwnDCChild(0, 0, w, h, Parent->GetHandle()));
        plot->AttachChannel(channel);
        Owned.push_back(plot);
        return *plot;
    }

    /// The drawing calls of one kind made on surface since the last Clear.
    std::vector<TFakeWindowAdapter::TDrawCall> Calls(const std::string& what, TWndHandle surface) const
    {
        std::vector<TFakeWindowAdapter::TDrawCall> out;
        for (const auto& call : Fake.DrawCalls) {
            if (call.What == what && call.Surface == surface)
                out.push_back(call);
        }
        return out;
    }

    TFakeWindowAdapter Fake;
    TScriptedPrompter Prompter;
    TRef<TParentWnd> Parent;
    TRef<TMultiChLink> Plots;
    std::vector<TRef<TWaveSup>> Owned;
};

/// 4 columns of 100 samples over the view 0..400: zeros, +-5, +10, -10.
std::vector<float> FourColumns()
{
    std::vector<float> v(401, -10.0f);
    for (std::size_t i = 0; i < 100; ++i) {
        v[i] = 0.0f;
        v[100 + i] = i % 2 == 0 ? 5.0f : -5.0f;
        v[200 + i] = 10.0f;
        v[300 + i] = -10.0f;
    }
    return v;
}

TEST_F(PlotPrint, StripColumnsAreOneShapeWithScaledTopsAndBottoms)
{
    TRef<TWaveObjSup> wave = MakeChannel(FourColumns(), 1.0);
    wave->SetView(0, 400, 0, 400);
    TWaveSup& plot = MakePlot(wave.Get(), 4, 101);
    ASSERT_EQ(plot.GetComputedColumns(), 4);
    const TWndHandle page = Fake.CreateRecording(100, 400);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    Fake.DrawCalls.clear();
    // Scale 2, strip at row 10: H1 = 100, S = 2^15, zero on row 50; a count c reaches row
    // 2 (50 S - 100 c) / S, the bottom one row further and at least 2 rows below the top. Each
    // column reaches back to the last sample before it (-5, then +10), so the shape is joined.
    EXPECT_EQ(plot.DrawStrip(draw, 10, 2), 10 + 2 * 101);
    const auto columns = Calls("columns", page);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].A, 0); // x
    EXPECT_EQ(columns[0].B, 2); // column width
    EXPECT_EQ(columns[0].C, 4); // columns
    EXPECT_EQ(columns[0].Colour, RGB(64, 64, 64));
    EXPECT_EQ(columns[0].Text, "110:112 60:161 10:161 10:211 ");
    // Scale 0 counts as 1.
    EXPECT_EQ(plot.DrawStrip(draw, 0, 0), 101);
    draw.Detach();
    Fake.DestroyRecording(page);
}

TEST_F(PlotPrint, StripLeavesMixedAndOutsideColumnsEmpty)
{
    // An F0 channel (-32768 is a missing value): the second column mixes values with missing
    // ones, the third is all missing, below the strip.
    std::vector<float> values(401, 2.0f);
    for (std::size_t i = 150; i < 160; ++i)
        values[i] = -20.0f;
    for (std::size_t i = 200; i < 300; ++i)
        values[i] = -20.0f;
    TRef<TWaveObjSup> wave = MakeChannel(values, 1.0, "F0");
    wave->SetView(0, 400, 0, 400);
    TWaveSup& plot = MakePlot(wave.Get(), 4, 101);
    const TWndHandle page = Fake.CreateRecording(100, 400);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    Fake.DrawCalls.clear();
    plot.DrawStrip(draw, 0, 1);
    const auto columns = Calls("columns", page);
    ASSERT_EQ(columns.size(), 1u);
    // 2.0 is 3277 counts: row (50 S - 100 x 3277) / S = 39.
    EXPECT_EQ(columns[0].Text, "39:40 0:0 0:0 39:40 ");
    draw.Detach();
    Fake.DestroyRecording(page);
}

TEST_F(PlotPrint, TimeAxisTicksEveryHundredMilliseconds)
{
    TRef<TWaveObjSup> wave = MakeChannel(FourColumns(), 1.0);
    wave->SetView(0, 400, 0, 400);
    TWaveSup& plot = MakePlot(wave.Get(), 4, 101);
    ASSERT_EQ(plot.GetDurationMs(), 400);
    const TWndHandle page = Fake.CreateRecording(100, 400);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    Fake.DrawCalls.clear();
    EXPECT_EQ(plot.DrawTimeAxis(draw, 20, 2), 20 + 30);
    const auto lines = Calls("line", page);
    ASSERT_EQ(lines.size(), 6u);
    // The axis across 2 x 4 columns, then ticks at round(t x 8 / 400) + 1, the first long.
    EXPECT_EQ(lines[0].A, 0);
    EXPECT_EQ(lines[0].C, 8);
    const std::int32_t x[] = {1, 3, 5, 7, 9};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i + 1].A, x[i]);
        EXPECT_EQ(lines[i + 1].D - lines[i + 1].B, i == 0 ? 24 : 12);
    }
    draw.Detach();
    Fake.DestroyRecording(page);
}

TEST_F(PlotPrint, PanesStackTheirStripsAndPaneOneGivesTheAxis)
{
    Plots = New<TMultiChLink>();
    const TWndHandle page = Fake.CreateRecording(100, 400);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    // No pane: the axis leaves the top where it was.
    EXPECT_EQ(Plots->DrawTimeAxis(draw, 7, 1), 7);
    EXPECT_EQ(Plots->DrawStrips(draw, 7, 1), 7);
    ASSERT_TRUE(Plots->Create(0, 0, 40, 101, Parent->GetHandle()));
    Plots->SetChannelCount(2);
    Plots->Move(0, 0, 40, 101);
    TRef<TWaveObjSup> a = MakeChannel(FourColumns(), 1.0);
    TRef<TWaveObjSup> b = MakeChannel(FourColumns(), 1.0);
    Plots->GetPane(1)->AttachChannel(a.Get());
    Plots->GetPane(2)->AttachChannel(b.Get());
    Plots->GetUpdList().FinishUpdates();
    Fake.DrawCalls.clear();
    // Pane heights 50 and 51, at scale 3.
    EXPECT_EQ(Plots->DrawStrips(draw, 5, 3), 5 + 3 * 101);
    EXPECT_EQ(Calls("columns", page).size(), 2u);
    EXPECT_EQ(Plots->DrawTimeAxis(draw, 0, 3), 45);
    draw.Detach();
    Fake.DestroyRecording(page);
}

/// Raw samples of a channel, for the expected extremes.
std::vector<std::int16_t> RawOf(TWaveObjSup& wave)
{
    IWaveImg* image = wave.GetImage();
    image->Fill(image->GetCount());
    std::vector<std::int16_t> raw(static_cast<std::size_t>(image->GetCount()));
    image->ReadRaw(raw.data(), 1, 0, image->GetCount());
    return raw;
}

/// Every computed column against the extremes of its samples and the last sample of the column
/// before (an empty column has max < min).
void ExpectColumnsMatch(const TWaveSup& plot, const std::vector<std::int16_t>& raw)
{
    const TWavePix& pix = plot.GetPixView();
    for (std::int32_t c = 0; c < plot.GetComputedColumns(); ++c) {
        SCOPED_TRACE(c);
        const std::size_t a = static_cast<std::size_t>(std::max(0, pix.SampleAt(c) - 1));
        const std::size_t b = std::min(static_cast<std::size_t>(pix.SampleAt(c + 1)), raw.size());
        if (a >= b) {
            EXPECT_LT(plot.GetColumnMax(c), plot.GetColumnMin(c));
            continue;
        }
        EXPECT_EQ(plot.GetColumnMin(c), *std::min_element(raw.begin() + a, raw.begin() + b));
        EXPECT_EQ(plot.GetColumnMax(c), *std::max_element(raw.begin() + a, raw.begin() + b));
    }
}

std::vector<float> Wobble(std::int32_t count)
{
    std::vector<float> v(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        v[static_cast<std::size_t>(i)] =
            static_cast<float>(9.0 * std::sin(i * 0.00731) * std::cos(i * 0.0000913));
    return v;
}

TEST_F(PlotPrint, LongWaveIsComputedOverBoundedStepsAndLoadedLazily)
{
    struct TCase {
        const char* Name;
        std::int32_t Count;
        std::int32_t Width;
    };
    // Columns of 2000 samples, and columns far longer than one step's budget.
    const TCase cases[] = {{"narrow_columns", 200000, 100}, {"columns_above_the_budget", 400001, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRef<TWaveObjSup> wave = MakeChannel(Wobble(c.Count), 0.0625);
        TRef<TWaveSup> plot(New<TWaveSup>());
        ASSERT_TRUE(plot->CreateOwnDCChild(0, 0, c.Width, 50, Parent->GetHandle()));
        plot->AttachChannel(wave.Get());
        // The first step has run: it pulled one block, not the file.
        EXPECT_LT(wave->GetImage()->GetFilled(), c.Count / 4);
        EXPECT_TRUE(plot->IsComputing());
        std::int32_t steps = 1;
        std::int32_t most = plot->GetLastStepWork();
        while (plot->IsComputing() && steps < 10000) {
            plot->GetUpdList().DoUpdate();
            most = std::max(most, plot->GetLastStepWork());
            ++steps;
        }
        EXPECT_FALSE(plot->IsComputing());
        EXPECT_GT(steps, c.Count / TWaveSup::kStepWork);
        EXPECT_LE(most, TWaveSup::kStepWork);
        ASSERT_EQ(plot->GetComputedColumns(), c.Width);
        ExpectColumnsMatch(*plot, RawOf(*wave));
        plot->DestroyPlatformWindow();
    }
}

TEST_F(PlotPrint, ColumnsWaitForSamplesStillOnTheirWay)
{
    test::TVectorPipe* pipe = nullptr;
    TRef<TWaveObjSup> wave = MakeChannel(Wobble(4001), 1.0, "Mic", 20.0, &pipe);
    pipe->Available = 1000;
    wave->SetView(0, 4000, 0, 4000);
    TWaveSup& plot = MakePlotStepped(wave.Get(), 40, 50);
    for (int i = 0; i < 20; ++i)
        plot.GetUpdList().DoUpdate();
    // Column 9 ends at sample 1000, which has not arrived: it waits, and the plot stays listed.
    EXPECT_EQ(plot.GetComputedColumns(), 9);
    EXPECT_TRUE(plot.IsComputing());
    // While the data end lies before the wave's end the plot follows a recording: running the
    // list out does not wait for it.
    wave->SetScrollPos(1000);
    plot.GetUpdList().FinishUpdates();
    EXPECT_TRUE(plot.IsComputing());
    pipe->Available = 4001;
    for (int i = 0; i < 20 && plot.IsComputing(); ++i)
        plot.GetUpdList().DoUpdate();
    EXPECT_FALSE(plot.IsComputing());
    EXPECT_EQ(plot.GetComputedColumns(), 40);
    ExpectColumnsMatch(plot, RawOf(*wave));
}

TEST_F(PlotPrint, WholeColumnMovesComputeOnlyTheUncoveredColumns)
{
    struct TCase {
        const char* Name;
        std::int32_t First;   // new view start; 10 samples a column, view 3000 samples
        std::int32_t Origin;  // ring origin afterwards
        std::int32_t Scanned; // columns computed for it
    };
    const TCase cases[] = {
        {"forward_3", 1030, 3, 3},
        {"back_3", 970, 297, 3},
        {"forward_a_whole_strip", 5000, 0, 300},
        {"half_a_column", 1005, 0, 300},
    };
    const std::vector<float> values = Wobble(20001);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRef<TWaveObjSup> wave = MakeChannel(values, 1.0);
        wave->SetView(1000, 4000, 1100, 1200);
        TWaveSup& plot = MakePlot(wave.Get(), 300, 50);
        ASSERT_EQ(plot.GetComputedColumns(), 300);
        ASSERT_FALSE(plot.IsComputing());
        wave->SetView(c.First, c.First + 3000, 1100, 1200);
        // The moved columns are listed to run at once: the one step has already run.
        if (c.Scanned == 3) {
            EXPECT_EQ(plot.GetComputedColumns(), 300);
            EXPECT_FALSE(plot.IsComputing());
        }
        plot.GetUpdList().FinishUpdates();
        EXPECT_EQ(plot.GetOrigin(), c.Origin);
        EXPECT_EQ(plot.GetColumnsScanned(), c.Scanned);
        EXPECT_EQ(plot.GetColumnLimit(), 0);
        EXPECT_EQ(plot.GetComputedColumns(), 300);
        ExpectColumnsMatch(plot, RawOf(*wave));
    }
}

TEST_F(PlotPrint, MarkedIntervalsSelectTheirColumns)
{
    TRef<TWaveObjSup> wave = MakeChannel(Wobble(1001), 1.0);
    wave->SetView(0, 1000, 0, 1000);
    TWaveSup& plot = MakePlot(wave.Get(), 100, 50);
    struct TCase {
        const char* Name;
        std::int32_t Rows;
        std::vector<std::pair<std::int32_t, std::int32_t>> Entries; // position, value
        std::vector<std::int32_t> Selected;                         // columns
    };
    const TCase cases[] = {
        // Intervals (start, end): from the start's column to the end's; one past the view is cut.
        {"intervals",
         2,
         {{-500, -100}, {100, 130}, {600, 620}, {990, 5000}},
         {10, 11, 12, 13, 60, 61, 62, 99}},
        // A one-row list marks only the columns of its positions.
        {"positions", 1, {{250, 0}, {255, 0}}, {25}},
        {"empty", 2, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRef<TCurList> list(New<TCurList>(c.Rows));
        for (const auto& [position, value] : c.Entries)
            list->Add(position, value);
        plot.SetCursorList(list.Get());
        std::vector<std::int32_t> selected;
        for (std::int32_t col = 0; col < 100; ++col) {
            if (plot.IsSelected(col))
                selected.push_back(col);
        }
        EXPECT_EQ(selected, c.Selected);
    }
    // Printed, each marked run is one fill across the strip, mid grey for a list of intervals.
    TRef<TCurList> list(New<TCurList>(2));
    list->Add(100, 130);
    list->Add(600, 620);
    plot.SetCursorList(list.Get());
    const TWndHandle page = Fake.CreateRecording(400, 200);
    TWndDraw draw;
    draw.AttachDC(TDC{page});
    Fake.DrawCalls.clear();
    plot.DrawStrip(draw, 7, 2);
    const auto fills = Calls("fill", page);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].A, 20);
    EXPECT_EQ(fills[0].C, 28);
    EXPECT_EQ(fills[1].A, 120);
    EXPECT_EQ(fills[1].C, 126);
    for (const auto& fill : fills) {
        EXPECT_EQ(fill.B, 7);
        EXPECT_EQ(fill.D, 7 + 2 * 50);
        EXPECT_EQ(fill.Colour, RGB(160, 160, 164));
    }
    draw.Detach();
    Fake.DestroyRecording(page);
}

TEST_F(PlotPrint, NegativeRangeTurnsTheColumnsOver)
{
    const std::vector<float> values = Wobble(1001);
    TRef<TWaveObjSup> up = MakeChannel(values, 1.0, "Mic", 20.0);
    TRef<TWaveObjSup> down = MakeChannel(values, 1.0, "Mic", -20.0);
    up->SetView(0, 1000, 0, 1000);
    down->SetView(0, 1000, 0, 1000);
    TWaveSup& a = MakePlot(up.Get(), 50, 50);
    TWaveSup& b = MakePlot(down.Get(), 50, 50);
    const std::vector<std::int16_t> rawDown = RawOf(*down);
    for (std::int32_t c = 0; c < 50; ++c) {
        SCOPED_TRACE(c);
        // The counts of a negative range are the negated ones; drawn negated again, a physical
        // value keeps its row.
        EXPECT_EQ(b.GetColumnMin(c), -*std::max_element(rawDown.begin() + std::max(0, 20 * c - 1),
                                                        rawDown.begin() + 20 * c + 20));
        EXPECT_NEAR(b.GetColumnMax(c), a.GetColumnMax(c), 1);
        EXPECT_NEAR(b.GetColumnMin(c), a.GetColumnMin(c), 1);
    }
}

TEST_F(PlotPrint, GridLinesFollowTheTickSpacing)
{
    struct TCase {
        const char* Name;
        float Tic;
        std::int32_t Major;
        std::vector<std::int32_t> Rows; // rows of full-width lines, in drawing order
    };
    // H1 = 100, zero on row 50; a tick of 2.5 is 4096 counts, 12.5 rows.
    const TCase cases[] = {
        {"no_grid", 0.0f, 0, {50}},
        {"every_2_5", 2.5f, 0, {37, 25, 12, 0, 62, 75, 87, 100, 50}},
        {"major_every_2", 2.5f, 2, {37, 25, 12, 0, 62, 75, 87, 100, 25, 0, 75, 100, 50}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRef<TWaveObjSup> wave = MakeChannel(FourColumns(), 1.0);
        wave->SetView(0, 400, 0, 400);
        wave->SetYTic(c.Tic);
        TWaveSup& plot = MakePlot(wave.Get(), 4, 101);
        plot.SetMajorEvery(c.Major);
        const TWndHandle page = Fake.CreateRecording(100, 400);
        TWndDraw draw;
        draw.AttachDC(TDC{page});
        Fake.DrawCalls.clear();
        plot.DrawStrip(draw, 0, 1);
        std::vector<std::int32_t> rows;
        for (const auto& line : Calls("line", page)) {
            if (line.A == 0 && line.C == 4 && line.B == line.D)
                rows.push_back(line.B);
        }
        EXPECT_EQ(rows, c.Rows);
        draw.Detach();
        Fake.DestroyRecording(page);
    }
}

TEST_F(PlotPrint, ContextMenuOffersThePlotEntryAndScales)
{
    TRef<TWaveObjSup> wave = MakeChannel(FourColumns(), 1.0);
    TWaveSup& plot = MakePlot(wave.Get(), 4, 101);
    std::int32_t dialogs = 0;
    plot.SetPopup("Wave plot", [&](TWaveSup& p) { dialogs += &p == &plot ? 1 : 100; });
    struct TCase {
        const char* Name;
        std::int32_t Choice;
        std::int32_t Exp;
        std::int32_t Dialogs;
    };
    const TCase cases[] = {{"scale_up", 10002, 12, 0},
                           {"scale_down", 10003, 13, 0},
                           {"plot_entry", 10001, 13, 1},
                           {"none", 0, 13, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Prompter.PopupAnswers.push_back(c.Choice);
        plot.MouseButton(2, 20, 3);
        ASSERT_FALSE(Prompter.Popups.empty());
        const std::vector<TPopupItem>& items = Prompter.Popups.back();
        ASSERT_EQ(items.size(), 4u);
        EXPECT_EQ(items[0].Id, 10001);
        EXPECT_EQ(items[0].Text, "Wave plot");
        EXPECT_EQ(items[1].Id, 0);
        EXPECT_EQ(items[2].Text, "Scale up");
        EXPECT_EQ(items[3].Text, "Scale down");
        EXPECT_EQ(wave->GetYExp(), c.Exp);
        EXPECT_EQ(dialogs, c.Dialogs);
    }
    // Without a caption the menu holds only the scales.
    plot.SetPopup("", nullptr);
    plot.MouseButton(2, 20, 3);
    ASSERT_EQ(Prompter.Popups.back().size(), 2u);
    EXPECT_EQ(Prompter.Popups.back()[0].Id, 10002);
}

} // namespace
} // namespace vk27
