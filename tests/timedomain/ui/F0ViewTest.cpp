// The pitch trace window in the main window on the fake adapter: computed from a pulse train,
// edited between the cursors, saved to and loaded from its pitch file as the wave changes, with
// the questions answered by a scripted prompter; and the epoch plots drawn.
#include "timedomain/ui/F0View.h"

#include "shell/MWndVK27.h"
#include "tests/ScratchFolder.h"
#include "tests/support/FakeWindowAdapter.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/timedomain/EpochTestSource.h"
#include "tests/wavefile/WaveBytes.h"
#include "text/PathName.h"
#include "text/StrDef.h"
#include "timedomain/F0File.h"
#include "timedomain/ui/EpchDlg.h"
#include "timedomain/ui/F0Dlg.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/GenDraw.h"
#include "ui/framework/MsgLoop.h"
#include "wave/WaveDescriptor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {
namespace {

/// One second at 10 kHz: 100 Hz pulses for 0.6 s, then silence.
std::string PulseWave(const std::string& name = "mic")
{
    std::vector<float> values = Pulses(10000, 100, 0.6, 5.0);
    values.resize(10000, 0.0f);
    std::vector<std::int16_t> words;
    for (float v : values)
        words.push_back(static_cast<std::int16_t>(std::nearbyint(v * 32768.0 / 20.0)));
    return test::WaveBlock(
               {"NSAMP=10000", "NCHAN=1", "sample_ms=0.1", "CH=1", "CHname=" + name, "range=20"}) +
           test::Words(words);
}

TRef<IStrIn> Settings(const std::string& lines)
{
    return OpenStrInFromMemory("VK27Settings\r\n" + lines, "VK27Settings");
}

class PitchWindow : public testing::Test {
protected:
    PitchWindow()
    {
        InstallPlatform(&Fake, &Prompter, nullptr);
        Window = New<TMWndVK27>(Folder.Path.string());
        Window->SetEndsMessageLoop(false);
        EXPECT_TRUE(Window->CreateMainWindow());
        Window->Show(true);
        Fake.SetActiveWindow(Window->GetHandle());
    }
    ~PitchWindow() override
    {
        if (Window->HasWindow())
            Window->DestroyPlatformWindow();
        Window.Reset();
        InstallAccelerators({}, nullptr);
        InstallPlatform(nullptr, nullptr, nullptr);
    }

    std::string OpenWave(const std::string& file, const std::string& channel = "mic")
    {
        const std::string path = Folder / file;
        WriteBytes(path, PulseWave(channel));
        EXPECT_TRUE(Window->OpenFile(path, false, false));
        return path;
    }
    /// The next dialog presses the control id after running look.
    void Answer(std::int32_t id = IDOK, std::function<void(TWndHandle dialog)> look = {})
    {
        Fake.LoopScripts.push_back([id, look](TFakeWindowAdapter& fake) {
            const TWndHandle dialog = fake.GetActiveWindow();
            if (look)
                look(dialog);
            if (id != 0)
                fake.ClickButton(GetControl(dialog, id));
        });
    }
    /// Opens the pitch trace from the View menu, confirming its dialog.
    TF0View& OpenPitch()
    {
        Answer();
        EXPECT_TRUE(Fake.TriggerMenuItem(Fake.GetMenu(Window->GetHandle()), cmd::kPitchTrace));
        Fake.DeliverPosted();
        EXPECT_EQ(Window->GetAnalysisCount(), 1);
        return *dynamic_cast<TF0View*>(Window->GetAnalysis(1)->GetView());
    }
    std::vector<float> Trace()
    {
        IWaveImg* image = Window->GetAnalysis(1)->GetTrace().GetImage();
        for (std::int32_t i = 0; i < 100 && image->GetFilled() < image->GetCount(); ++i)
            image->Fill(image->GetCount() - image->GetFilled());
        std::vector<float> values(static_cast<std::size_t>(image->GetFilled()));
        image->ReadValues(values.data(), 0, image->GetFilled());
        return values;
    }
    /// Puts the set's cursors at two times (ms).
    void Cursors(double fromMs, double toMs)
    {
        Window->GetChannel(1)->SetView(0, 9999, static_cast<std::int32_t>(std::nearbyint(fromMs / 0.1)),
                                       static_cast<std::int32_t>(std::nearbyint(toMs / 0.1)));
    }
    /// Presses a button of the open pitch window's dialog, then Cancel unless told.
    void Press(std::int32_t id, std::int32_t close = IDOK)
    {
        Answer(close, [this, id](TWndHandle dialog) { Fake.ClickButton(GetControl(dialog, id)); });
        Window->GetAnalysis(1)->OpenSettings();
    }

    TScratchFolder Folder;
    TFakeWindowAdapter Fake;
    TScriptedPrompter Prompter;
    TRef<TMWndVK27> Window;
};

TEST_F(PitchWindow, ComputedTraceHoldsTheRateOfThePulsesAndNamesItsFileAfterTheWave)
{
    OpenWave("Take1.wav");
    std::string caption;
    Answer(IDOK, [&](TWndHandle dialog) { caption = Fake.Find(dialog)->Text; });
    Window->OnCommand(cmd::kPitchTrace, 0, {});
    Fake.DeliverPosted();
    ASSERT_EQ(Window->GetAnalysisCount(), 1);
    EXPECT_EQ(caption, "Pitch trace");
    auto* view = dynamic_cast<TF0View*>(Window->GetAnalysis(1)->GetView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsComputed());
    // The name follows the wave, its case kept.
    EXPECT_EQ(view->GetPitchName(), Folder / "Take1.F0");
    const std::vector<float> trace = Trace();
    ASSERT_FALSE(trace.empty());
    const double dtMs = view->TracePeriodMs();
    EXPECT_NEAR(trace[static_cast<std::size_t>(300.0 / dtMs)], 100.0, 1.1);
    EXPECT_EQ(trace[static_cast<std::size_t>(900.0 / dtMs)], 0.0f);
    // Drawn from its bottom with the settings' tick.
    EXPECT_EQ(Window->GetAnalysis(1)->GetTrace().GetYShift(), -32768);
    EXPECT_EQ(Window->GetAnalysis(1)->GetTrace().GetYTic(), 100.0f);
    EXPECT_EQ(view->GetActions(), (std::vector<std::string>{"Interp", "Replot", "Epoch"}));
}

TEST_F(PitchWindow, SettingsLinesAreTakenWithinTheirLimits)
{
    struct TCase {
        const char* Lines;
        float Range, Tic;
        std::int32_t Major;
        bool Epochs, Module;
        std::int32_t Channel;
    };
    const TCase cases[] = {
        {"", 2000.0f, 100.0f, 0, false, false, 0},
        {"F0_range=500\r\nytic=50\r\nymaj=5\r\nepoch_cursors", 500.0f, 50.0f, 5, true, false, 0},
        {"F0_range=0\r\nytic=-1\r\nymaj=-1", 2000.0f, 100.0f, 0, false, false, 0},
        // The module's lines are its own: a "CH=" inside it is not the window's.
        {"module:filt\r\nlib=x.so\r\nCH=2\r\nend_module\r\nytic=20", 2000.0f, 20.0f, 0, false, true, 0},
        {"CH=1", 2000.0f, 100.0f, 0, false, false, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lines);
        TRef<TF0View> view(New<TF0View>(Settings(c.Lines).Get()));
        EXPECT_EQ(view->GetF0Range(), c.Range);
        EXPECT_EQ(view->GetYTic(), c.Tic);
        EXPECT_EQ(view->GetYMaj(), c.Major);
        EXPECT_EQ(view->HasEpochCursors(), c.Epochs);
        EXPECT_EQ(view->HasModule(), c.Module);
        EXPECT_EQ(view->GetSettingsChannel(), c.Channel);
    }
    TRef<TF0View> a(New<TF0View>(Settings("F0_range=500").Get()));
    TRef<TF0View> b(New<TF0View>(Settings("F0_range=500").Get()));
    TRef<TF0View> c(New<TF0View>(Settings("F0_range=600").Get()));
    EXPECT_TRUE(a->SameAs(b.Get()));
    EXPECT_FALSE(a->SameAs(c.Get()));
}

TEST_F(PitchWindow, MarkZeroAndInterpWorkBetweenTheCursorsAndNeedTwoPoints)
{
    OpenWave("take.wav");
    TF0View& view = OpenPitch();
    const std::vector<float> before = Trace();
    const double dtMs = view.TracePeriodMs();
    const auto at = [&](double ms) { return Trace()[static_cast<std::size_t>(std::nearbyint(ms / dtMs))]; };

    // Cursors on one sample: nothing to mark, interpolate or divide by.
    Cursors(200.0, 200.0);
    view.Mark();
    view.Interpolate();
    EXPECT_FALSE(view.IsEdited());
    EXPECT_EQ(Trace(), before);

    // Ten milliseconds apart: one period of 100 Hz, and the initial cursor moves on to the final.
    Cursors(700.0, 710.0);
    Press(TF0Dlg::kMarkId);
    EXPECT_TRUE(view.IsEdited());
    EXPECT_NEAR(at(705.0), 100.0, 0.07);
    EXPECT_EQ(at(690.0), 0.0f);
    EXPECT_EQ(Window->GetChannel(1)->GetCursor1(), 7100);

    Cursors(250.0, 350.0);
    Press(TF0Dlg::kZeroId);
    EXPECT_EQ(at(300.0), 0.0f);
    EXPECT_NEAR(at(240.0), 100.0, 1.1);

    // A line between the values at the cursors: from about 100 Hz down to the 0 just zeroed.
    Cursors(200.0, 300.0);
    view.Interpolate();
    const float start = at(200.0);
    EXPECT_NEAR(at(250.0), start / 2.0f, 1.0f);
    EXPECT_EQ(at(300.0), 0.0f);
}

TEST_F(PitchWindow, ReplotComputesTheStretchAgainAndEpochCursorsMarkTheFrames)
{
    OpenWave("take.wav");
    TF0View& view = OpenPitch();
    const double dtMs = view.TracePeriodMs();
    const auto at = [&](double ms) { return Trace()[static_cast<std::size_t>(std::nearbyint(ms / dtMs))]; };
    Cursors(250.0, 350.0);
    view.Zero();
    ASSERT_EQ(at(300.0), 0.0f);
    // The new finder settles in the 100 ms before the stretch; the rest of the trace stays.
    Answer(TViewDlg::kActionId, [&](TWndHandle dialog) {
        const TWndHandle list = GetControl(dialog, TViewDlg::kActionListId);
        SelectListItem(list, TF0View::kReplot);
        Fake.SendMessage(dialog, WM_COMMAND, MakeWParam(TViewDlg::kActionListId, CBN_SELCHANGE), list.Pack());
    });
    Window->GetAnalysis(1)->OpenSettings();
    EXPECT_NEAR(at(300.0), 100.0, 1.1);
    EXPECT_NEAR(at(260.0), 100.0, 1.1);
    EXPECT_EQ(at(900.0), 0.0f);
    EXPECT_TRUE(view.IsEdited());

    // With epoch_cursors the finder's frames are marked on the channel once it is done.
    Window->CloseAnalysesFrom(1);
    ASSERT_EQ(Window->OpenPitchTrace(Settings("epoch_cursors").Get(), false), 1);
    Trace();
    auto* marks = dynamic_cast<ICurList*>(Window->GetChannel(1)->GetAttachment());
    ASSERT_NE(marks, nullptr);
    EXPECT_GT(marks->Count(), 40);
    for (std::int32_t i = 2; i <= marks->Count(); ++i)
        EXPECT_GT(marks->Get(i, 1), marks->Get(i - 1, 1));
    EXPECT_LT(marks->Get(marks->Count(), 1), 10000);
}

TEST_F(PitchWindow, SavedTraceIsLoadedWhenItsWaveIsOpenedAgain)
{
    const std::string wave = OpenWave("take.wav");
    TF0View& view = OpenPitch();
    Cursors(250.0, 350.0);
    Press(TF0Dlg::kZeroId);
    const std::vector<float> edited = Trace();
    Press(TF0Dlg::kSavePitchId);
    EXPECT_FALSE(view.IsEdited());
    const std::string name = Folder / "take.F0";
    const std::string text = ReadBytes(name);
    EXPECT_EQ(text.rfind("0.000\t0.000\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n250.000\t0.000\r\n"), std::string::npos) << text;

    // Another wave and back: the pitch file of the first is loaded, not computed.
    OpenWave("other.wav");
    EXPECT_EQ(view.GetPitchName(), Folder / "other.F0");
    EXPECT_TRUE(view.IsComputed());
    ASSERT_TRUE(Window->OpenFile(wave, false, false));
    EXPECT_FALSE(view.IsComputed());
    // The finder left the last part frame out, which the file holds as 0 to the channel's end.
    const std::vector<float> loaded = Trace();
    ASSERT_EQ(loaded.size(), 10000u);
    ASSERT_LT(edited.size(), loaded.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
        ASSERT_EQ(loaded[i], i < edited.size() ? edited[i] : 0.0f) << i;
    EXPECT_TRUE(Prompter.Boxes.empty());

    // A file written elsewhere with a lower-case extension is found as well.
    WriteBytes(Folder / "third.f0", "0.000\t0.000\r\n100.000\t150.000\r\n");
    OpenWave("third.wav");
    EXPECT_FALSE(view.IsComputed());
    EXPECT_NEAR(Trace()[static_cast<std::size_t>(std::nearbyint(200.0 / view.TracePeriodMs()))], 150.0, 0.07);
}

TEST_F(PitchWindow, EditedTraceAsksToBeSavedWhenTheWaveChanges)
{
    OpenWave("take.wav");
    TF0View& view = OpenPitch();
    const std::string name = Folder / "take.F0";
    struct TCase {
        const char* Name;
        std::vector<std::int32_t> Answers;
        bool Saved, Followed;
    };
    const TCase cases[] = {
        {"no", {IDNO}, false, true},
        {"yes", {IDYES}, true, true},
        // Cancel keeps the edited trace and its name.
        {"cancel", {IDCANCEL}, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::remove(name.c_str());
        ASSERT_TRUE(Window->OpenFile(Folder / "take.wav", false, false));
        ASSERT_EQ(view.GetPitchName(), name);
        Cursors(250.0, 350.0);
        view.Zero();
        ASSERT_TRUE(view.IsEdited());
        Prompter.Boxes.clear();
        Prompter.BoxAnswers.assign(c.Answers.begin(), c.Answers.end());
        OpenWave("next.wav");
        ASSERT_EQ(Prompter.Boxes.size(), 1u);
        EXPECT_EQ(Prompter.Boxes[0].Text, "Save " + name + "?");
        EXPECT_EQ(Prompter.Boxes[0].Caption, "Pitch trace");
        EXPECT_EQ(Prompter.Boxes[0].Flags & 0xF, MB_YESNOCANCEL);
        EXPECT_EQ(FindExistingName(name).empty(), !c.Saved);
        EXPECT_EQ(view.GetPitchName(), c.Followed ? Folder / "next.F0" : name);
        EXPECT_EQ(view.IsEdited(), !c.Followed);
        std::remove((Folder / "next.F0").c_str());
    }

    // A save that fails says so, and OK goes on to the new wave without it.
    ASSERT_TRUE(Window->OpenFile(Folder / "take.wav", false, false));
    view.Zero();
    Prompter.Boxes.clear();
    Prompter.BoxAnswers = {IDYES, IDOK};
    view.SetPitchName(Folder / "missing/take.F0");
    OpenWave("next.wav");
    ASSERT_EQ(Prompter.Boxes.size(), 2u);
    EXPECT_EQ(Prompter.Boxes[1].Text, "Unable to write " + (Folder / "missing/take.F0"));
    EXPECT_EQ(Prompter.Boxes[1].Flags & 0xF, MB_OKCANCEL);
    // The name follows the wave into the folder the user chose for the pitch files.
    EXPECT_EQ(view.GetPitchName(), Folder / "missing/next.F0");
}

TEST_F(PitchWindow, OpenAndComputeAskBeforeTheyOverwriteChanges)
{
    OpenWave("take.wav");
    TF0View& view = OpenPitch();
    WriteBytes(Folder / "take.F0", "0.000\t120.000\r\n");
    Cursors(250.0, 350.0);
    view.Zero();

    // Cancel, the default, keeps the edits.
    Prompter.BoxAnswers = {IDCANCEL};
    Press(TF0Dlg::kOpenId);
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "Overwrite changes?");
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Open pitch trace");
    EXPECT_EQ(Prompter.Boxes[0].Flags, static_cast<std::uint32_t>(MB_OKCANCEL | MB_DEFBUTTON2));
    EXPECT_TRUE(view.IsEdited());

    Prompter.BoxAnswers = {IDOK};
    Press(TF0Dlg::kOpenId);
    EXPECT_FALSE(view.IsEdited());
    EXPECT_FALSE(view.IsComputed());
    EXPECT_NEAR(Trace()[100], 120.0, 0.07);

    // A name that cannot be opened leaves the trace and says so; Cancel takes the old name back.
    Prompter.Boxes.clear();
    Answer(IDCANCEL, [&](TWndHandle dialog) {
        SetText(GetControl(dialog, TF0Dlg::kNameId), Folder / "none.F0");
        Fake.ClickButton(GetControl(dialog, TF0Dlg::kOpenId));
    });
    Window->GetAnalysis(1)->OpenSettings();
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "Unable to open " + (Folder / "none.F0"));
    EXPECT_EQ(view.GetPitchName(), Folder / "take.F0");
    EXPECT_NEAR(Trace()[100], 120.0, 0.07);

    view.Zero();
    Prompter.Boxes.clear();
    Prompter.BoxAnswers = {IDOK};
    Press(TF0Dlg::kComputeId);
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Compute pitch trace");
    EXPECT_TRUE(view.IsComputed());

    // A name in a folder that does not exist is refused on OK.
    Prompter.Boxes.clear();
    Answer(IDCANCEL, [&](TWndHandle dialog) {
        SetText(GetControl(dialog, TF0Dlg::kNameId), Folder / "none/x.F0");
        Fake.ClickButton(GetControl(dialog, IDOK));
    });
    Window->GetAnalysis(1)->OpenSettings();
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Pitch trace selection");
    EXPECT_EQ(view.GetPitchName(), Folder / "take.F0");
}

/// A module filter standing for a plug-in: the high-passed channel's description, with a range.
class TRangeModule : public IWaveFilterC {
public:
    explicit TRangeModule(double range) : Range(range) {}
    void GetDescriptor(IWaveDescriptorC** descriptor) override
    {
        TRef<IWaveDescriptorC> in;
        if (Input)
            Input->GetDescriptor(in.Out());
        TWaveDescriptorC* d = CopyDescriptor(in.Get());
        d->SetRange(Range);
        d->AddRef();
        *descriptor = d;
    }
    void Read(float* buffer, std::int32_t count, std::int32_t* got) override
    {
        if (Input)
            Input->Read(buffer, count, got);
    }
    void Close() override {}
    TBoolC AtEnd() override { return !Input || Input->AtEnd(); }
    void SetHold(TBoolC) override {}
    void Connect(IWaveSourceC** sources, std::int32_t count) override
    {
        Input = TRef<IWaveSourceC>::Adopt(count > 0 ? sources[0] : nullptr);
    }
    void SetParams(const double*, std::int32_t) override {}
    void SetConsole(IConsoleOutC*) override {}
    void SetNumStream(INumStreamC*) override {}

private:
    double Range;
    TRef<IWaveSourceC> Input;
};

TEST_F(PitchWindow, ModuleTraceGivesItsRangeOnlyWhenUsable)
{
    OpenWave("take.wav");
    for (double range : {0.0, std::nan(""), -5.0, 500.0}) {
        SCOPED_TRACE(range);
        TRef<TF0View> view(New<TF0View>(Settings("module:filt\r\nlib=x.so\r\nend_module").Get()));
        view->SetModuleFilterMaker([range](IStrIn&) { return TRef<IWaveFilterC>(New<TRangeModule>(range)); });
        Answer();
        ASSERT_EQ(Window->OpenAnalysis(view.Get(), true), 1);
        EXPECT_TRUE(view->IsComputed());
        EXPECT_EQ(view->GetF0Range(), range == 500.0 ? 500.0f : 2000.0f);
        Window->CloseAnalysesFrom(1);
    }
}

TEST_F(PitchWindow, EpochPlotsFollowTheFinderFromTheCursorAndPutItBack)
{
    OpenWave("take.wav");
    TF0View& view = OpenPitch();
    Cursors(300.0, 400.0);
    std::int32_t cursorShown = 0, cursorNext = 0;
    // The action runs from the dialog of the open window: Epoch, then Next, then closed.
    Answer(0, [&](TWndHandle dialog) {
        const TWndHandle list = GetControl(dialog, TViewDlg::kActionListId);
        SelectListItem(list, TF0View::kEpoch);
        Fake.SendMessage(dialog, WM_COMMAND, MakeWParam(TViewDlg::kActionListId, CBN_SELCHANGE), list.Pack());
        Fake.LoopScripts.push_back([&](TFakeWindowAdapter& fake) {
            const TWndHandle epochs = fake.GetActiveWindow();
            EXPECT_EQ(fake.Find(epochs)->Text, "Epoch plots");
            cursorShown = Window->GetChannel(1)->GetCursor1();
            fake.ClickButton(GetControl(epochs, TEpochDlg::kNextId));
            cursorNext = Window->GetChannel(1)->GetCursor1();
            fake.ClickButton(GetControl(epochs, IDCANCEL));
        });
        Fake.ClickButton(GetControl(dialog, TViewDlg::kActionId));
    });
    Window->GetAnalysis(1)->OpenSettings();
    EXPECT_GT(cursorShown, 3000);
    EXPECT_LT(cursorShown, 3000 + 300);
    EXPECT_GT(cursorNext, cursorShown);
    // Closed, the cursor is back.
    EXPECT_EQ(Window->GetChannel(1)->GetCursor1(), 3000);
    EXPECT_EQ(view.GetSelectedAction(), TF0View::kEpoch);
}

TEST(EpochPlots, FourPlotsOnTheirSpansWithTheMarks)
{
    // A voiced frame of the finder on 100 Hz pulses at 10 kHz.
    TEpochTracePlot plot;
    TRef<TEpochACF> finder(New<TEpochACF>(2000.0));
    finder->SetTracePlot(&plot);
    TRef<TMemorySource> source(New<TMemorySource>(Pulses(10000, 100, 0.3, 5.0), 0.1));
    finder->Connect(source.Get());
    for (std::int32_t i = 0; i < 20 && !(plot.HasCorrelation() && plot.FrameStart() > 1000); ++i) {
        std::int32_t a = 0, b = 0, c = 0, d = 0;
        double f0 = 0.0;
        finder->FindNext(&a, &b, &f0, &c, &d);
    }
    ASSERT_TRUE(plot.HasResidual());
    ASSERT_TRUE(plot.HasCorrelation());

    TFakeWindowAdapter fake;
    TScriptedPrompter prompter;
    InstallPlatform(&fake, &prompter, nullptr);
    TWndBitmap bitmap;
    bitmap.Resize(700, 500);
    TWndDraw draw;
    draw.AttachBitmap(bitmap);
    plot.Draw(draw, 0, 0);
    draw.Detach();
    InstallPlatform(nullptr, nullptr, nullptr);

    // Every line lies inside one of the four plots; each plot got its trace.
    std::vector<std::int32_t> linesIn(4, 0);
    std::int32_t redMarks = 0;
    for (const auto& call : fake.DrawCalls) {
        if (call.What != "line")
            continue;
        std::int32_t in = -1;
        for (std::int32_t k = 0; k < 4; ++k) {
            const TRect r = TEpochTracePlot::PlotRect(k, 0, 0);
            if (std::min(call.A, call.C) >= r.Left && std::max(call.A, call.C) < r.Right &&
                std::min(call.B, call.D) >= r.Top && std::max(call.B, call.D) < r.Bottom)
                in = k;
        }
        ASSERT_GE(in, 0) << call.A << "," << call.B << " " << call.C << "," << call.D;
        ++linesIn[static_cast<std::size_t>(in)];
        redMarks += call.Colour == RGB(200, 0, 0) && call.A == call.C ? 1 : 0;
    }
    for (std::int32_t k = 0; k < 4; ++k)
        EXPECT_GT(linesIn[static_cast<std::size_t>(k)], 20) << k;
    // The epoch, the hop and the advance in the residual, the lag in the correlation.
    EXPECT_GE(redMarks, 2);
    // The time axis: 0 ms at the left edge, 33 ms at the right; values clamp to the plot.
    const TRect r = TEpochTracePlot::PlotRect(1, 0, 0);
    EXPECT_EQ(TEpochTracePlot::TimeX(r, 0.0), 0);
    EXPECT_EQ(TEpochTracePlot::TimeX(r, 33.0), 669);
    EXPECT_EQ(TEpochTracePlot::ValueY(r, 10.0, -1.0, 1.0), r.Top);
    EXPECT_EQ(TEpochTracePlot::ValueY(r, -10.0, -1.0, 1.0), r.Bottom - 1);
    EXPECT_EQ(TEpochTracePlot::ValueY(r, std::nan(""), -1.0, 1.0), r.Bottom - 1);
}

} // namespace
} // namespace vk27
