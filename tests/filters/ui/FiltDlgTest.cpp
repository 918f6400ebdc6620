// The High-pass, Sine and Delay dialogs on the Qt adapter, offscreen: their checks and messages,
// what they remember, and a filter applied through a real set. A grab of each is written to
// $VK27_SCREENSHOT_DIR when that is set.
#include "filters/FiltPlt.h"
#include "filters/ui/DelayDlg.h"
#include "filters/ui/FiltDlgs.h"
#include "tests/ui/UiFixture.h"
#include "ui/framework/DlgCtl.h"
#include "wave/MultiCh.h"

#include <QPixmap>
#include <QWidget>
#include <cstdlib>

namespace vk27 {
namespace {

// Drives the dialogs through the Qt adapter as a user would and checks what they show, refuse,
// return and keep for next time. Each test starts with the remembered high-pass and sine values
// forgotten and an active owner window. A function is queued before the modal loop starts; from
// inside the loop it types, clicks and copies field texts into locals, and the assertions follow
// once the loop has ended. The last test lets the program's own entry functions build the dialogs,
// so it reaches them through the active window.
class FiltDlgTest : public UiTest {
protected:
    FiltDlgTest()
    {
        // What one dialog accepts, the next one starts with, even across tests in the same
        // process; without these two calls the defaults expected below would depend on test order.
        THPFDlg::ForgetRemembered();
        TSineDlg::ForgetRemembered();
        Owner = New<TLogWnd>(Log);
        Owner->Create("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, {});
        Adapter().SetActiveWindow(Owner->GetHandle());
    }
    ~FiltDlgTest() override { Owner->DestroyPlatformWindow(); }

    /// Runs f inside the dialog's loop; f ends the dialog itself.
    template <class TDlg>
    std::int32_t Run(TDlg& dialog, const char* title, std::int32_t height, std::function<void()> f)
    {
        // The order matters: RunModal blocks until the dialog ends, so f has to be queued first.
        // An f that neither accepts nor cancels would leave the test waiting in the loop.
        EXPECT_TRUE(dialog.Create(title, 0, 100, 100, 360, height, Owner->GetHandle()));
        Later(std::move(f));
        return dialog.RunModal();
    }
    void Ok(TGenDlg& dialog) { Adapter().ClickButton(dialog.GetOkButton()); }
    void Grab(TGenDlg& dialog, const char* name)
    {
        const char* dir = std::getenv("VK27_SCREENSHOT_DIR");
        // Without the variable the grab does nothing, so the tests need no writable folder. The
        // name becomes the file name, and a repeated name would write to the same path.
        if (dir == nullptr)
            return;
        Adapter().TopLevelWidget(dialog.GetHandle())->grab().save(QString(dir) + "/" + name + ".png");
    }
    // With no box recorded this gives an empty text, so a missing message fails the comparison
    // instead of calling back() on an empty list.
    std::string LastBox() const { return Prompter.Boxes.empty() ? "" : Prompter.Boxes.back().Text; }
    std::string LastCaption() const { return Prompter.Boxes.empty() ? "" : Prompter.Boxes.back().Caption; }

    TLog Log;
    TRef<TLogWnd> Owner;
};

TEST_F(FiltDlgTest, HighPassRefusesABandwidthBelowTheLimitAndRemembersTheAccepted)
{
    // 0.1 ms: the lowest bandwidth is 2000 / (0.1 x 4096) = 4.8828125 Hz.
    TRef<THPFDlg> dialog(New<THPFDlg>(0.1));
    std::string shown, corrected;
    bool focused = false;
    const std::int32_t result = Run(*dialog, "High-pass filter", 150, [&] {
        shown = GetText(dialog->GetField());
        Grab(*dialog, "highpass");
        // 4.8 lies just under the limit of 4.8828125, so this OK must leave the dialog open; the
        // lines after it rely on the field still being there.
        SetText(dialog->GetField(), "4.8");
        Ok(*dialog);
        corrected = GetText(dialog->GetField());
        // Offscreen no window is active, so the focus is asked of the dialog's own window.
        QWidget* field = Adapter().Widget(dialog->GetField());
        focused = field != nullptr && field->window()->focusWidget() == field;
        SetText(dialog->GetField(), "100");
        Adapter().ClickButton(GetControl(dialog->GetHandle(), TFiltDlg::kNewChannelId));
        Ok(*dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, "50.0");
    EXPECT_EQ(LastBox(), "bw below limit");
    EXPECT_EQ(LastCaption(), "High-pass");
    EXPECT_EQ(corrected, "4.883");
    EXPECT_TRUE(focused);
    EXPECT_EQ(dialog->GetBandwidthHz(), 100.0);
    EXPECT_TRUE(dialog->IsNewChannel());
    // The setting is kept as a window length, not as a bandwidth: 2000 / 100 Hz = 20 ms.
    EXPECT_EQ(THPFDlg::RememberedWindowMs(), 20.0);
    dialog->Free();

    // A second dialog shows whether the accepted 100 Hz was kept. It is cancelled, because only
    // its opening text matters.
    TRef<THPFDlg> again(New<THPFDlg>(0.1));
    Run(*again, "High-pass filter", 150, [&] {
        shown = GetText(again->GetField());
        Adapter().ClickButton(again->GetCancelButton());
    });
    EXPECT_EQ(shown, "100.0");
    again->Free();
}

TEST_F(FiltDlgTest, HighPassTextThatIsNoNumberIsBelowTheLimit)
{
    // Half the sample period doubles the limit: 2000 / (0.05 x 4096) = 9.765625 Hz, shown as
    // 9.766. The rounding goes upwards here, so the shown text itself passes the check at the
    // second OK.
    TRef<THPFDlg> dialog(New<THPFDlg>(0.05));
    std::string corrected;
    const std::int32_t result = Run(*dialog, "High-pass filter", 150, [&] {
        SetText(dialog->GetField(), "abc");
        Ok(*dialog);
        corrected = GetText(dialog->GetField());
        Ok(*dialog); // the limit itself is accepted
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(corrected, "9.766");
    EXPECT_EQ(LastBox(), "bw below limit");
    // The result is the number in the field, 9.766, and not the exact limit; the two differ by
    // 0.000375, far more than this tolerance.
    EXPECT_NEAR(dialog->GetBandwidthHz(), 9.766, 1e-9);
    dialog->Free();
}

TEST_F(FiltDlgTest, SineChecksTheFrequencyAndRemembersTheMagnitudeAsAFraction)
{
    TRef<TSineDlg> dialog(New<TSineDlg>("mV", 200.0));
    std::string frequency, magnitude;
    const std::int32_t result = Run(*dialog, "Sine wave generator", 180, [&] {
        frequency = GetText(dialog->GetFrequencyField());
        magnitude = GetText(dialog->GetMagnitudeField());
        Grab(*dialog, "sine");
        // Only negative frequencies are refused. The 0 entered next is the boundary and must be
        // accepted, and the last box is still the one from this refusal.
        SetText(dialog->GetFrequencyField(), "-1");
        Ok(*dialog);
        SetText(dialog->GetFrequencyField(), "0");
        SetText(dialog->GetMagnitudeField(), "20");
        Ok(*dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(frequency, "100.0");
    // The default magnitude is a twentieth of the range: 200 / 20 = 10 mV.
    EXPECT_EQ(magnitude, "10.000");
    EXPECT_EQ(LastBox(), "frequency must be non-negative");
    EXPECT_EQ(LastCaption(), "Sine");
    EXPECT_EQ(dialog->GetFrequencyHz(), 0.0);
    EXPECT_EQ(dialog->GetMagnitude(), 20.0);
    EXPECT_EQ(GetText(GetControl(dialog->GetHandle(), -1)).empty(), false);
    dialog->Free();

    // A tenth of the range, on a channel of another range.
    TRef<TSineDlg> again(New<TSineDlg>("V", 5.0));
    Run(*again, "Sine wave generator", 180, [&] {
        frequency = GetText(again->GetFrequencyField());
        magnitude = GetText(again->GetMagnitudeField());
        Adapter().ClickButton(again->GetCancelButton());
    });
    EXPECT_EQ(frequency, "0.0");
    EXPECT_EQ(magnitude, "0.500");
    again->Free();
}

TEST_F(FiltDlgTest, DelayRefusesNegativeValuesAndResetsTheField)
{
    struct TCase {
        const char* Name;
        const char* Pre;
        const char* Post;
        const char* Message;
    };
    // Each case has just one negative value, so the message proves which of the two fields was
    // refused.
    const TCase kCases[] = {{"pre", "-5", "10", "Delay is non-negative"},
                            {"post", "5", "-1", "Post is non-negative"}};
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Both rounds expect 100 and 200 at the start although the first one accepts other values:
        // this dialog shows what its constructor is given.
        TRef<TDelayDlg> dialog(New<TDelayDlg>(100, 200));
        std::string pre, post, preAfter, postAfter;
        const std::int32_t result = Run(*dialog, "Delay", 120, [&] {
            pre = GetText(dialog->GetPreField());
            post = GetText(dialog->GetPostField());
            // The dialog looks the same in both rounds, so one grab is enough.
            if (std::string(c.Name) == "pre")
                Grab(*dialog, "delay");
            SetText(dialog->GetPreField(), c.Pre);
            SetText(dialog->GetPostField(), c.Post);
            Ok(*dialog);
            preAfter = GetText(dialog->GetPreField());
            postAfter = GetText(dialog->GetPostField());
            // The refused field now holds 0, which is allowed, so this second OK ends the loop.
            Ok(*dialog);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(pre, "100");
        EXPECT_EQ(post, "200");
        EXPECT_EQ(LastBox(), c.Message);
        EXPECT_EQ(LastCaption(), "Delay");
        // Only the refused field is checked for the reset to 0.
        EXPECT_EQ(std::string(c.Name) == "pre" ? preAfter : postAfter, "0");
        EXPECT_GE(dialog->GetPreMs(), 0);
        EXPECT_GE(dialog->GetPostMs(), 0);
        dialog->Free();
    }
}

TEST_F(FiltDlgTest, HighPassIsAppliedToTheSelectedChannelThroughTheSet)
{
    TRef<TFiltPlot> plot(New<TFiltPlot>());
    TMultiChPorts ports;
    ports.FiltPlot = plot.Get();
    TRef<TMultiCh> set(New<TMultiCh>(ports));
    ASSERT_NE(set->BeginNew(), nullptr);
    set->EndNew();
    set->SelectChannel(1);
    // Queued before RunHighPassDialog, which returns only after its dialog has ended. The test has
    // no pointer to that dialog, hence the lookup by active window and control ID.
    Later([&] {
        // The dialog is the active window now; choose a new channel and accept the default.
        const TWndHandle active = Adapter().GetActiveWindow();
        Adapter().ClickButton(GetControl(active, TFiltDlg::kNewChannelId));
        Adapter().ClickButton(GetControl(active, IDOK));
    });
    EXPECT_TRUE(RunHighPassDialog(*set));
    EXPECT_EQ(plot->FilterCount(), 1);
    // The new-channel button sends the output to an added channel: the set grows from one to two,
    // with channel 1 as source and 2 as target.
    EXPECT_EQ(set->GetChannelCount(), 2);
    EXPECT_EQ(plot->SourceOf(1), 1);
    EXPECT_EQ(plot->TargetOf(1), 2);

    // Cancelled: nothing is applied.
    Later([&] { Adapter().ClickButton(GetControl(Adapter().GetActiveWindow(), IDCANCEL)); });
    EXPECT_FALSE(RunSineDialog(*set));
    // The count is still the one left by the high-pass filter, so the cancelled sine added
    // nothing.
    EXPECT_EQ(plot->FilterCount(), 1);
}

} // namespace
} // namespace vk27
