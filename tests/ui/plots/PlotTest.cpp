// Wave plots offscreen: the column map, the vertical mapping, the pane stack of the main window,
// the min/max columns of a real channel, cursor columns and grabbing, and the readout line.
#include "../UiFixture.h"
#include "tests/wave/WaveTestUtil.h"
#include "timedomain/WReadout.h"
#include "ui/VK27Link.h"
#include "ui/WaveDraw.h"
#include "ui/WavePix.h"
#include "ui/WaveSup.h"
#include "ui/ZoomSup.h"
#include "wave/WaveDescriptor.h"
#include "wave/WavePipe.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace vk27 {
namespace {

/// A plot channel over values of a range of 20 (16384 counts per 10 units at 15 bits).
TRef<TWaveObjSup> MakeChannel(const std::vector<float>& values, const char* name = "Mic",
                              double periodMs = 0.1)
{
    // Count, range, period and name are all set before the descriptor is handed to the pipe, so
    // the pipe and the channel built on it start from complete settings. With a range of 20,
    // values from -10 to 10 span the strip at full scale; a value of 5 becomes 8192 counts.
    TRef<TWaveDescriptorC> d(New<TWaveDescriptorC>());
    d->SetCount(static_cast<std::int32_t>(values.size()));
    d->SetRange(20.0);
    d->SetSamplePeriod(periodMs);
    d->SetChannelName(name);
    TRef<test::TVectorPipe> pipe(New<test::TVectorPipe>(values, d.Get()));
    TRef<TWaveObjSup> wave(New<TWaveObjSup>());
    wave->SetSource(pipe.Get(), 0, true);
    return wave;
}

/// Runs the plot's column steps until it has nothing left to compute.
void ComputeAll(TWaveSup& plot)
{
    // A plot computes its columns in steps, and this drives them to the end directly. Tests can
    // then read column values without depending on how the message loop schedules the work.
    while (plot.IsComputing())
        plot.ComputeColumns();
}

std::vector<float> Sine(std::int32_t count)
{
    // The product of two slow waves stays within 8 of a possible 10, so no sample saturates. Its
    // changing envelope gives neighbouring columns different extremes, so an extreme taken from
    // the wrong column tends to show.
    std::vector<float> v(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        v[static_cast<std::size_t>(i)] =
            static_cast<float>(8.0 * std::sin(i * 0.0137) * std::cos(i * 0.0011));
    return v;
}

// ---- Column map ----

TEST(WavePix, BoundariesRoundToNearestWithHalvesDown)
{
    TWavePix pix;
    pix.SetColumnCount(4);
    pix.SetRange(0, 2);
    // Two samples over four columns put the exact boundaries at 0, 0.5, 1, 1.5 and 2. Halves round
    // down, so 0.5 becomes 0 and 1.5 becomes 1, and columns 0 and 2 hold no sample of their own.
    const std::int32_t expected[] = {0, 0, 1, 1, 2};
    for (std::int32_t i = 0; i <= 4; ++i)
        EXPECT_EQ(pix.Boundary(i), expected[i]) << i;
    // Every boundary against the closed form, also for a span that does not divide.
    pix.SetColumnCount(7);
    pix.SetRange(100, 1103);
    for (std::int32_t i = 0; i <= 7; ++i) {
        const double exact = 100.0 + i * 1003.0 / 7.0;
        // Subtracting 0.5 before ceil rounds to nearest with halves going down, where std::round
        // would send them up. Boundary 1 is exactly 243.29, and ceil(242.79) gives 243.
        EXPECT_EQ(pix.Boundary(i), static_cast<std::int32_t>(std::ceil(exact - 0.5))) << i;
    }
}

TEST(WavePix, ColumnOfOutsideAndInside)
{
    TWavePix pix;
    pix.SetColumnCount(10);
    pix.SetRange(1000, 2000);
    // The range is half open: a sample before it maps to -1, and the end sample 2000 already maps
    // to the column count, 10. Callers can thus tell on which side a sample lies.
    EXPECT_EQ(pix.ColumnOf(999), -1);
    EXPECT_EQ(pix.ColumnOf(2000), 10);
    EXPECT_EQ(pix.ColumnOf(1000), 0);
    EXPECT_EQ(pix.ColumnOf(1999), 9);
    // At 100 samples a column, column 4 holds samples 1400 to 1499.
    EXPECT_EQ(pix.ColumnOf(1450), 4);
    // A boundary index outside 0 to the column count yields 0 rather than reading past the table.
    // Index 10 itself would be valid, since it is the end of the last column.
    EXPECT_EQ(pix.SampleAt(-1), 0);
    EXPECT_EQ(pix.SampleAt(11), 0);
    // Fewer samples than columns: the middle of the run that shares a sample.
    pix.SetRange(0, 2);
    // Boundaries step by 0.2 sample, so boundaries 3 to 7 round to 1 and boundary 8 is the first
    // to round to 2. The middle of 3 to 7 is 5, which puts a cursor in the centre of its sample's
    // run.
    EXPECT_EQ(pix.ColumnOf(1), 5); // columns 3..7 hold sample 1
}

TEST(WavePix, ColumnCountLimits)
{
    TWavePix pix;
    pix.SetColumnCount(0);
    // A count of zero or less falls back to 1024 columns, while a count that is too large is cut
    // to the maximum instead.
    EXPECT_EQ(pix.ColumnCount(), 1024);
    pix.SetColumnCount(9000);
    EXPECT_EQ(pix.ColumnCount(), TWavePix::kMaxColumns);
    pix.SetColumnCount(-5);
    EXPECT_EQ(pix.ColumnCount(), 1024);
}

TEST(WavePix, ScrollByWholeColumnsShiftsAndKeepsTheBoundaries)
{
    TWavePix pix;
    pix.SetColumnCount(100);
    pix.SetRange(0, 1000); // 10 samples a column
    bool changed = false, redraw = false;
    std::int32_t shift = 0;
    // Moving the range by 30 samples at 10 a column is exactly three columns, so the map reports a
    // shift and no redraw. The shift is negative because the picture moves left when the view
    // moves forward.
    pix.UpdateRange(100000, 30, 1030, changed, redraw, shift);
    EXPECT_FALSE(redraw);
    EXPECT_EQ(shift, -3);
    for (std::int32_t i = 0; i <= 100; ++i)
        ASSERT_EQ(pix.Boundary(i), 30 + 10 * i) << i;
    pix.UpdateRange(100000, 0, 1000, changed, redraw, shift);
    EXPECT_FALSE(redraw);
    EXPECT_EQ(shift, 3);
    EXPECT_EQ(pix.Boundary(0), 0);
    // A different span is a new map.
    pix.UpdateRange(100000, 0, 500, changed, redraw, shift);
    // The span went from 1000 to 500 samples, so the columns now cover 5 samples instead of 10 and
    // no shift could reuse the old ones.
    EXPECT_TRUE(redraw);
    EXPECT_EQ(pix.Boundary(100), 500);
}

TEST(WavePix, ShiftedMapOfAnUnevenSpanMatchesItsPhase)
{
    TWavePix pix;
    pix.SetColumnCount(7);
    pix.SetRange(0, 10);
    // Boundary 2 lies at 20/7 = 2.86 and rounds to 3. After the shift by two columns this value
    // must turn up unchanged as boundary 0.
    const std::int32_t start = pix.Boundary(2);
    pix.ShiftColumns(-2);
    // The boundaries that stayed keep their values and the new ones continue the stepping.
    for (std::int32_t i = 0; i <= 7; ++i) {
        // The expected values keep the original phase by counting on from column 2. A new map over
        // 3 to 13 would differ: its boundary 6 is 11.57, rounded to 12, while the shifted map has
        // 80/7 = 11.43, rounded to 11.
        const double exact = (i + 2) * 10.0 / 7.0;
        EXPECT_EQ(pix.Boundary(i), static_cast<std::int32_t>(std::ceil(exact - 0.5))) << i;
    }
    EXPECT_EQ(pix.Boundary(0), start);
    // The first boundary was rounded from 2.86 to 3, so the stepping no longer starts exactly on a
    // sample, and the map reports itself as not aligned.
    EXPECT_FALSE(pix.IsAligned());
}

// ---- Cursor grabbing ----

class CursorGrab : public testing::Test {
protected:
    void SetUp() override
    {
        // Ten samples a column put the cursors at columns 20 and 80. The column map is a separate
        // object from the channel here, so it has to be given the same range as the view for
        // columns and cursor samples to agree.
        Wave = MakeChannel(std::vector<float>(10000, 0.0f));
        Wave->SetView(0, 1000, 200, 800);
        Pix.SetColumnCount(100);
        Pix.SetRange(0, 1000);
    }
    TRef<TWaveObjSup> Wave;
    TWavePixView Pix;
};

TEST_F(CursorGrab, ClickFarFromVisibleCursorsChangesNothing)
{
    // Column 50 is 30 columns away from either cursor. As both cursors are in view, a click there
    // must not move one.
    Pix.CursorMouseDown(*Wave, 50);
    EXPECT_FALSE(Pix.IsGrabbing());
    EXPECT_EQ(Wave->GetCursor1(), 200);
    EXPECT_EQ(Wave->GetCursor2(), 800);
}

TEST_F(CursorGrab, NearCursorGrabsAndDragsIt)
{
    // Column 18 is 2 columns from the cursor at 20 and counts as near, while column 7 is 13 away
    // and does not.
    EXPECT_TRUE(Pix.NearInitial(*Wave, 18));
    EXPECT_FALSE(Pix.NearInitial(*Wave, 7));
    Pix.CursorMouseDown(*Wave, 21); // one column right of the cursor
    ASSERT_TRUE(Pix.GrabbedInitial);
    // The offset is the cursor's column minus the clicked one, 20 - 21. It is added to the mouse
    // column while dragging, so the cursor doesn't jump to the pointer when grabbed.
    EXPECT_EQ(Pix.GrabOffset, -1);
    Pix.CursorMouseMove(*Wave, 41);
    // Mouse column 41 with the offset of -1 gives column 40, which starts at sample 400.
    EXPECT_EQ(Wave->GetCursor1(), 400);
    // The first grab has to end before the next press, so that the following moves act on the
    // final cursor.
    Pix.Release();
    // A press 5 columns right of the cursor at 80 is still near enough to grab it. The offset is
    // then -5, so moving to column 95 puts the cursor at column 90, sample 900.
    Pix.CursorMouseDown(*Wave, 85);
    ASSERT_TRUE(Pix.GrabbedFinal);
    Pix.CursorMouseMove(*Wave, 95);
    EXPECT_EQ(Wave->GetCursor2(), 900);
}

TEST_F(CursorGrab, InitialCursorOutOfViewIsBroughtToTheClick)
{
    Wave->SetView(0, 1000, 0, 800); // column 0 counts as outside
    // The same click did nothing when both cursors were in view. Here it fetches the hidden cursor
    // to column 50, sample 500, and leaves it grabbed, so that the drag can go on without a second
    // press.
    Pix.CursorMouseDown(*Wave, 50);
    EXPECT_EQ(Wave->GetCursor1(), 500);
    EXPECT_TRUE(Pix.GrabbedInitial);
}

// ---- Vertical mapping ----

TEST(StripScale, FullScaleFillsTheStripAndExponentsMagnify)
{
    // Resolution 15, exponent 13: S = 32768, the 2^14 counts either side span the strip.
    const TStripScale s = MakeStripScale(101, 13, 15, 20.0, 0.0, 0, 0.0, false, 0.0);
    EXPECT_EQ(s.S, 32768);
    EXPECT_EQ(s.TopRow, 0);
    EXPECT_EQ(s.BottomRow, 100);
    // Zero is kept multiplied by S, so dividing by S gives the row of zero counts: 50, the middle
    // of rows 0 to 100.
    EXPECT_EQ(s.Zero / s.S, 50);
    EXPECT_EQ(s.RowOf(16384), 0);
    EXPECT_EQ(s.RowOf(-16384), 100);
    // Lowering the exponent by one doubles the magnification, so half the counts, 8192, already
    // reach the top row.
    const TStripScale twice = MakeStripScale(101, 12, 15, 20.0, 0.0, 0, 0.0, false, 0.0);
    EXPECT_EQ(twice.RowOf(8192), 0);
    // A tic distance of 0 leaves the grid step at 0, and with the reference line switched off its
    // row is -1.
    EXPECT_EQ(s.GridStep, 0.0f);
    EXPECT_EQ(s.RefRow, -1);
}

TEST(StripScale, OutsideSettingsStayInRange)
{
    struct TCase {
        const char* Name;
        double Range, Offset, Tic, Ref;
    };
    const TCase cases[] = {
        {"range_0_is_1", 0.0, 0.0, 0.5, 0.2},       {"nan_range", std::nan(""), 0.0, 1.0, 0.0},
        {"huge_offset", 20.0, 1e30, 0.0, 0.0},      {"huge_tic_and_ref", 1e-30, 0.0, 1e30, 1e30},
        {"negative_range", -20.0, -3.0, 2.0, -5.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStripScale s = MakeStripScale(200, 3, 16, c.Range, c.Offset, 0, c.Tic, true, c.Ref);
        // S serves as a divisor when counts are turned into rows, so it must not drop to 0 however
        // extreme the settings are.
        EXPECT_GE(s.S, 1);
        EXPECT_TRUE(std::isfinite(s.GridStep));
        // A reference beyond the strip may give any row from 0 up or the -1 for none, but no other
        // negative value.
        EXPECT_GE(s.RefRow, -1);
        EXPECT_LE(s.TopRow, s.BottomRow);
    }
    // A range of 0 is taken as 1.
    const TStripScale zero = MakeStripScale(200, 12, 15, 0.0, 0.0, 0, 0.25, true, 0.5);
    const TStripScale one = MakeStripScale(200, 12, 15, 1.0, 0.0, 0, 0.25, true, 0.5);
    EXPECT_EQ(zero.GridStep, one.GridStep);
    EXPECT_EQ(zero.RefRow, one.RefRow);
}

// ---- Zoom ----

TEST(Zoom, TenLevelsInThenBackWithTheCursorsOnTheFormerEdges)
{
    // Each level below roughly halves the view, so 2^20 samples still leave about a thousand after
    // ten levels. The depth limit is then what stops the zoom, not a view that has become too
    // short.
    TRef<TWaveObjSup> wave = MakeChannel(std::vector<float>(1 << 20, 0.0f));
    TRef<TZoomSup> zoom(New<TZoomSup>());
    zoom->Attach(wave.Get());
    wave->SetView(0, (1 << 20) - 1, 0, (1 << 20) - 1);
    EXPECT_EQ(zoom->GetDepth(), 0);
    // Cursors on the view edges: nothing to zoom to.
    zoom->ZoomIn();
    EXPECT_EQ(zoom->GetDepth(), 0);
    for (std::int32_t level = 1; level <= 11; ++level) {
        SCOPED_TRACE(level);
        const std::int32_t first = wave->GetViewFirst();
        const std::int32_t last = wave->GetViewLast();
        // A quarter is cut off at each end. On the first level the cursors go to 262143 and
        // 786432, and these become the edges of the next view.
        wave->SetCursor1(first + (last - first) / 4);
        wave->SetCursor2(last - (last - first) / 4);
        const std::int32_t c1 = wave->GetCursor1();
        const std::int32_t c2 = wave->GetCursor2();
        zoom->ZoomIn();
        if (level <= TZoomSup::kMaxDepth) {
            EXPECT_EQ(zoom->GetDepth(), level);
            EXPECT_EQ(wave->GetViewFirst(), c1);
            EXPECT_EQ(wave->GetViewLast(), c2);
        } else {
            // Past the maximum depth ZoomIn must leave both depth and view alone. If it changed
            // the view without storing the former one, zooming out could not lead back through the
            // same views.
            EXPECT_EQ(zoom->GetDepth(), TZoomSup::kMaxDepth);
            EXPECT_EQ(wave->GetViewFirst(), first);
        }
    }
    const std::int32_t first = wave->GetViewFirst();
    const std::int32_t last = wave->GetViewLast();
    zoom->ZoomOut();
    EXPECT_EQ(zoom->GetDepth(), TZoomSup::kMaxDepth - 1);
    // Zooming out marks the view just left with the cursors, so the user sees where it was and can
    // zoom in to it again.
    EXPECT_EQ(wave->GetCursor1(), first);
    EXPECT_EQ(wave->GetCursor2(), last);
    EXPECT_LT(wave->GetViewFirst(), first);
    while (zoom->GetDepth() > 0)
        zoom->ZoomOut();
    // Unwinding the whole stack must restore the exact first view, which shows that the edges are
    // stored and not recomputed from halved spans.
    EXPECT_EQ(wave->GetViewFirst(), 0);
    EXPECT_EQ(wave->GetViewLast(), (1 << 20) - 1);
}

TEST(Zoom, OutWithNothingPushedPutsTheCursorsOnTheViewEdges)
{
    TRef<TWaveObjSup> wave = MakeChannel(std::vector<float>(1000, 0.0f));
    TRef<TZoomSup> zoom(New<TZoomSup>());
    zoom->Attach(wave.Get());
    wave->SetView(0, 999, 300, 600);
    zoom->ZoomOut();
    // With an empty stack the view stays as it is and the cursors alone move, from 300 and 600 to
    // 0 and 999.
    EXPECT_EQ(wave->GetCursor1(), 0);
    EXPECT_EQ(wave->GetCursor2(), 999);
    EXPECT_EQ(wave->GetViewFirst(), 0);
    EXPECT_EQ(wave->GetViewLast(), 999);
}

TEST(StripTexts, WhatDoesNotFitIsLeftOut)
{
    // The first five numbers are the input to PlaceStripTexts, and the two flags and LabelX are
    // the expected result. A readout width of 0 stands for a text that has not been computed yet.
    struct TCase {
        const char* Name;
        std::int32_t Width, Height, TextHeight, ReadoutWidth, LabelWidth;
        bool Readout, Label;
        std::int32_t LabelX;
    };
    // The label ends 4 pixels before the right edge, so its x is the width less 64 for a label of
    // 60: 400 gives 336. The height must exceed the text height, as 16 fails and 17 passes. Beside
    // a readout of 150 a label at 156 is too close, while one at 158 fits.
    const TCase cases[] = {
        {"both_fit", 400, 60, 16, 150, 60, true, true, 336},
        {"no_readout_yet", 400, 60, 16, 0, 60, false, true, 336},
        // A strip lower than a line of text (32 channels in a small window) shows neither.
        {"strip_too_low", 400, 16, 16, 150, 60, false, false, 336},
        {"just_high_enough", 400, 17, 16, 150, 60, true, true, 336},
        // The label would run into the readout: only the readout is drawn.
        {"label_meets_readout", 220, 60, 16, 150, 60, true, false, 156},
        {"label_clears_readout", 222, 60, 16, 150, 60, true, true, 158},
        {"label_wider_than_strip", 40, 60, 16, 0, 60, false, false, -24},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        const TStripTexts texts =
            PlaceStripTexts(row.Width, row.Height, row.TextHeight, row.ReadoutWidth, row.LabelWidth);
        EXPECT_EQ(texts.Readout, row.Readout);
        EXPECT_EQ(texts.Label, row.Label);
        // The position has no meaning for a label that isn't drawn, so LabelX in those rows of the
        // table is not compared.
        if (row.Label) {
            EXPECT_EQ(texts.LabelX, row.LabelX);
        }
    }
}

// ---- Plots in windows ----

class PlotWindow : public UiTest {
protected:
    void SetUp() override
    {
        Parent = New<TLogWnd>(Log);
        ASSERT_TRUE(Parent->Create("plots", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 500, {}));
    }
    void TearDown() override
    {
        // The panes are children of Parent, so they are closed before it is destroyed. Plots stays
        // null in tests that don't create a pane stack, and one test has already closed it by this
        // point.
        if (Plots)
            Plots->Close();
        Parent->DestroyPlatformWindow();
    }
    /// A plot of channel in a child of w x h.
    TRef<TWaveSup> MakePlot(TWaveObjSup* channel, std::int32_t w, std::int32_t h)
    {
        TRef<TWaveSup> plot(New<TWaveSup>());
        // This is EXPECT and not ASSERT because the fatal form returns without a value, which a
        // function returning a plot cannot do.
        EXPECT_TRUE(plot->CreateOwnDCChild(0, 0, w, h, Parent->GetHandle()));
        plot->AttachChannel(channel);
        // The columns are complete when the plot is returned, but painting still waits for the
        // message loop. Tests that read pixels therefore wait with RunUntil first.
        ComputeAll(*plot);
        return plot;
    }

    // Declared before Parent, which is constructed from it, so the log is destroyed after the
    // window reference.
    TLog Log;
    TRef<TLogWnd> Parent;
    TRef<TMultiChLink> Plots;
};

TEST_F(PlotWindow, ColumnsHoldTheMinMaxOfTheirSamples)
{
    const std::vector<float> values = Sine(20000);
    TRef<TWaveObjSup> wave = MakeChannel(values);
    // The view starts inside the data, so column 0 has a sample before it to reach back to. Its
    // 7777 samples over 300 columns give 25.92 a column, so the column widths vary between 25 and
    // 26.
    wave->SetView(1234, 1234 + 7777, 1500, 8000);
    TRef<TWaveSup> plot = MakePlot(wave.Get(), 300, 120);
    ASSERT_EQ(plot->GetWidth(), 300);
    ASSERT_EQ(plot->GetComputedColumns(), 300);
    IWaveImg* image = wave->GetImage();
    std::vector<std::int16_t> raw(values.size());
    // The reference is taken from the raw counts, because the plot's column minima and maxima are
    // in counts and not in channel units.
    image->ReadRaw(raw.data(), 1, 0, static_cast<std::int32_t>(raw.size()));
    const TWavePix& pix = plot->GetPixView();
    for (std::int32_t c = 0; c < 300; ++c) {
        // A column reaches back to the last sample of the column before.
        const auto first = raw.begin() + pix.SampleAt(c) - 1;
        const auto last = raw.begin() + pix.SampleAt(c + 1);
        // Reaching back by one sample keeps the range from being empty, even for a column without
        // a sample of its own.
        ASSERT_LT(first, last);
        EXPECT_EQ(plot->GetColumnMin(c), *std::min_element(first, last)) << c;
        EXPECT_EQ(plot->GetColumnMax(c), *std::max_element(first, last)) << c;
    }
    // The channel answers its column operations from the plot.
    EXPECT_EQ(wave->GetPixelCount(), 300);
    EXPECT_EQ(wave->SampleToPixel(1500), pix.ColumnOf(1500));
    EXPECT_EQ(plot->GetInitialColumn(), pix.ColumnOf(1500));
    EXPECT_EQ(plot->GetFinalColumn(), pix.ColumnOf(8000));
}

TEST_F(PlotWindow, ZoomedInTraceIsOneConnectedLine)
{
    // A steep sine at 2 samples a column (whose own extremes leave gaps between columns) and at
    // 10 columns a sample (where most columns hold no sample of their own).
    struct TCase {
        const char* Name;
        std::int32_t Samples;
        double Period; // in samples
    };
    // Over 400 columns, 800 samples with a period of 16 make a full swing every 8 columns, and 40
    // samples with a period of 10 make one every 100 columns.
    const TCase cases[] = {{"two_samples_a_column", 800, 16.0}, {"ten_columns_a_sample", 40, 10.0}};
    constexpr std::int32_t kW = 400, kH = 200;
    const TColour trace = RGB(0, 128, 0);
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        std::vector<float> values(static_cast<std::size_t>(row.Samples));
        for (std::int32_t i = 0; i < row.Samples; ++i)
            values[static_cast<std::size_t>(i)] =
                static_cast<float>(2.0 * std::sin(2.0 * M_PI * i / row.Period));
        TRef<TWaveObjSup> wave = MakeChannel(values);
        wave->SetView(0, row.Samples, 0, row.Samples);
        TRef<TWaveSup> plot = MakePlot(wave.Get(), kW, kH);
        // White is the unpainted window, so a centre pixel of another colour means that the strip
        // has been painted.
        ASSERT_TRUE(RunUntil(
            [&] { return Adapter().GetPixel(plot->GetHandle(), kW / 2, kH / 2) != RGB(255, 255, 255); }));
        // The trace's rows in each column, below the text band.
        std::vector<std::int32_t> top(kW, kH), bottom(kW, -1);
        for (std::int32_t x = 0; x < kW; ++x)
            for (std::int32_t y = 20; y < kH; ++y)
                if (Adapter().GetPixel(plot->GetHandle(), x, y) == trace) {
                    // Rows are visited from top to bottom, so the last match is the bottom one. A
                    // column without trace keeps its start values, and a bottom of -1 marks it as
                    // empty.
                    top[static_cast<std::size_t>(x)] = std::min(top[static_cast<std::size_t>(x)], y);
                    bottom[static_cast<std::size_t>(x)] = y;
                }
        // Columns at the two ends may lack trace pixels, so the check runs from the first to the
        // last column that has some. The limits below allow fewer than ten lost on either side.
        std::int32_t first = 0;
        while (first < kW && bottom[static_cast<std::size_t>(first)] < 0)
            ++first;
        std::int32_t last = kW - 1;
        while (last > first && bottom[static_cast<std::size_t>(last)] < 0)
            --last;
        EXPECT_LT(first, 10);
        EXPECT_GT(last, kW - 10);
        for (std::int32_t x = first; x < last; ++x) {
            const auto a = static_cast<std::size_t>(x);
            ASSERT_GE(bottom[a + 1], 0) << "no trace in column " << x + 1;
            // Neighbouring columns share a row or touch.
            ASSERT_LE(top[a], bottom[a + 1] + 1) << x;
            // Together the two conditions say that no empty row lies between neighbours. Rows 40
            // to 60 beside 61 to 70 pass, but beside 62 to 70 they fail, since 62 is greater than
            // 60 + 1.
            ASSERT_LE(top[a + 1], bottom[a] + 1) << x;
        }
        // The next case creates its plot at the same place in the parent, so this one has to go
        // first.
        plot->DestroyPlatformWindow();
    }
}

TEST_F(PlotWindow, StripsTooLowForTextShowTheTraceAlone)
{
    const TColour black = RGB(0, 0, 0);
    const auto blackPixels = [&](TWaveSup& plot, std::int32_t w, std::int32_t h) {
        std::int32_t n = 0;
        // Twelve columns are left out at each side because the cursors sit on the strip's edges
        // and are black, as are their flags. What remains black in between can be put down to
        // text.
        for (std::int32_t x = 12; x < w - 12; ++x)
            for (std::int32_t y = 0; y < h; ++y)
                n += Adapter().GetPixel(plot.GetHandle(), x, y) == black;
        return n;
    };
    for (const std::int32_t height : {60, 10}) {
        SCOPED_TRACE(height);
        TRef<TWaveObjSup> wave = MakeChannel(std::vector<float>(2000, 0.5f));
        wave->SetView(0, 2000, 0, 2000);
        TRef<TWaveSup> plot = MakePlot(wave.Get(), 400, height);
        plot->SetReadoutKind("endpoints", 1);
        ASSERT_TRUE(RunUntil([&] { return !plot->GetReadoutText().empty(); }));
        // The text exists before it is painted, so the loop runs a little longer. Without this,
        // the low strip could pass merely because its repaint had not happened yet.
        QTest::qWait(20);
        // The readout and the label are black text; the cursors lie on the strip's edges.
        if (height == 60)
            EXPECT_GT(blackPixels(*plot, 400, height), 0);
        else
            EXPECT_EQ(blackPixels(*plot, 400, height), 0);
        plot->DestroyPlatformWindow();
    }
}

TEST_F(PlotWindow, ZeroSamplePeriodMapsSampleToSample)
{
    // A header without a period: the channel and its image both claim 0 ms, taken as equal.
    const std::vector<float> values = Sine(5000);
    TRef<TWaveObjSup> wave = MakeChannel(values, "Mic", 0.0);
    wave->SetView(0, 5000, 0, 5000);
    TRef<TWaveSup> plot = MakePlot(wave.Get(), 100, 50);
    ASSERT_EQ(plot->GetComputedColumns(), 100);
    std::vector<std::int16_t> raw(values.size());
    wave->GetImage()->ReadRaw(raw.data(), 1, 0, static_cast<std::int32_t>(raw.size()));
    const TWavePix& pix = plot->GetPixView();
    for (std::int32_t c = 0; c < 100; ++c) {
        // This view starts at sample 0, so column 0 has no earlier sample to reach back to and the
        // start is held at 0.
        const auto first = raw.begin() + std::max(0, pix.SampleAt(c) - 1);
        const auto last = raw.begin() + pix.SampleAt(c + 1);
        ASSERT_EQ(plot->GetColumnMax(c), *std::max_element(first, last)) << c;
    }
}

TEST_F(PlotWindow, ScrollingByColumnsScansOnlyTheUncovered)
{
    TRef<TWaveObjSup> wave = MakeChannel(Sine(20000));
    wave->SetView(0, 3000, 100, 200);
    TRef<TWaveSup> plot = MakePlot(wave.Get(), 300, 80); // 10 samples a column
    std::vector<std::int32_t> before(300);
    for (std::int32_t c = 0; c < 300; ++c)
        before[static_cast<std::size_t>(c)] = plot->GetColumnMax(c);
    wave->SetView(30, 3030, 100, 200);
    ComputeAll(*plot);
    // The view moved 30 samples, three columns, so 297 columns are reused and the last three are
    // scanned. A higher count would mean that the scroll had recomputed columns it already had.
    EXPECT_EQ(plot->GetColumnsScanned(), 3);
    for (std::int32_t c = 0; c < 297; ++c)
        ASSERT_EQ(plot->GetColumnMax(c), before[static_cast<std::size_t>(c + 3)]) << c;
    EXPECT_EQ(plot->GetComputedColumns(), 300);
}

TEST_F(PlotWindow, MovedStripLooksLikeAFreshOne)
{
    // The ring origin, the window scroll and the columns drawn for the uncovered part together
    // must give the picture of a plot made for the new view.
    struct TCase {
        const char* Name;
        std::int32_t First; // from 300; 10 samples a column
    };
    // The moves are 3 columns forward, 3 back, 120 forward and 1 back, at 10 samples a column from
    // sample 300. They cover both directions and both small and large uncovered parts.
    const TCase cases[] = {{"forward_3", 330}, {"back_3", 270}, {"forward_120", 1500}, {"back_half", 290}};
    const std::vector<float> values = Sine(20000);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRef<TWaveObjSup> moved = MakeChannel(values);
        // Each plot gets its own channel, since the view belongs to the channel and the two plots
        // must reach the same view by different ways.
        TRef<TWaveObjSup> fresh = MakeChannel(values);
        moved->SetView(300, 3300, 900, 1200);
        TRef<TWaveSup> a = MakePlot(moved.Get(), 300, 80);
        moved->SetView(c.First, c.First + 3000, 900, 1200);
        ComputeAll(*a);
        fresh->SetView(c.First, c.First + 3000, 900, 1200);
        TRef<TWaveSup> b(New<TWaveSup>());
        // Placed at y 100, below the first strip of 80 rows, so neither window covers the pixels
        // that are read from the other.
        ASSERT_TRUE(b->CreateOwnDCChild(0, 100, 300, 80, Parent->GetHandle()));
        b->AttachChannel(fresh.Get());
        ComputeAll(*b);
        const TColour unpainted = RGB(255, 255, 255);
        // The bottom right pixel of both strips serves as the sign that they were painted. The
        // short wait afterwards lets repaints that are still due finish before the comparison.
        ASSERT_TRUE(RunUntil([&] {
            return Adapter().GetPixel(a->GetHandle(), 299, 79) != unpainted &&
                   Adapter().GetPixel(b->GetHandle(), 299, 79) != unpainted;
        }));
        QTest::qWait(20);
        std::int32_t differing = 0;
        for (std::int32_t x = 0; x < 300; ++x) {
            for (std::int32_t y = 0; y < 80; ++y) {
                if (Adapter().GetPixel(a->GetHandle(), x, y) != Adapter().GetPixel(b->GetHandle(), x, y)) {
                    ADD_FAILURE() << "first difference at " << x << "," << y;
                    ++differing;
                    // One report is enough for a case, so this leaves the column and the check
                    // after it ends the scan. A shifted picture would otherwise give thousands of
                    // failures.
                    break;
                }
            }
            if (differing > 0)
                break;
        }
        a->DestroyPlatformWindow();
        b->DestroyPlatformWindow();
    }
}

TEST_F(PlotWindow, CursorsAndFlagsAreDrawnAtTheirColumns)
{
    TRef<TWaveObjSup> wave = MakeChannel(std::vector<float>(4000, 0.0f));
    wave->SetView(0, 4000, 1000, 3000);
    TRef<TWaveSup> plot = MakePlot(wave.Get(), 200, 60);
    // At 20 samples a column, samples 1000 and 3000 fall on columns 50 and 150.
    EXPECT_EQ(plot->GetInitialColumn(), 50);
    EXPECT_EQ(plot->GetFinalColumn(), 150);
    const TWndHandle h = plot->GetHandle();
    const TColour black = RGB(0, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return Adapter().GetPixel(h, 50, 30) == black; }));
    EXPECT_EQ(Adapter().GetPixel(h, 50, 30), black);
    EXPECT_EQ(Adapter().GetPixel(h, 150, 30), black);
    EXPECT_NE(Adapter().GetPixel(h, 100, 30), black);
    // The initial cursor's flag points left, the final one's right.
    EXPECT_EQ(Adapter().GetPixel(h, 45, 0), black);
    EXPECT_EQ(Adapter().GetPixel(h, 155, 0), black);
    EXPECT_NE(Adapter().GetPixel(h, 55, 0), black);
    EXPECT_NE(Adapter().GetPixel(h, 145, 0), black);
}

TEST_F(PlotWindow, ReadoutLineShowsTheEndpointsText)
{
    TRef<TWaveObjSup> wave = MakeChannel(Sine(4000));
    wave->SetView(0, 4000, 1000, 3000);
    TRef<TWaveSup> plot = MakePlot(wave.Get(), 200, 60);
    plot->SetReadoutKind("endpoints", 1);
    // Setting the kind merely schedules the readout: it is pending and its text is still empty
    // until the message loop has run.
    EXPECT_TRUE(plot->IsReadoutPending());
    EXPECT_TRUE(plot->GetReadoutText().empty());
    ASSERT_TRUE(RunUntil([&] { return !plot->IsReadoutPending(); }));
    // The reference text comes from a second readout of the same kind, run to its end at once over
    // the same channel and cursors.
    TRef<IWaveReadout> direct(NewReadoutByName("endpoints", TReadoutHost::MainPlot, 1));
    direct->Start(wave.Get());
    char text[256] = {};
    // GetText returns false while the readout is still working, so calling it repeatedly is what
    // carries it to the end.
    while (!direct->GetText(wave.Get(), text, sizeof text)) {
    }
    std::string expected = text;
    // The plot shows its readout on a single line, so tabs and line breaks in the raw text appear
    // there as spaces.
    std::replace(expected.begin(), expected.end(), '\t', ' ');
    std::replace(expected.begin(), expected.end(), '\n', ' ');
    std::replace(expected.begin(), expected.end(), '\r', ' ');
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(plot->GetReadoutText(), expected);
    // Moving a cursor clears nothing until the new text is due, then shows it.
    wave->SetCursor2(2000);
    EXPECT_TRUE(plot->IsReadoutPending());
    ASSERT_TRUE(RunUntil([&] { return !plot->IsReadoutPending(); }));
    EXPECT_NE(plot->GetReadoutText(), expected);
}

TEST_F(PlotWindow, SmallClientAreaGivesNoColumns)
{
    TRef<TWaveObjSup> wave = MakeChannel(Sine(1000));
    TRef<TWaveSup> plot = MakePlot(wave.Get(), 100, 50);
    plot->Place(0, 0, 100, 0);
    ASSERT_TRUE(RunUntil([&] { return plot->GetHeight() == 0; }));
    // A height of 0 makes the width 0 as well, although the window is still 100 wide. Code that
    // loops over columns then has nothing to visit.
    EXPECT_EQ(plot->GetWidth(), 0);
    EXPECT_EQ(plot->GetComputedColumns(), 0);
    // Nothing is checked after this call; it has to return normally with no columns present.
    plot->GetWindow()->UpdateNow();
}

TEST_F(PlotWindow, PanesStackInTheParent)
{
    Plots = New<TMultiChLink>();
    ASSERT_TRUE(Plots->Create(0, 0, 300, 401, Parent->GetHandle()));
    EXPECT_EQ(Plots->GetCreatedCount(), 1);
    EXPECT_TRUE(Plots->IsOpen());
    Plots->SetChannelCount(4);
    // A height of 401 does not divide by four, so each pane gets 100 rows and the last one takes
    // the odd row. No gap is left at the bottom of the parent area.
    Plots->Move(0, 0, 300, 401);
    const std::int32_t heights[] = {100, 100, 100, 101};
    // Panes are numbered from 1, hence the i - 1 for the array of heights.
    for (std::int32_t i = 1; i <= 4; ++i) {
        ASSERT_NE(Plots->GetPane(i), nullptr);
        const TRect r = Plots->GetPane(i)->GetClientRect();
        EXPECT_EQ(r.Bottom - r.Top, heights[i - 1]) << i;
        EXPECT_EQ(r.Right - r.Left, 300) << i;
    }
    EXPECT_EQ(Plots->GetPane(4)->GetPixView().ColumnCount(), 300);
}

TEST_F(PlotWindow, PaneCountsAndIndexesAreChecked)
{
    Plots = New<TMultiChLink>();
    // Move before any pane exists does nothing.
    Plots->Move(0, 0, 100, 100);
    EXPECT_EQ(Plots->GetCreatedCount(), 0);
    ASSERT_TRUE(Plots->Create(0, 0, 300, 300, Parent->GetHandle()));
    // Counts of 33 and -1 are refused and the former count stays, rather than being cut to the
    // nearest allowed one.
    Plots->SetChannelCount(33);
    EXPECT_EQ(Plots->GetChannelCount(), 1);
    Plots->SetChannelCount(-1);
    EXPECT_EQ(Plots->GetChannelCount(), 1);
    Plots->SetChannelCount(3);
    Plots->SetChannelCount(1);
    // Lowering the count keeps the panes that exist, so pane 3 can still be reached. They go when
    // RemoveSurplus is called.
    EXPECT_EQ(Plots->GetCreatedCount(), 3);
    EXPECT_EQ(Plots->GetChannelCount(), 1);
    ASSERT_NE(Plots->GetPane(3), nullptr);
    Plots->RemoveSurplus();
    EXPECT_EQ(Plots->GetCreatedCount(), 1);
    // Index 2 was valid until the surplus panes were removed. The smallest integer is included
    // because a check that subtracts 1 before comparing would overflow on it.
    for (std::int32_t i : {0, 2, 33, -1, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(Plots->GetPane(i), nullptr) << i;
        EXPECT_EQ(Plots->GetWaveObject(i), nullptr) << i;
    }
    Plots->Close();
    EXPECT_FALSE(Plots->IsOpen());
}

TEST_F(PlotWindow, FzeroColumnsMixingMissingValuesStayEmpty)
{
    // -32768 counts mark missing values: at range 20 and 15 bits a value of -20 saturates there.
    std::vector<float> values(400, 2.0f);
    // At 10 samples a column, these five samples fill the first half of column 10 and the rest of
    // it holds ordinary values. Column 11 reaches back to sample 109, which is ordinary too, so
    // column 10 alone is mixed.
    for (std::int32_t i = 100; i < 105; ++i)
        values[static_cast<std::size_t>(i)] = -20.0f;
    TRef<TWaveObjSup> wave = MakeChannel(values, "F0");
    wave->SetView(0, 400, 0, 400);
    TRef<TWaveSup> plot = MakePlot(wave.Get(), 40, 60);
    // The column data keeps both facts: the minimum is the missing mark and the maximum a real
    // value. Drawing must notice the mark, or it would run a line from the value down to the
    // bottom of the strip.
    EXPECT_EQ(plot->GetColumnMin(10), -32768);
    EXPECT_GT(plot->GetColumnMax(10), 0);
    const TColour trace = RGB(0, 128, 0);
    ASSERT_TRUE(RunUntil([&] { return Adapter().GetPixel(plot->GetHandle(), 0, 0) != RGB(255, 255, 255); }));
    bool anyTrace10 = false, anyTrace20 = false;
    for (std::int32_t y = 0; y < 60; ++y) {
        anyTrace10 = anyTrace10 || Adapter().GetPixel(plot->GetHandle(), 10, y) == trace;
        anyTrace20 = anyTrace20 || Adapter().GetPixel(plot->GetHandle(), 20, y) == trace;
    }
    // Column 20 is the counterpart with no missing samples. It shows that the trace was painted at
    // all, so the empty column 10 is not just an unpainted strip.
    EXPECT_FALSE(anyTrace10);
    EXPECT_TRUE(anyTrace20);
}

} // namespace
} // namespace vk27
