// The New plot dialog on the Qt adapter, offscreen: the rate's up-down, the checks of OK, the
// channel presets it offers, what reaches the recording preset, and the main window's New plot.
#include "acquisition/ui/NewDlg.h"

#include "acquisition/Presets.h"
#include "shell/MWndVK27.h"
#include "tests/ui/UiFixture.h"
#include "text/Numbers.h"
#include "text/StrDef.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenCtl.h"
#include "wave/MultiCh.h"

#include <QComboBox>
#include <QWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

namespace fs = std::filesystem;

// Wraps text as a section reader, so the tests need no preset files.
TRef<IStrIn> SectionOf(std::string_view text)
{
    TRef<TStrBlock> block(New<TStrBlock>(text));
    return TRef<IStrIn>(New<TStrIn>(block.Get()));
}

// The name is passed beside the text, as the section's lines do not hold it. The dialog uses it to
// find the entry to open on.
TRef<IRecPreset> PresetOf(std::string_view text, const char* name)
{
    TRef<IRecPreset> preset(New<TRecPreset>());
    TRef<IStrIn> section = SectionOf(text);
    preset->ReadPreset(section.Get(), name);
    return preset;
}

// Takes the getter as a member pointer, so one helper serves ADName and PresetName. The zeroed
// buffer reads as an empty string if the getter writes nothing.
std::string TextOf(void (IRecPreset::*getter)(char*, std::int32_t), IRecPreset& preset)
{
    char buffer[256] = {};
    (preset.*getter)(buffer, sizeof buffer);
    return buffer;
}

// At 22050 Hz the sample period is 1000 / 22050 ms, the value the tests expect when a rate was not
// accepted.
constexpr const char* kMono = "ADname=mmAudio\nNCHAN=1\nsample_Hz=22050\nbufsec=2\n";
// A board that scans channel 1 four times as often as channel 2.
constexpr const char* kBoard = "ADname=DT2821\nNCHAN=2\nNSCAN=4\nsample_Hz=10000\nbufsec=5\n"
                               "CH=1\nDCHAN=1\nCH=2\nDCHAN=4\n";
// The same rate as kMono with four channels, so each channel gets a quarter of the buffer limit.
constexpr const char* kQuad = "ADname=DT2821\nNCHAN=4\nsample_Hz=22050\nbufsec=2\n";

// Runs the dialog over three plot presets. In the channel preset list they are entries 0 mono, 1
// board and 2 quad, followed by the dialog's own Monaural at 3 and Stereo at 4. The tests pick
// entries by these numbers, so a change in the order of the AddPlot calls changes what they
// choose.
class NewDlgTest : public UiTest {
protected:
    NewDlgTest()
    {
        Owner = New<TLogWnd>(Log);
        Owner->Create("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, {});
        // A window is active before a dialog runs; the dialog itself is started with a null owner.
        Adapter().SetActiveWindow(Owner->GetHandle());
        Plots = New<TStrInList>();
        AddPlot(kMono, "mono");
        AddPlot(kBoard, "board");
        AddPlot(kQuad, "quad");
    }
    // The platform window goes first; the references are members and are released after this body.
    ~NewDlgTest() override { Owner->DestroyPlatformWindow(); }

    // A preset added by a test comes after quad and moves Monaural and Stereo one entry down.
    // Names may repeat.
    void AddPlot(const char* text, const char* name) { Plots->Add(SectionOf(text).Get(), name); }

    /// Runs the dialog over preset with f scripted inside it; f ends the dialog.
    bool Execute(IRecPreset& preset, std::function<void(TNewDlg&)> f)
    {
        // The script is queued before the call below, because ExecuteNewPlot returns only when the
        // dialog has ended. It gets its own copy of f.
        Later([this, f] {
            const TWndHandle active = Adapter().GetActiveWindow();
            // ExecuteNewPlot hands out no pointer to its dialog, so the script finds it as the
            // active window.
            auto* dialog = dynamic_cast<TNewDlg*>(static_cast<TGenWnd*>(Adapter().GetWindowObject(active)));
            if (dialog == nullptr) {
                ADD_FAILURE() << "the New plot dialog is not the active window";
                return;
            }
            // Read while the window still exists; tests look at it after the dialog has gone.
            Caption = Adapter().GetWindowText(active);
            f(*dialog);
        });
        return ExecuteNewPlot(nullptr, &preset, Plots.Get());
    }
    void Ok(TNewDlg& dialog) { Adapter().ClickButton(dialog.GetOkButton()); }
    void Cancel(TNewDlg& dialog) { Adapter().ClickButton(dialog.GetCancelButton()); }
    /// The user picks entry index (from 0) of the channel preset list.
    void Choose(TNewDlg& dialog, int index)
    {
        auto* combo = qobject_cast<QComboBox*>(Adapter().Widget(dialog.GetPresetCombo()));
        ASSERT_NE(combo, nullptr);
        // Setting the index does not emit activated, which Qt keeps for a choice made by the user.
        // It is emitted by hand so that the dialog reacts as to a real pick.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    // isHidden tells whether the control itself was hidden, whatever the state of its parents.
    bool Shown(TWndHandle control) { return !Adapter().Widget(control)->isHidden(); }
    // Gives an empty text when no box was shown, so a missing message fails the comparison and
    // back() is not called on an empty list.
    std::string LastBox() const { return Prompter.Boxes.empty() ? "" : Prompter.Boxes.back().Text; }
    std::string LastCaption() const { return Prompter.Boxes.empty() ? "" : Prompter.Boxes.back().Caption; }

    TLog Log;
    TRef<TLogWnd> Owner;
    TRef<TStrInList> Plots;
    std::string Caption;
};

TEST_F(NewDlgTest, RateUpDownStepsThroughTheSoundCardRatesAndCancelKeepsThePreset)
{
    struct TCase {
        const char* Shown;
        bool Up;
        const char* Rate;
    };
    // An arrow moves to the nearest listed rate above or below the typed one: from 23 up to 24 or
    // down to 22.05. At the ends it stays on the list: 5 down gives 11.025 and 50 up gives 48.
    // Text that is no number ends at the lowest rate.
    const TCase kCases[] = {
        {"11.025", true, "12.000"},  {"11.025", false, "11.025"}, {"23", true, "24.000"},
        {"23", false, "22.050"},     {"50", false, "48.000"},     {"50", true, "48.000"},
        {"44.1", true, "48.000"},    {"44.1", false, "24.000"},   {"5", false, "11.025"},
        {"no rate", true, "11.025"},
    };
    TRef<IRecPreset> preset = PresetOf(kMono, "mono");
    const bool ok = Execute(*preset, [&](TNewDlg& dialog) {
        for (const TCase& c : kCases) {
            SCOPED_TRACE(std::string(c.Shown) + (c.Up ? " up" : " down"));
            SetText(dialog.GetRateEdit(), c.Shown);
            ASSERT_NE(dialog.GetRateSpin(), nullptr);
            dialog.GetRateSpin()->StepBy(c.Up);
            EXPECT_EQ(GetText(dialog.GetRateEdit()), c.Rate);
            double kHz = 0.0;
            ASSERT_TRUE(ParseDouble(c.Rate, kHz));
            // The step reaches the dialog's working copy at once, as a period: 12 kHz becomes 1/12
            // ms.
            EXPECT_DOUBLE_EQ(dialog.GetWorking()->SampleMs(), 1.0 / kHz);
            // Back in the middle: either arrow steps again.
            EXPECT_EQ(dialog.GetRateSpin()->GetPos(), 2);
        }
        // Typed just before Cancel, so the preset's 2 seconds below prove that the edit was thrown
        // away.
        SetText(dialog.GetDurationEdit(), "7");
        Cancel(dialog);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(Caption, "New plot");
    EXPECT_DOUBLE_EQ(preset->SampleMs(), 1000.0 / 22050.0);
    EXPECT_EQ(preset->BufSec(), 2.0);
    EXPECT_TRUE(Prompter.Boxes.empty());
}

TEST_F(NewDlgTest, OkWithARateThatIsNotPositiveKeepsTheDialog)
{
    // Beside zero, negative and unreadable text, the list has values that are positive but not
    // finite: inf, and 1e999, which is too large for a double.
    const char* const kBad[] = {"0", "-8", "abc", "", "inf", "nan", "1e999"};
    TRef<IRecPreset> preset = PresetOf(kMono, "mono");
    std::vector<bool> focused;
    const bool ok = Execute(*preset, [&](TNewDlg& dialog) {
        for (const char* text : kBad) {
            SCOPED_TRACE(text);
            // Cleared for each text, so the count of one box below belongs to this OK alone.
            Prompter.Boxes.clear();
            SetText(dialog.GetRateEdit(), text);
            Ok(dialog);
            EXPECT_EQ(LastBox(), "Sampling rate must be positive-valued");
            EXPECT_EQ(LastCaption(), "New");
            EXPECT_EQ(Prompter.Boxes.size(), 1u);
            QWidget* field = Adapter().Widget(dialog.GetRateEdit());
            // Asks the window for its focus widget, which also works when the window is not
            // active. The focus must be in the rate field, ready for another try.
            EXPECT_EQ(field->window()->focusWidget(), field);
            // A refused rate must not get into the working copy.
            EXPECT_DOUBLE_EQ(dialog.GetWorking()->SampleMs(), 1000.0 / 22050.0);
        }
        // The same dialog now takes a good rate, which shows that the refusals left it open and
        // usable.
        SetText(dialog.GetRateEdit(), "44.1");
        Ok(dialog);
    });
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(preset->SampleMs(), 1.0 / 44.1);
    EXPECT_EQ(preset->BufSec(), 2.0);
}

TEST_F(NewDlgTest, DurationIsHeldWithinTheBufferAndAtLeastATenth)
{
    // 1719664640 bytes of 16-bit samples at 22050 Hz: 859832320 samples for one channel.
    const double monoLimit = 859832320.0 / 22050.0;
    // Four channels share the samples: 859832320 / 4 = 214958080 each, or about 9748.666 s against
    // 38994.663 s for one.
    const double quadLimit = 214958080.0 / 22050.0;
    struct TCase {
        const char* Name;
        const char* Preset;
        const char* PresetName;
        const char* Typed; // nullptr: the duration is not edited
        const char* Message;
        double Kept;
    };
    // The bufsec line added last replaces the 2 seconds of kMono, so the preset is above the limit
    // before anything is typed.
    const std::string monoHuge = std::string(kMono) + "bufsec=50000\n";
    const TCase kCases[] = {
        {"mono above", kMono, "mono", "40000", "Duration above limit", monoLimit},
        {"four channels above", kQuad, "quad", "10000", "Duration above limit", quadLimit},
        {"preset above, not edited", monoHuge.c_str(), "mono", nullptr, "Duration above limit", monoLimit},
        {"below", kMono, "mono", "0.05", "Duration below limit", 0.1},
        {"negative", kMono, "mono", "-3", "Duration below limit", 0.1},
        {"no number", kMono, "mono", "long", "Duration below limit", 0.1},
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        Prompter.Boxes.clear();
        TRef<IRecPreset> preset = PresetOf(c.Preset, c.PresetName);
        std::string corrected;
        double limit = 0.0;
        const bool ok = Execute(*preset, [&](TNewDlg& dialog) {
            limit = dialog.MaxDuration();
            if (c.Typed != nullptr)
                SetText(dialog.GetDurationEdit(), c.Typed);
            Ok(dialog);
            // Read between the two OKs: the first shows the message and puts the corrected value
            // in the field.
            corrected = GetText(dialog.GetDurationEdit());
            Ok(dialog); // the corrected duration is accepted
            // Reached with a second box only if the corrected value was refused too. The dialog
            // would then still be open and Execute would not return, so it is cancelled.
            if (Prompter.Boxes.size() > 1)
                Cancel(dialog);
        });
        EXPECT_TRUE(ok);
        EXPECT_NEAR(limit, std::string(c.PresetName) == "quad" ? quadLimit : monoLimit, 1e-6);
        ASSERT_EQ(Prompter.Boxes.size(), 1u);
        EXPECT_EQ(LastBox(), c.Message);
        EXPECT_EQ(LastCaption(), "Plot buffer");
        // The limit is shown cut to the thousandths, never rounded above it.
        EXPECT_EQ(corrected, FormatReal(std::floor(c.Kept * 1000.0) / 1000.0, 0, 3));
        EXPECT_LE(preset->BufSec(), limit);
        // The tolerance covers the thousandths that were cut off.
        EXPECT_NEAR(preset->BufSec(), c.Kept, 1e-3);
    }
}

TEST_F(NewDlgTest, ChannelPresetsReadThePlotPresetOrLayOutOneOrTwoChannels)
{
    // Two presets of the same name: the dialog opens on the last one.
    AddPlot("ADname=DT2821\nNCHAN=3\nbufsec=9\n", "board");
    TRef<IRecPreset> preset = PresetOf("ADname=DT2821\nNCHAN=3\nsample_Hz=8000\nbufsec=9\n", "board");
    std::int32_t opened = -1;
    std::string rangeText, rangeLabel, duration, monoRate, stereoRate;
    // Each starts as the opposite of what is expected, so a script that did not run cannot pass.
    bool boardRateEdit = true, boardRateText = false, monoRateEdit = false;
    std::int32_t monoChannels = 0;
    const bool ok = Execute(*preset, [&](TNewDlg& dialog) {
        opened = SelectedListItem(dialog.GetPresetCombo());
        Choose(dialog, 1); // "board" (the first)
        EXPECT_EQ(TextOf(&IRecPreset::PresetName, *dialog.GetWorking()), "board");
        EXPECT_EQ(dialog.GetWorking()->NChan(), 2);
        rangeText = GetText(dialog.GetRateText());
        rangeLabel = GetText(dialog.GetRateLabel());
        duration = GetText(dialog.GetDurationEdit());
        boardRateEdit = Shown(dialog.GetRateEdit());
        boardRateText = Shown(dialog.GetRateText());

        Choose(dialog, 4); // Monaural, from a board: the sound card at 22050 Hz
        monoRate = GetText(dialog.GetRateEdit());
        monoRateEdit = Shown(dialog.GetRateEdit()) && !Shown(dialog.GetRateText());
        monoChannels = dialog.GetWorking()->NChan();

        // Stereo on the sound card keeps the rate being typed.
        SetText(dialog.GetRateEdit(), "44.1");
        Choose(dialog, 5);
        stereoRate = GetText(dialog.GetRateEdit());
        Ok(dialog);
    });
    EXPECT_EQ(opened, 3);
    // The board runs at 10 kHz. Channel 1 gets the full rate and channel 2, scanned a quarter as
    // often, gets 2.5 kHz, so the range is shown as text and cannot be edited.
    EXPECT_EQ(rangeText, "10.0 -- 2.5");
    EXPECT_EQ(rangeLabel, "Sampling rate range (kHz)");
    // The 5 seconds come from the first board preset; the other one has 9.
    EXPECT_EQ(duration, "5.000");
    EXPECT_FALSE(boardRateEdit);
    EXPECT_TRUE(boardRateText);
    EXPECT_EQ(monoRate, "22.050");
    EXPECT_TRUE(monoRateEdit);
    EXPECT_EQ(monoChannels, 1);
    EXPECT_EQ(stereoRate, "44.1");

    // OK gave the preset the dialog's copy.
    EXPECT_TRUE(ok);
    EXPECT_EQ(preset->NChan(), 2);
    EXPECT_EQ(TextOf(&IRecPreset::ADName, *preset), "mmAudio");
    // Stereo is laid out by the dialog and is no named preset, so the old name is cleared.
    EXPECT_EQ(TextOf(&IRecPreset::PresetName, *preset), "");
    EXPECT_DOUBLE_EQ(preset->SampleMs(), 1.0 / 44.1);
    // The duration of the board preset was carried through both layout changes.
    EXPECT_EQ(preset->BufSec(), 5.0);
    EXPECT_EQ(preset->DChan(2), 2);
}

// The preset is named mono, which is also entry 0 of the list, but a sound card preset opens by
// its channel count: one channel on Monaural, two on Stereo. The texts give no rate, and the
// dialog shows 22.050.
TEST_F(NewDlgTest, SoundCardPresetOpensOnItsChannelCount)
{
    struct TCase {
        const char* Preset;
        std::int32_t Entry;
    };
    const TCase kCases[] = {{"ADname=mmAudio\nNCHAN=1\n", 3}, {"ADname=mmAudio\nNCHAN=2\n", 4}};
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Preset);
        TRef<IRecPreset> preset = PresetOf(c.Preset, "mono");
        std::int32_t opened = -1;
        std::string rate, label;
        Execute(*preset, [&](TNewDlg& dialog) {
            opened = SelectedListItem(dialog.GetPresetCombo());
            rate = GetText(dialog.GetRateEdit());
            label = GetText(dialog.GetRateLabel());
            Cancel(dialog);
        });
        EXPECT_EQ(opened, c.Entry);
        EXPECT_EQ(rate, "22.050");
        EXPECT_EQ(label, "Sampling rate (kHz)");
    }
}

// A channel counts as calibrated here because its name, mic, has an entry in the calibration
// preset. Choosing such a channel turns the RIFF format into the default one, while the compressed
// format and uncalibrated channels keep theirs.
TEST_F(NewDlgTest, CalibratedChannelsDropASaveFormatWithoutCalibration)
{
    TRef<ICalPreset> cal(New<TCalPreset>());
    TRef<IStrIn> entries = SectionOf("CHname=mic\nrange=5\nunits_name=Pa\n");
    cal->ReadPreset(entries.Get());
    // Added as entry 3, right after quad; the table's entry 0 is mono, whose channel has no name.
    AddPlot("ADname=mmAudio\nNCHAN=1\nCH=1\nCHname=mic\n", "calibrated");
    struct TCase {
        const char* Name;
        int Entry;
        std::int32_t Format;
        std::int32_t Kept;
    };
    const TCase kCases[] = {
        {"calibrated, RIFF", 3, kSaveRiff, kSaveDefault},
        {"calibrated, compressed", 3, kSaveCmprs, kSaveCmprs},
        {"uncalibrated, RIFF", 0, kSaveRiff, kSaveRiff},
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        TRef<IRecPreset> preset = PresetOf(kQuad, "quad");
        preset->SetCalPreset(cal.Get());
        preset->SetSaveFormat(c.Format);
        std::int32_t format = -1;
        Execute(*preset, [&](TNewDlg& dialog) {
            Choose(dialog, c.Entry);
            format = dialog.GetWorking()->SaveFormat();
            Cancel(dialog);
        });
        EXPECT_EQ(format, c.Kept);
        // The change was made in the working copy, and Cancel leaves the preset with the format it
        // had.
        EXPECT_EQ(preset->SaveFormat(), c.Format);
    }
}

// Runs the New plot command in a whole main window that was given its own scratch folder.
class NewPlotCommandTest : public UiTest {
protected:
    NewPlotCommandTest()
    {
        char pattern[] = "/tmp/vk27-newplot-XXXXXX";
        if (::mkdtemp(pattern) != nullptr)
            Dir = pattern;
        Window = TRef<TMWndVK27>(New<TMWndVK27>(Dir));
        Window->SetEndsMessageLoop(false);
        EXPECT_TRUE(Window->CreateMainWindow());
        Adapter().SetActiveWindow(Window->GetHandle());
    }
    ~NewPlotCommandTest() override
    {
        // A test may have closed the window already. The window is let go before its folder is
        // removed.
        if (Window->HasWindow())
            Window->DestroyPlatformWindow();
        Window.Reset();
        std::error_code error;
        fs::remove_all(Dir, error);
    }

    void OpenList(const std::string& text)
    {
        const std::string path = Dir + "/lab.pre";
        // The unnamed stream closes at the end of this statement, so the list is complete in the
        // file when OpenFile reads it.
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_TRUE(Window->OpenFile(path, false, false));
    }
    std::int32_t Channels() { return Window->GetMultiCh().GetChannelCount(); }
    std::int32_t Samples(std::int32_t c)
    {
        return Window->GetMultiCh().GetChannel(c)->GetImage()->GetCount();
    }

    std::string Dir;
    TRef<TMWndVK27> Window;
};

TEST_F(NewPlotCommandTest, OkLaysOutTheChosenChannelsAndTheirView)
{
    // Opening the list lays out its first plot preset: voc has 0.5 s at 0.1 ms, which is 5000
    // samples in each of 3 channels. The dialog's entries are then 0 voc, 1 duo, 2 Monaural and 3
    // Stereo.
    OpenList("VK27PresetList\r\n"
             "preset:plot=voc\r\nNCHAN=3\r\nsample_ms=0.1\r\nbufsec=0.5\r\nend_preset\r\n"
             "preset:plot=duo\r\nNCHAN=2\r\nsample_Hz=8000\r\nbufsec=1\r\ndefault_view=2\r\nend_preset\r\n");
    ASSERT_EQ(Channels(), 3);
    ASSERT_EQ(Samples(1), 5000);

    struct TCase {
        const char* Name;
        int Entry;           // in the channel preset list
        const char* Seconds; // typed, or nullptr
        bool Accept;
        std::int32_t Channels;
        std::int32_t Samples;
        std::int32_t View;
    };
    // The rows share one window, so each starts from what the row before it left. Cancel must keep
    // the layout of voc. Stereo for 2 s at 22050 Hz gives 44100 samples, and duo gives 8000 from 1
    // s at 8000 Hz, with the view its preset names.
    const TCase kCases[] = {
        {"cancel", 3, "9", false, 3, 5000, 0},
        {"stereo for 2 s", 3, "2", true, 2, 44100, 0},
        {"duo", 1, nullptr, true, 2, 8000, 2},
    };
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Capturing by reference is enough: OnCommand returns after the dialog has ended, and c is
        // still in scope until then.
        Later([&] {
            const TWndHandle active = Adapter().GetActiveWindow();
            auto* dialog = dynamic_cast<TNewDlg*>(static_cast<TGenWnd*>(Adapter().GetWindowObject(active)));
            if (dialog == nullptr) {
                ADD_FAILURE() << "no New plot dialog";
                return;
            }
            auto* combo = qobject_cast<QComboBox*>(Adapter().Widget(dialog->GetPresetCombo()));
            combo->setCurrentIndex(c.Entry);
            emit combo->activated(c.Entry);
            // Typed after the entry is picked, because a pick can fill in the duration from the
            // preset and would overwrite it.
            if (c.Seconds != nullptr)
                SetText(dialog->GetDurationEdit(), c.Seconds);
            Adapter().ClickButton(c.Accept ? dialog->GetOkButton() : dialog->GetCancelButton());
        });
        Window->OnCommand(cmd::kNewPlot, 0, {});
        // Stops on a wrong count, before the loop asks for channels that may not exist.
        ASSERT_EQ(Channels(), c.Channels);
        for (std::int32_t ch = 1; ch <= c.Channels; ++ch)
            EXPECT_EQ(Samples(ch), c.Samples);
        EXPECT_EQ(Window->GetState().CurrentView, c.View);
        EXPECT_FALSE(Window->IsWaveShown());
        // The caption still names the opened list, lab.pre, after a new layout.
        EXPECT_EQ(Window->GetCaption(), "VK27 -- lab");
    }
}

} // namespace
} // namespace vk27
