// The pitch window on the real toolkit under a recording of synthetic speech (espeak-ng through
// sox, tests/fixtures/timedomain/voice_16k.wav): a stretch marked at one period and another
// zeroed, saved, and the wave opened again with its pitch file; its dialog and the epoch plots from
// it. Grabbed as pitch_window.png, pitch_dialog.png and epoch_plots.png when
// $VK27_SCREENSHOT_DIR is set (run under xvfb-run with QT_QPA_PLATFORM=xcb to see the real window).
#include "platform/qt/QtAdapter.h"
#include "shell/MWndVK27.h"
#include "tests/ScratchFolder.h"
#include "tests/shell/QtSuite.h"
#include "tests/support/ScriptedPrompter.h"
#include "timedomain/ui/F0View.h"
#include "timedomain/ui/ViewDlg.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace vk27 {
namespace {

class PitchShot : public TQtSuite {
protected:
    void SetUp() override
    {
        OldPrompter = SetPrompter(&Prompter);
        Toolkit = dynamic_cast<TQtWindowAdapter*>(WindowAdapter());
        ASSERT_NE(Toolkit, nullptr);
        Window = TRef<TMWndVK27>(New<TMWndVK27>(Folder.Path.string()));
        Window->SetEndsMessageLoop(false);
        ASSERT_TRUE(Window->CreateMainWindow());
        Toolkit->MoveWindow(Window->GetHandle(), 0, 0, 900, 640, true);
        Window->Show(true);
    }
    void TearDown() override
    {
        if (Window && Window->HasWindow())
            Window->DestroyPlatformWindow();
        Window.Reset();
        SetPrompter(OldPrompter);
    }
    static bool RunUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 2000; ++round) {
            if (done())
                return true;
            QTest::qWait(5);
        }
        return done();
    }
    bool Drawn()
    {
        const TWaveSup& trace = Window->GetAnalysis(1)->GetPlot();
        const TWaveSup* pane = Window->GetPlots().GetPane(1);
        return trace.GetWidth() > 0 && trace.GetComputedColumns() >= trace.GetWidth() &&
               pane->GetComputedColumns() >= pane->GetWidth();
    }
    TF0View& OpenPitch()
    {
        EXPECT_EQ(Window->OpenPitchTrace(nullptr, false), 1);
        EXPECT_TRUE(RunUntil([&] { return Drawn(); }));
        return *dynamic_cast<TF0View*>(Window->GetAnalysis(1)->GetView());
    }
    float At(TF0View& view, double ms)
    {
        IWaveImg* image = Window->GetAnalysis(1)->GetTrace().GetImage();
        image->Fill(image->GetCount());
        return image->GetValue(static_cast<std::int32_t>(std::nearbyint(ms / view.TracePeriodMs())));
    }
    /// The whole wave in view, the cursors at two times (16 kHz).
    void Cursors(double fromMs, double toMs)
    {
        Window->GetChannel(1)->SetView(0, Window->GetCount() - 1,
                                       static_cast<std::int32_t>(std::nearbyint(fromMs * 16.0)),
                                       static_cast<std::int32_t>(std::nearbyint(toMs * 16.0)));
    }

    void Grab(TWndHandle window, const char* name)
    {
        if (const QByteArray dir = qgetenv("VK27_SCREENSHOT_DIR"); !dir.isEmpty()) {
            EXPECT_TRUE(Toolkit->TopLevelWidget(window)->grab().save(
                QDir(QString::fromLocal8Bit(dir)).filePath(name)));
        }
    }

    TScratchFolder Folder;
    TQtWindowAdapter* Toolkit = nullptr;
    TScriptedPrompter Prompter;
    IPrompter* OldPrompter = nullptr;
    TRef<TMWndVK27> Window;
};

TEST_F(PitchShot, EditedTraceOfSpeechIsSavedAndLoadedWithItsWave)
{
    const std::string wave = Folder / "voice.wav";
    std::filesystem::copy_file(std::string(VK27_TIMEDOMAIN_FIXTURES) + "/voice_16k.wav", wave);
    ASSERT_TRUE(Window->OpenFile(wave, false, false));
    TF0View& view = OpenPitch();
    ASSERT_TRUE(view.IsComputed());
    // The voice is voiced somewhere in its first second, at a speaking F0.
    bool voiced = false;
    for (double ms = 100.0; ms < 1000.0; ms += 10.0)
        voiced = voiced || (At(view, ms) > 70.0f && At(view, ms) < 300.0f);
    EXPECT_TRUE(voiced);

    // One period of 8 ms marked from 600 ms (125 Hz), then 900..1100 ms zeroed.
    Cursors(600.0, 608.0);
    view.Mark();
    Cursors(900.0, 1100.0);
    view.Zero();
    ASSERT_TRUE(view.IsEdited());
    ASSERT_TRUE(view.SaveTrace(view.GetPitchName()));
    EXPECT_EQ(view.GetPitchName(), Folder / "voice.F0");

    Window->CloseAnalysesFrom(1);
    ASSERT_TRUE(Window->OpenFile(wave, false, false));
    TF0View& again = OpenPitch();
    EXPECT_FALSE(again.IsComputed());
    EXPECT_NEAR(At(again, 604.0), 125.0, 0.07);
    EXPECT_EQ(At(again, 1000.0), 0.0f);
    // Zoomed in on the edits: the marked period right of the first cursor, the zeroed stretch
    // up to the second.
    Window->GetChannel(1)->SetView(500 * 16, 1200 * 16, 600 * 16, 1100 * 16);
    ASSERT_TRUE(RunUntil([&] { return Drawn(); }));
    Grab(Window->GetHandle(), "pitch_window.png");

    // The window's dialog, and from it the epoch plots at the initial cursor.
    again.SelectAction(TF0View::kEpoch);
    std::string epochCaption;
    std::int32_t frameCursor = 0;
    QTimer::singleShot(0, qApp, [&] {
        const TWndHandle dialog = Toolkit->GetActiveWindow();
        QTest::qWait(20);
        Grab(dialog, "pitch_dialog.png");
        QTimer::singleShot(0, qApp, [&] {
            const TWndHandle epochs = Toolkit->GetActiveWindow();
            epochCaption = GetControlText(epochs);
            frameCursor = Window->GetChannel(1)->GetCursor1();
            QTest::qWait(20);
            Grab(epochs, "epoch_plots.png");
            Toolkit->ClickButton(GetControl(epochs, IDCANCEL));
        });
        Toolkit->ClickButton(GetControl(dialog, TViewDlg::kActionId));
    });
    Window->GetAnalysis(1)->OpenSettings();
    EXPECT_EQ(epochCaption, "Epoch plots");
    // Shown, the frame had the cursor; closed, the cursor is back at 600 ms.
    EXPECT_GT(frameCursor, 600 * 16);
    EXPECT_EQ(Window->GetChannel(1)->GetCursor1(), 600 * 16);
}

} // namespace
} // namespace vk27
