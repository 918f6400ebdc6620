// What a user does first, on the real toolkit: open the four-channel demo, place both cursors
// with the mouse, zoom in with the keyboard and scroll with the scroll bar's arrow. Each stage is
// checked and, when $VK27_SCREENSHOT_DIR is set, grabbed as start.png, cursors.png, zoomed.png and
// scrolled.png (run under xvfb-run with QT_QPA_PLATFORM=xcb to see the real window).
#include "platform/qt/QtAdapter.h"
#include "shell/MWndVK27.h"
#include "tests/ScratchFolder.h"
#include "tests/shell/QtMainWndSuite.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/wavefile/WaveBytes.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/MsgLoop.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

constexpr std::int32_t kPanes = 4;

class ScreenWalk : public TQtMainWndSuite {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(OpenMainWindow(VK27_EXAMPLES));
        // Keys go to the active window (no window manager activates it under Xvfb).
        Toolkit->SetActiveWindow(Window->GetHandle());
        ASSERT_TRUE(RunUntil([&] { return Toolkit->GetActiveWindow() == Window->GetHandle(); }));
    }

    bool AllColumnsComputed()
    {
        TMultiChLink& plots = Window->GetPlots();
        for (std::int32_t i = 1; i <= plots.GetCreatedCount(); ++i) {
            const TWaveSup* pane = plots.GetPane(i);
            if (pane->GetWidth() <= 0 || pane->GetComputedColumns() < pane->GetWidth())
                return false;
        }
        return true;
    }
    bool ReadoutsShown()
    {
        TMultiChLink& plots = Window->GetPlots();
        for (std::int32_t i = 1; i <= plots.GetCreatedCount(); ++i) {
            if (plots.GetPane(i)->GetReadoutText().find("Initl") == std::string::npos)
                return false;
        }
        return true;
    }
    QWidget* Pane(std::int32_t i) { return Toolkit->Widget(Window->GetPlots().GetPane(i)->GetHandle()); }
    QWidget* TopLevel() { return Toolkit->TopLevelWidget(Window->GetHandle()); }
    void Grab(const char* name)
    {
        const QByteArray dir = qgetenv("VK27_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            EXPECT_TRUE(TopLevel()->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name)));
        }
    }
};

TEST_F(ScreenWalk, OpenPlaceCursorsZoomAndScroll)
{
    ASSERT_TRUE(Window->OpenFile(std::string(VK27_EXAMPLES) + "/four_channels.wav", false, false));
    EXPECT_EQ(Window->CurrentCaption(), "four_channels: VK27"); // no preset list opened
    TMultiChLink& plots = Window->GetPlots();
    ASSERT_EQ(plots.GetCreatedCount(), kPanes);
    // The paced steps alone fill every strip: nothing here runs them by hand.
    ASSERT_TRUE(RunUntil([&] { return AllColumnsComputed(); }));
    std::int32_t top = -1;
    for (std::int32_t i = 1; i <= kPanes; ++i) {
        SCOPED_TRACE(i);
        const QWidget* pane = Pane(i);
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->isVisible());
        EXPECT_GT(pane->y(), top); // stacked in channel order
        top = pane->y();
    }
    const std::int32_t count = Window->GetCount();
    EXPECT_EQ(Window->GetViewFirst(), 0);
    EXPECT_EQ(Window->GetViewLast(), count - 1);
    Grab("start.png");

    // Both cursors lie on the edges of the view: the first click brings the initial cursor, the
    // second the final one.
    const std::int32_t width = plots.GetPane(1)->GetWidth();
    QTest::mouseClick(Pane(1), Qt::LeftButton, {}, QPoint(width / 4, 40));
    QTest::mouseClick(Pane(1), Qt::LeftButton, {}, QPoint(width / 2, 40));
    const std::int32_t cursor1 = Window->GetCursor1();
    const std::int32_t cursor2 = Window->GetCursor2();
    EXPECT_NEAR(cursor1, count / 4, count / width + 1);
    EXPECT_NEAR(cursor2, count / 2, count / width + 1);
    // Every plot's readout follows once the cursors have rested.
    ASSERT_TRUE(RunUntil([&] { return ReadoutsShown(); }));
    EXPECT_EQ(plots.GetPane(2)->GetReadoutText().rfind("Ch 2 Flow:", 0), 0u);
    // The zoom panel shows the interval once the cursors have rested.
    ASSERT_TRUE(
        RunUntil([&] { return Window->GetZoom().GetText().find("t=299.938 ms") != std::string::npos; }));
    Grab("cursors.png");

    // Page Down zooms in to the cursors; the strips are computed again for the new view.
    QTest::keyClick(TopLevel(), Qt::Key_PageDown);
    EXPECT_EQ(Window->GetViewFirst(), cursor1);
    EXPECT_EQ(Window->GetViewLast(), cursor2);
    EXPECT_EQ(Window->GetZoom().GetDepth(), 1);
    ASSERT_TRUE(RunUntil([&] { return AllColumnsComputed(); }));
    Grab("zoomed.png");

    // Holding the scroll bar's right arrow moves the view later in time, keeping its span.
    QWidget* bar = Toolkit->Widget(Window->GetScrollBar().GetHandle());
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible()); // shown now that part of the wave is out of view
    const QPoint arrow(bar->width() - TScrollSup::kArrowWidth / 2, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, arrow);
    ASSERT_TRUE(RunUntil([&] { return Window->GetViewFirst() > cursor1 + (cursor2 - cursor1) / 4; }));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(Window->GetViewLast() - Window->GetViewFirst(), cursor2 - cursor1);
    ASSERT_TRUE(RunUntil([&] { return AllColumnsComputed(); }));
    // Scrolling cleared the readouts; they come back once the view rests.
    ASSERT_TRUE(RunUntil([&] { return ReadoutsShown(); }));
    Grab("scrolled.png");

    // Page Up goes back to the whole wave.
    QTest::keyClick(TopLevel(), Qt::Key_PageUp);
    EXPECT_EQ(Window->GetViewFirst(), 0);
    EXPECT_EQ(Window->GetViewLast(), count - 1);
}

// The wheel over a plot reaches the main window's view through the toolkit's windows; grabbed at
// high zoom (wheel_zoomed.png), after a resize with the final cursor stepped to the last column
// (resized.png) and in a narrow window (narrow.png).
TEST_F(ScreenWalk, WheelZoomsAboutThePointerAndScrolls)
{
    ASSERT_TRUE(Window->OpenFile(std::string(VK27_EXAMPLES) + "/four_channels.wav", false, false));
    ASSERT_TRUE(RunUntil([&] { return AllColumnsComputed(); }));
    TWaveObj& wave = *Window->GetChannel(1);
    const std::int32_t count = wave.GetCount();
    const std::int32_t width = Window->GetPlots().GetPane(2)->GetWidth();
    const QPoint at(width / 4, 30);
    const auto turn = [&](int delta, Qt::KeyboardModifiers keys) {
        QWheelEvent event(at, Pane(2)->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, keys,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Pane(2), &event);
    };
    // Each notch halves the view and keeps the sample under the pointer there.
    for (int notch = 1; notch <= 7; ++notch) {
        SCOPED_TRACE(notch);
        const std::int32_t under = wave.PixelToSample(at.x());
        turn(120, Qt::ControlModifier);
        const std::int32_t span = wave.GetViewLast() - wave.GetViewFirst();
        EXPECT_NEAR(wave.SampleToPixel(under), at.x(), width / span + 1);
    }
    EXPECT_EQ(Window->GetZoom().GetDepth(), 7);
    EXPECT_EQ(wave.GetViewLast() - wave.GetViewFirst(), (count - 1) >> 7);
    ASSERT_TRUE(RunUntil([&] { return AllColumnsComputed(); }));
    Grab("wheel_zoomed.png");
    // Without Ctrl the wheel toward the user moves the view later, keeping its span.
    const std::int32_t first = wave.GetViewFirst();
    turn(-120, {});
    EXPECT_GT(wave.GetViewFirst(), first);
    EXPECT_EQ(wave.GetViewLast() - wave.GetViewFirst(), (count - 1) >> 7);
    // Page Up walks back the levels the wheel made.
    for (int level = 7; level > 0; --level)
        Window->OnCommand(plotcmd::kZoomOut, 0, {});
    EXPECT_EQ(Window->GetZoom().GetDepth(), 0);
    EXPECT_EQ(wave.GetViewFirst(), 0);
    EXPECT_EQ(wave.GetViewLast(), count - 1);

    // A larger window: the final cursor steps to its last column.
    Toolkit->MoveWindow(Window->GetHandle(), 0, 0, 1200, 700, true);
    ASSERT_TRUE(RunUntil([&] { return Window->GetPlots().GetPane(1)->GetWidth() == 1200; }));
    Window->OnCommand(plotcmd::kFinalCursor, 0, {});
    for (int step = 0; step < 20; ++step)
        Window->OnCommand(plotcmd::kCursorLeft, 0, {});
    ASSERT_LT(wave.SampleToPixel(wave.GetCursor2()), 1190);
    for (int step = 0; step < 2400 && wave.GetCursor2() < wave.GetViewLast(); ++step)
        Window->OnCommand(plotcmd::kCursorRight, 0, {});
    EXPECT_EQ(wave.GetCursor2(), wave.GetViewLast());
    ASSERT_TRUE(RunUntil([&] { return AllColumnsComputed(); }));
    QTest::qWait(TWaveCtrlSup::kRefreshDelayMs + 100); // the panels' texts follow the cursors
    Grab("resized.png");

    // A narrow window: the zoom panel starts right of the Next button.
    Toolkit->MoveWindow(Window->GetHandle(), 0, 0, 420, 500, true);
    ASSERT_TRUE(RunUntil([&] { return Window->GetPlots().GetPane(1)->GetWidth() == 420; }));
    QWidget* next = Toolkit->Widget(Window->GetNextButton());
    QWidget* zoom = Toolkit->Widget(Window->GetZoom().GetHandle());
    ASSERT_NE(next, nullptr);
    ASSERT_NE(zoom, nullptr);
    EXPECT_GE(zoom->x(), next->x() + next->width());
    EXPECT_LE(zoom->x() + zoom->width(), 420);
    ASSERT_TRUE(RunUntil([&] { return AllColumnsComputed(); }));
    QTest::qWait(TWaveCtrlSup::kRefreshDelayMs + 100);
    Grab("narrow.png");
}

// The printed page, rendered by another program, holds the four strips one above the other.
TEST_F(ScreenWalk, PrintedPageShowsEveryPlot)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    ASSERT_TRUE(Window->OpenFile(std::string(VK27_EXAMPLES) + "/four_channels.wav", false, false));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    Toolkit->SetPrintFile(pdf.toStdString());
    Prompter.BoxAnswers = {IDOK};
    Window->OnCommand(cmd::kPrintImage, 0, {});
    Toolkit->SetPrintFile("");
    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                            QStringLiteral("-singlefile"), pdf, folder.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0);
    QImage page;
    ASSERT_TRUE(page.load(folder.filePath(QStringLiteral("page.png"))));
    page = page.convertToFormat(QImage::Format_RGB32);
    // The strips share the image's height equally: each quarter of the rows that hold trace
    // (dark grey) pixels holds some.
    const auto trace = [](QRgb p) { return qRed(p) > 20 && qRed(p) < 110 && qAbs(qRed(p) - qBlue(p)) < 20; };
    std::vector<int> rows;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (trace(page.pixel(x, y))) {
                rows.push_back(y);
                break;
            }
        }
    }
    ASSERT_FALSE(rows.empty());
    const int top = rows.front(), height = rows.back() - rows.front() + 1;
    for (std::int32_t i = 0; i < kPanes; ++i) {
        SCOPED_TRACE(i + 1);
        const int from = top + height * i / kPanes, to = top + height * (i + 1) / kPanes;
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](int y) { return y >= from && y < to; }));
    }
}

TEST_F(ScreenWalk, AnalysisWindowsFillUnderThePlots)
{
    const std::string dir = VK27_EXAMPLES;
    // Longer than one computation step, so that the plots need the paced steps to fill, at the
    // main window's own size, where the zoom panel lies over the button bar.
    std::vector<std::int16_t> samples(48000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(0.05 * static_cast<double>(i)) *
                                               (1.0 + std::sin(0.0005 * static_cast<double>(i))));
    TScratchFolder folder;
    const std::string wave = folder / "tone.wav";
    std::ofstream(wave, std::ios::binary)
        << test::WaveBlock({"NSAMP=48000", "NCHAN=1", "sample_ms=0.0625", "CH=1", "CHname=Audio",
                            "units_name=Pa", "range=2"})
        << test::Words(samples);
    for (const auto& [width, height] : {std::pair{kMainWidth, kMainHeight}, std::pair{900, 640}}) {
        SCOPED_TRACE(width);
        Toolkit->MoveWindow(Window->GetHandle(), 0, 0, width, height, true);
        ASSERT_TRUE(Window->OpenFile(wave, false, false));
        // Two traces of the audio from a view preset: in dB with the cosine window, and linear.
        ASSERT_TRUE(Window->OpenFile(dir + "/rms_traces.pre", false, false));
        ASSERT_EQ(Window->GetAnalysisCount(), 2);
        // The paced steps fill the traces as they fill the wave plots, over the same list.
        auto filled = [&] {
            for (std::int32_t i = 1; i <= Window->GetAnalysisCount(); ++i) {
                const TWaveSup& plot = Window->GetAnalysis(i)->GetPlot();
                if (plot.GetWidth() <= 0 || plot.GetComputedColumns() < plot.GetWidth())
                    return false;
            }
            return AllColumnsComputed();
        };
        ASSERT_TRUE(RunUntil(filled));
        EXPECT_EQ(Window->GetAnalysis(1)->GetPlot().GetWidth(), Window->GetPlots().GetPane(1)->GetWidth());
    }
    // At this width the button bar has room beside the zoom panel.
    EXPECT_TRUE(Toolkit->Widget(Window->GetMenuButtons().GetTextButton())->isVisible());
    Grab("analysis_windows.png");
}

} // namespace
} // namespace vk27
