// The 2-D plots on the fake adapter: what they draw on a device, the cursor and its nearest
// point, and the copy on the clipboard.
#include "plots/ui/PlotSup.h"

#include "tests/support/FakeWindowAdapter.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/framework/GenDef.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace vk27 {
namespace {

class TTestPlot : public TPlot2DSup {
protected:
    ~TTestPlot() = default;
};

/// Draws a box and a diagonal.
class TTestOverlay : public TPlot2DOverlay {
public:
    int Contents = 0;

protected:
    ~TTestOverlay() = default;
    void DrawContent(bool) override
    {
        ++Contents;
        SetPen(1, RGB(0, 0, 255));
        Box(2.0, 4.0, 0.0, 5.0);
        Line(-4.0, 1.0, 4.0, 9.0);
    }
};

class PlotSup : public testing::Test {
protected:
    PlotSup()
    {
        InstallPlatform(&Fake, &Prompter, nullptr);
        Plot = New<TTestPlot>();
        EXPECT_TRUE(
            Plot->CreateSupportWindow("plot", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 201, 101, {}, {}));
        Plot->SetRanges(0.0f, 10.0f, 5.0f, -5.0f);
    }
    ~PlotSup() override
    {
        Plot->DestroyPlatformWindow();
        Plot = TRef<TTestPlot>();
        InstallPlatform(nullptr, nullptr, nullptr);
    }

    /// The lines DrawOn draws into a recording of w x h, in colour.
    std::vector<TFakeWindowAdapter::TDrawCall> LinesOn(std::int32_t w, std::int32_t h, TColour colour)
    {
        const TWndHandle recording = Fake.CreateRecording(w, h);
        Fake.DrawCalls.clear();
        TWndDraw draw;
        draw.AttachDC(TDC{recording});
        Plot->DrawOn(draw, 0, 0, w, h);
        draw.Detach();
        Fake.DestroyRecording(recording);
        std::vector<TFakeWindowAdapter::TDrawCall> lines;
        for (const auto& call : Fake.DrawCalls)
            if (call.What == "line" && call.Colour == colour)
                lines.push_back(call);
        return lines;
    }

    TFakeWindowAdapter Fake;
    TScriptedPrompter Prompter;
    TRef<TTestPlot> Plot;
};

TEST_F(PlotSup, GridCurvesAndCursorOnADevice)
{
    const TRect client = Plot->GetClientRect();
    ASSERT_EQ(Plot->GetMap().GetRight(), client.Right); // fitted to the window
    Plot->SetGridX(2.0f);
    Plot->SetGridY(0.0f); // none that way
    const float xs[] = {1.0f, 5.0f, 9.0f};
    const double ys[] = {0.0, 4.0, -4.0};
    Plot->SetCurve(3, xs, ys, 3, kCurveFloat32, kCurveFloat64);
    Plot->SetCurveColour(3, RGB(255, 0, 0));
    Plot->SetCursor(3, 1);

    // 1001 x 101: 100 pixels per x unit, -10 per y unit.
    const auto grid = LinesOn(1001, 101, TPlot2DSup::kGridColour);
    std::vector<std::int32_t> columns;
    for (const auto& line : grid) {
        EXPECT_EQ(line.A, line.C); // vertical, full height
        EXPECT_EQ(line.B, 0);
        EXPECT_EQ(line.D, 101);
        columns.push_back(line.A);
    }
    EXPECT_EQ(columns, (std::vector<std::int32_t>{0, 200, 400, 600, 800, 1000}));
    const auto red = LinesOn(1001, 101, RGB(255, 0, 0));
    ASSERT_EQ(red.size(), 3u); // two segments, then the cursor from the top to its point
    EXPECT_EQ(red[0].A, 100);
    EXPECT_EQ(red[0].B, 50);
    EXPECT_EQ(red[1].C, 900);
    EXPECT_EQ(red[1].D, 90);
    EXPECT_EQ(red[2].A, 500);
    EXPECT_EQ(red[2].B, 0);
    EXPECT_EQ(red[2].D, 10);

    // An empty range draws nothing but the background.
    Plot->SetXRight(0.0f);
    EXPECT_TRUE(LinesOn(1001, 101, TPlot2DSup::kGridColour).empty());
    EXPECT_TRUE(LinesOn(1001, 101, RGB(255, 0, 0)).empty());
}

TEST_F(PlotSup, CursorGoesToTheNearestPointOfItsCurve)
{
    EXPECT_EQ(Plot->NearestPoint(50), -1); // no curve yet
    const float xs[] = {1.0f, 2.0f, 4.0f, 8.0f};
    const float ys[] = {0.0f, 1.0f, 2.0f, 3.0f};
    Plot->SetCurve(7, xs, ys, 4, kCurveFloat32, kCurveFloat32);
    Plot->SetCursor(7, 0);
    // 200 pixels over 10 units: column 60 is x 3, halfway between 2 and 4 (the first wins).
    EXPECT_EQ(Plot->NearestPoint(60), 1);
    EXPECT_EQ(Plot->NearestPoint(61), 2);
    EXPECT_EQ(Plot->NearestPoint(1000), 3);
    Plot->MouseButton(150, 10, 1);
    EXPECT_EQ(Plot->CursorIndex(), 3);
    Plot->SetCursor(7, 4); // outside: cleared, the slot kept
    EXPECT_EQ(Plot->CursorIndex(), -1);
    EXPECT_EQ(Plot->CursorSlot(), 7);

    // Slots outside 1 .. 256 are ignored everywhere.
    for (const std::int32_t slot : {0, 257, -1}) {
        Plot->SetCurve(slot, xs, ys, 4, kCurveFloat32, kCurveFloat32);
        EXPECT_EQ(Plot->CurvePointCount(slot), 0);
        Plot->SetCursor(slot, 0);
        EXPECT_EQ(Plot->CursorSlot(), 7);
    }
    Plot->CopyCurve(7, 256);
    EXPECT_EQ(Plot->CurvePointCount(256), 4);
    EXPECT_EQ(Plot->CurveY(256, 3), 3.0f);
    EXPECT_EQ(Plot->CurveY(256, 4), 0.0f);
    // Another kind stores zeros.
    Plot->SetCurve(5, xs, ys, 4, 3, kCurveFloat32);
    EXPECT_EQ(Plot->CurveX(5, 3), 0.0f);
    EXPECT_EQ(Plot->CurveY(5, 3), 3.0f);
}

TEST_F(PlotSup, CopyPutsTheWindowSizedImageOnTheClipboard)
{
    Plot->CopyImage();
    const TRect client = Plot->GetClientRect();
    EXPECT_EQ(Fake.ClipboardImage, (TSize{client.Right - client.Left, client.Bottom - client.Top}));
}

TEST_F(PlotSup, OverlayDrawsItsContentInWorldCoordinates)
{
    TRef<TTestOverlay> overlay = New<TTestOverlay>();
    ASSERT_TRUE(
        overlay->CreateSupportWindow("overlay", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 201, 101, {}, {}));
    overlay->SetRanges(0.0f, 10.0f, 5.0f, -5.0f);
    overlay->Repaint();
    EXPECT_GE(overlay->Contents, 1);
    const TRect box = overlay->GetDrawnBox();
    // The diagonal from (1, -4) to (9, 4) reaches furthest; 20 pixels per x unit, -10 per y.
    const TRect client = overlay->GetClientRect();
    const double sx = (client.Right - client.Left - 1) / 10.0;
    EXPECT_EQ(box.Left, static_cast<std::int32_t>(std::nearbyint(1.0 * sx)));
    EXPECT_EQ(box.Right, static_cast<std::int32_t>(std::nearbyint(9.0 * sx)));

    const TWndHandle recording = Fake.CreateRecording(1001, 101);
    TWndDraw draw;
    draw.AttachDC(TDC{recording});
    Fake.DrawCalls.clear();
    overlay->DrawOn(draw, 0, 0, 1001, 101);
    draw.Detach();
    Fake.DestroyRecording(recording);
    std::int32_t lines = 0;
    for (const auto& call : Fake.DrawCalls)
        lines += call.What == "line" ? 1 : 0;
    EXPECT_EQ(lines, 5); // four sides and the diagonal
    EXPECT_EQ(overlay->GetDrawnBox(), (TRect{100, 10, 900, 90}));
    overlay->DestroyPlatformWindow();
}

} // namespace
} // namespace vk27
