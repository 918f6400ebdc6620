// The plot window on the fake adapter: the layout of its client area, its keys, view presets and
// the per-channel drawing presets, with waves read through the real channel set.
#include "shell/MWndPlot.h"
#include "shell/MWndVK27.h"
#include "tests/FileSizeLimit.h"
#include "tests/ScratchFolder.h"
#include "tests/shell/MainWndFixture.h"
#include "tests/support/FakeWindowAdapter.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/wavefile/WaveBytes.h"
#include "text/PathName.h"
#include "timedomain/ui/RMSDlg.h"
#include "timedomain/ui/RMSView.h"
#include "timedomain/ui/ViewDlg.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/GenMenu.h"
#include "ui/framework/MsgLoop.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace vk27 {
namespace {

struct TLayoutCase {
    const char* Name;
    TPlotLayoutIn In;
    std::int32_t ZoomX, ScrollX;
    bool HasLayer;
    TRect Layer;
    std::int32_t U, V;
    TRect Status;
    std::int32_t ZoomWidth = 184, ScrollWidth = 250;
};

// W, H, status height, channels, analyses, readouts, labels, A, B.
const TLayoutCase kLayoutCases[] = {
    // Narrow: the zoom panel starts right of the Next button (which ends at 304) and narrows to
    // the window's edge, and so does the scroll bar; one channel fills the area above the status bar.
    {"narrow_one_channel",
     {400, 300, 20, 1},
     304,
     240,
     true,
     {0, 48, 400, 280},
     125,
     99,
     {0, 280, 400, 300},
     96,
     160},
    {"narrow_edge",
     {487, 300, 20, 1},
     304,
     240,
     true,
     {0, 48, 487, 280},
     125,
     99,
     {0, 280, 487, 300},
     183,
     247},
    {"wide_edge",
     {488, 300, 20, 1},
     304,
     240,
     true,
     {0, 48, 488, 280},
     125,
     99,
     {0, 280, 488, 300},
     184,
     248},
    // A alone gets the lower two thirds (m / 3 + 48)...
    {"tf_a_one_channel",
     {600, 420, 20, 1, 0, 0, false, true},
     416,
     240,
     true,
     {0, 48, 600, 165},
     165,
     126,
     {0, 400, 600, 420}},
    // ...but at most 512 pixels; B below A takes no more than 1024 for both.
    {"tf_a_tall",
     {1000, 1000, 20, 1, 0, 0, false, true},
     816,
     375,
     true,
     {0, 48, 1000, 468},
     468,
     255,
     {0, 980, 1000, 1000}},
    {"tf_a_and_b",
     {1000, 1000, 20, 1, 0, 0, false, true, true},
     816,
     375,
     true,
     {0, 48, 1000, 255},
     468,
     255,
     {0, 980, 1000, 1000}},
    // Four channels: l = 8 takes the middle split.
    {"four_channels_tf_a",
     {800, 500, 20, 4, 0, 0, false, true},
     616,
     275,
     true,
     {0, 48, 800, 264},
     264,
     192,
     {0, 480, 800, 500}},
    // A channel weighs 2 and an analysis window 3.
    {"analysis_shares",
     {800, 500, 20, 2, 1},
     616,
     275,
     true,
     {0, 48, 800, 294},
     264,
     192,
     {0, 480, 800, 500}},
    // Three readout windows take two rows, the label plot 25 more.
    {"readouts_and_labels",
     {800, 500, 20, 2, 0, 3, true},
     616,
     275,
     true,
     {0, 48, 800, 415},
     170,
     129,
     {0, 480, 800, 500}},
    {"no_channels", {800, 500, 20, 0}, 616, 275, false, {}, 48, 48, {0, 480, 800, 500}},
    // Smaller than the bars: nothing gets a negative size.
    // The panels keep their buttons' width however narrow the window.
    {"tiny_client",
     {100, 30, 20, 2, 0, 3, true, true, true},
     304,
     240,
     true,
     {0, 48, 100, 48},
     48,
     48,
     {0, 10, 100, 30},
     34,
     48},
    {"no_client", {-10, -10, 20, 1}, 304, 240, true, {0, 48, 0, 48}, 48, 48, {0, 0, 0, 0}, 34, 48},
    // Analyses without plots share the area by themselves; with window A they end at u.
    {"analyses_only", {800, 500, 20, 0, 2}, 616, 275, false, {}, 264, 192, {0, 480, 800, 500}},
    {"four_analyses_tf_a",
     {800, 500, 20, 1, 4, 0, false, true},
     616,
     275,
     true,
     {0, 48, 800, 82},
     288,
     240,
     {0, 480, 800, 500}},
};

class PlotLayout : public testing::TestWithParam<TLayoutCase> {};

TEST_P(PlotLayout, PlacesTheWindows)
{
    const TLayoutCase& c = GetParam();
    const TPlotLayout layout = ComputePlotLayout(c.In);
    EXPECT_EQ(layout.ZoomX, c.ZoomX);
    EXPECT_EQ(layout.ZoomWidth, c.ZoomWidth);
    EXPECT_EQ(layout.ScrollX, c.ScrollX);
    EXPECT_EQ(layout.ScrollWidth, c.ScrollWidth);
    EXPECT_EQ(layout.HasLayer, c.HasLayer);
    if (c.HasLayer) {
        EXPECT_EQ(layout.Layer, c.Layer);
    }
    EXPECT_EQ(layout.U, c.U);
    EXPECT_EQ(layout.V, c.V);
    EXPECT_EQ(layout.Status, c.Status);
    EXPECT_GE(layout.Layer.Bottom, layout.Layer.Top);
    EXPECT_GE(layout.Layer.Right, layout.Layer.Left);
    // The analysis windows follow the plots without gap, each 3/2 of a plot, to the end.
    std::int32_t top = c.HasLayer ? layout.Layer.Bottom : 48;
    for (std::int32_t j = 0; j < c.In.Analyses; ++j) {
        const TRect& window = layout.Analyses[static_cast<std::size_t>(j)];
        EXPECT_EQ(window.Top, top) << j;
        EXPECT_EQ(window.Right, std::max(0, c.In.Width)) << j;
        top = window.Bottom;
    }
    if (c.In.Analyses > 0) {
        EXPECT_EQ(top, layout.PlotEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotLayout, testing::ValuesIn(kLayoutCases),
                         [](const auto& row) { return std::string(row.param.Name); });

/// An own-format wave file: the entries (signature first, NUL after each) in a 1024-byte
/// block that ends with Ctrl-Z, then the samples.
std::string OwnWave(const std::vector<std::string>& entries, std::int32_t words)
{
    std::string block = "QMRA92";
    block.push_back('\0');
    for (const std::string& entry : entries) {
        block += entry;
        block.push_back('\0');
    }
    block.resize(1024, '\0');
    block.back() = 26;
    return block + test::Words(test::Ramp(words));
}

/// Settings lines as a view preset's section gives them.
TRef<IStrIn> Settings(const std::string& lines)
{
    return OpenStrInFromMemory("VK27Settings\r\n" + lines, "VK27Settings");
}

class PlotWindow : public TMainWndFixture {
protected:
    /// Opens a wave of named channels (400 frames of a ramp at 10 kHz).
    void OpenWave(const std::string& file, const std::vector<std::string>& names)
    {
        std::vector<std::string> entries = {"NCHAN=" + std::to_string(names.size()), "sample_ms=0.1"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            entries.push_back("CH=" + std::to_string(i + 1));
            entries.push_back("CHname=" + names[i]);
        }
        const auto channels = static_cast<std::int32_t>(names.size());
        ASSERT_TRUE(Window->OpenFile(Write(file, OwnWave(entries, channels * 400)), false, false));
        ASSERT_EQ(Window->ChannelCount(), channels);
    }
    /// Opens a preset list made of these lines (after its signature).
    void OpenList(const std::string& body)
    {
        ASSERT_TRUE(Window->OpenFile(Write("views.pre", "VK27PresetList\r\n" + body), false, false));
    }
    bool Key(std::uint32_t key, std::uint32_t modifiers = 0)
    {
        return TranslateKey(Window->GetHandle(), key, modifiers);
    }
    /// Where a child window sits in its parent.
    TRect Placed(TWndHandle window)
    {
        const TFakeWindowAdapter::TWindow* w = Fake.Find(window);
        if (w == nullptr)
            return {};
        return {w->Params.X, w->Params.Y, w->Params.X + w->Client.Right, w->Params.Y + w->Client.Bottom};
    }
    void Resize(std::int32_t width, std::int32_t height)
    {
        Fake.MoveWindow(Window->GetHandle(), 0, 0, width, height, true);
    }
};

TEST_F(PlotWindow, PlotsFillTheAreaBetweenTheBars)
{
    OpenWave("two.wav", {"Audio", "Flow"});
    struct TSize2 {
        std::int32_t Width, Height;
    };
    for (const TSize2 size : {TSize2{400, 300}, TSize2{800, 501}}) {
        SCOPED_TRACE(size.Width);
        Resize(size.Width, size.Height);
        const std::int32_t bottom = size.Height - TMWndPlot::kStatusHeight;
        const std::int32_t middle = 48 + (bottom - 48) / 2;
        EXPECT_EQ(Placed(Window->GetPlots().GetPane(1)->GetHandle()), (TRect{0, 48, size.Width, middle}));
        EXPECT_EQ(Placed(Window->GetPlots().GetPane(2)->GetHandle()), (TRect{0, middle, size.Width, bottom}));
        EXPECT_EQ(Placed(Window->GetStatusBar()), (TRect{0, bottom, size.Width, size.Height}));
        // Nothing covers the Next button; the zoom panel's buttons stay inside the window.
        const std::int32_t zoomX = std::max(size.Width - 184, 304);
        EXPECT_EQ(Placed(Window->GetZoom().GetHandle()),
                  (TRect{zoomX, 0, std::min(zoomX + 184, size.Width), 22}));
        EXPECT_GE(zoomX, Placed(Window->GetNextButton()).Right);
        EXPECT_EQ(Placed(Window->GetZoom().GetZoomInButton()).Right, std::min(184, size.Width - zoomX));
    }
}

TEST_F(PlotWindow, KeysDriveZoomCursorsScaleAndChannel)
{
    OpenWave("two.wav", {"Audio", "Flow"});
    Fake.SendMessage(Window->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    TWaveObj& wave = *Window->GetChannel(1);
    wave.SetCursor1(100);
    wave.SetCursor2(200);
    ASSERT_TRUE(Key(VK_NEXT));
    EXPECT_EQ(wave.GetViewFirst(), 100);
    EXPECT_EQ(wave.GetViewLast(), 200);
    ASSERT_TRUE(Key(VK_PRIOR));
    EXPECT_EQ(wave.GetViewFirst(), 0);
    EXPECT_EQ(wave.GetViewLast(), 399);

    // Ctrl+Left picks the initial cursor, which Right and Left then move (400 samples over 500
    // columns: a sample a step).
    ASSERT_TRUE(Key(VK_LEFT, kKeyControl));
    EXPECT_EQ(Window->GetCursorPanel().GetSelected(), 1);
    ASSERT_TRUE(Key(VK_RIGHT));
    EXPECT_EQ(wave.GetCursor1(), 101);
    EXPECT_EQ(wave.GetCursor2(), 200);
    ASSERT_TRUE(Key(VK_RIGHT, kKeyControl));
    EXPECT_EQ(Window->GetCursorPanel().GetSelected(), 2);
    ASSERT_TRUE(Key(VK_LEFT));
    EXPECT_EQ(wave.GetCursor1(), 101);
    EXPECT_EQ(wave.GetCursor2(), 199);

    // End goes down to the last channel and stays there, Home back up; Up and Down change the
    // scale of the selected channel only.
    const struct {
        std::uint32_t Key;
        std::int32_t Selected;
        std::int32_t YExp1, YExp2;
    } kSteps[] = {
        {VK_END, 2, 12, 12},  {VK_END, 2, 12, 12},  {VK_UP, 2, 12, 11},
        {VK_HOME, 1, 12, 11}, {VK_HOME, 1, 12, 11}, {VK_DOWN, 1, 13, 11},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.Key);
        ASSERT_TRUE(Key(step.Key));
        EXPECT_EQ(Window->GetSelector().GetCurrent(), step.Selected);
        EXPECT_EQ(Window->GetMultiCh().GetSelected(), step.Selected);
        EXPECT_EQ(Window->GetChannel(1)->GetYExp(), step.YExp1);
        EXPECT_EQ(Window->GetChannel(2)->GetYExp(), step.YExp2);
    }
}

TEST_F(PlotWindow, CursorStepsReachTheLastColumnAfterAResize)
{
    OpenWave("two.wav", {"Audio", "Flow"});
    Fake.SendMessage(Window->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    TWaveObj& wave = *Window->GetChannel(1);
    for (const std::int32_t width : {1000, 300, 700}) {
        SCOPED_TRACE(width);
        Resize(width, 400);
        ASSERT_EQ(wave.GetPixelCount(), width);
        // The final cursor, stepped back and then right, reaches the view's last sample on the
        // last column of the new width (a step further it would wrap round to the initial one).
        ASSERT_TRUE(Key(VK_RIGHT, kKeyControl));
        for (int step = 0; step < 50; ++step)
            ASSERT_TRUE(Key(VK_LEFT));
        ASSERT_LT(wave.GetCursor2(), wave.GetViewLast());
        for (int step = 0; step < 2 * width && wave.GetCursor2() < wave.GetViewLast(); ++step)
            ASSERT_TRUE(Key(VK_RIGHT));
        EXPECT_EQ(wave.GetCursor2(), wave.GetViewLast());
        EXPECT_EQ(wave.SampleToPixel(wave.GetCursor2()), width);
    }
}

TEST_F(PlotWindow, WheelScrollsInTimeAndZoomsAboutThePointerWithControl)
{
    ASSERT_TRUE(
        Window->OpenFile(Write("long.wav", OwnWave({"NCHAN=1", "sample_ms=0.1"}, 20000)), false, false));
    Resize(800, 400);
    TWaveObj& wave = *Window->GetChannel(1);
    ASSERT_EQ(wave.GetPixelCount(), 800);
    const auto turn = [&](std::int32_t delta, bool control, std::int32_t x) {
        const std::uint64_t wParam = (static_cast<std::uint64_t>(static_cast<std::uint16_t>(delta)) << 16) |
                                     (control ? MK_CONTROL : 0);
        Fake.SendMessage(Window->GetHandle(), WM_MOUSEWHEEL, wParam, MakeLParam(x, 200));
    };
    // The whole wave shown: the wheel has nothing to scroll, and Ctrl+wheel toward the user
    // nothing to zoom out to.
    turn(-kWheelDelta, false, 400);
    turn(-kWheelDelta, true, 400);
    EXPECT_EQ(wave.GetViewFirst(), 0);
    EXPECT_EQ(wave.GetViewLast(), 19999);

    // Ctrl+wheel away from the user: half the view about the sample under the pointer, one
    // level of the zoom stack, and the scroll bar appears.
    const std::int32_t under = wave.PixelToSample(200);
    turn(kWheelDelta, true, 200);
    EXPECT_EQ(Window->GetZoom().GetDepth(), 1);
    EXPECT_EQ(wave.GetViewLast() - wave.GetViewFirst(), 19999 / 2);
    EXPECT_NEAR(wave.SampleToPixel(under), 200, 1);
    EXPECT_TRUE(Window->GetScrollBar().IsShown());
    // Turns short of a notch add up: three thirds zoom once more.
    for (int i = 0; i < 3; ++i)
        turn(kWheelDelta / 3, true, 200);
    EXPECT_EQ(Window->GetZoom().GetDepth(), 2);
    EXPECT_NEAR(wave.SampleToPixel(under), 200, 1);
    const std::int32_t span = wave.GetViewLast() - wave.GetViewFirst();

    // The wheel toward the user moves later by an eighth of the strip (100 columns), away
    // from the user back again; the span stays.
    const std::int32_t first = wave.GetViewFirst();
    const std::int32_t step = wave.PixelToSample(100) - first;
    turn(-kWheelDelta, false, 0);
    EXPECT_EQ(wave.GetViewFirst(), first + step);
    EXPECT_EQ(wave.GetViewLast() - wave.GetViewFirst(), span);
    turn(kWheelDelta, false, 0);
    EXPECT_EQ(wave.GetViewFirst(), first);

    // Ctrl+wheel toward the user doubles the view about the pointer and leaves the level it
    // reaches (the halvings' rounding aside); Page Up goes back along the same stack as the keys'
    // zoom.
    turn(-kWheelDelta, true, 200);
    EXPECT_EQ(Window->GetZoom().GetDepth(), 1);
    EXPECT_EQ(wave.GetViewLast() - wave.GetViewFirst(), 19999 / 2);
    EXPECT_NEAR(wave.SampleToPixel(under), 200, 1);
    Fake.SendMessage(Window->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    ASSERT_TRUE(Key(VK_PRIOR));
    EXPECT_EQ(Window->GetZoom().GetDepth(), 0);
    EXPECT_EQ(wave.GetViewFirst(), 0);
    EXPECT_EQ(wave.GetViewLast(), 19999);
}

TEST_F(PlotWindow, SelectorAndPanelsSitInTheControlBar)
{
    OpenWave("two.wav", {"Audio", "Flow"});
    Resize(800, 400);
    EXPECT_EQ(Placed(Window->GetSelector().GetHandle()), (TRect{2, 24, 58, 46}));
    EXPECT_EQ(Placed(Window->GetCursorPanel().GetHandle()), (TRect{58, 0, 232, 22}));
    EXPECT_EQ(Placed(Window->GetScalePanel().GetHandle()), (TRect{58, 24, 188, 46}));
    EXPECT_EQ(Placed(Window->GetScrollBar().GetHandle()), (TRect{275, 24, 525, 46}));
    // The status label in the gap of the second row, seen beside the panels, not under them.
    EXPECT_EQ(Placed(Window->GetStatusLabel()), (TRect{192, 27, 236, 46}));
    Resize(400, 300);
    EXPECT_GE(Placed(Window->GetScrollBar().GetHandle()).Left, 236);
    // The selector shows for two channels; its number selects the channel.
    EXPECT_TRUE(Fake.IsWindowVisible(Window->GetSelector().GetHandle()));
    Window->GetSelector().SetCurrent(2);
    Window->OnCommand(plotcmd::kSelector, 0, {});
    EXPECT_EQ(Window->GetMultiCh().GetSelected(), 2);
}

// Views of one preset list, tested against a two-channel wave of Audio and Flow.
const char kViews[] =
    "preset:view=ch3\r\nCH=3\r\nend_preset\r\n"
    "preset:view=ch2\r\nCH=2\r\nend_preset\r\n"
    "preset:view=exclude_all\r\nexclude_CHname=Audio\r\nexclude_CHname=Flow\r\nend_preset\r\n"
    "preset:view=exclude_one\r\nexclude_CHname=Audio\r\nend_preset\r\n"
    "preset:view=ch2_is_flow\r\nCH=2\r\nexclude_CHname=Flow\r\nend_preset\r\n"
    "preset:view=ch0_names_none\r\nCH=0\r\nexclude_CHname=Audio\r\nend_preset\r\n"
    "preset:view=name_missing\r\nCHname=Pressure\r\nend_preset\r\n"
    "preset:view=name_present\r\nCHname=Flow\r\nend_preset\r\n"
    "preset:view=self\r\nview=9\r\nCHname=Audio\r\nend_preset\r\n"
    "preset:view=loop\r\nview_name=loop\r\nCH=3\r\nend_preset\r\n"
    "preset:view=refers_to_ch3\r\nview=1\r\nend_preset\r\n"
    "preset:view=a\r\nview_name=b\r\nend_preset\r\n"
    "preset:view=b\r\nview_name=a\r\nCHname=Audio\r\nend_preset\r\n";

TEST_F(PlotWindow, ViewsMatchTheChannelsShown)
{
    OpenWave("two.wav", {"Audio", "Flow"});
    OpenList(kViews);
    TStrInList& views = *Window->GetState().ViewPresets;
    const std::vector<std::pair<const char*, bool>> expected = {
        {"ch3", false},
        {"ch2", true},
        {"exclude_all", false},
        {"exclude_one", true},
        {"ch2_is_flow", false},
        {"ch0_names_none", true},
        {"name_missing", false},
        {"name_present", true},
        {"self", true},
        {"loop", false},
        {"refers_to_ch3", false},
        {"a", true},
        {"b", true},
    };
    ASSERT_EQ(views.Count(), static_cast<std::int32_t>(expected.size()));
    for (std::int32_t i = 1; i <= views.Count(); ++i) {
        SCOPED_TRACE(views.GetName(i));
        EXPECT_STREQ(views.GetName(i), expected[static_cast<std::size_t>(i - 1)].first);
        EXPECT_EQ(Window->ViewMatches(views, i), expected[static_cast<std::size_t>(i - 1)].second);
    }
    // The View menu grays what cannot apply.
    const TMenuHandle bar = Fake.GetMenu(Window->GetHandle());
    EXPECT_TRUE(Fake.IsMenuItemGrayed(bar, cmd::kViewPreset1));
    EXPECT_FALSE(Fake.IsMenuItemGrayed(bar, cmd::kViewPreset1 + 1));
}

struct TScaleCase {
    const char* Name;
    const char* Lines;
    std::int32_t YExp;
    float YTic;
    const char* Readout;
};

const TScaleCase kScaleCases[] = {
    {"scale_2_ignored", "scale=2", 12, 0.0f, ""},
    {"scale_3_applied", "scale=3", 3, 0.0f, ""},
    {"scale_14_applied", "scale=14", 14, 0.0f, ""},
    {"scale_15_ignored", "scale=15", 12, 0.0f, ""},
    {"tick_and_readout", "scale=9\r\nytic=0.25\r\nreadout=stats", 9, 0.25f, "stats"},
};

class PlotWindowScale : public PlotWindow, public testing::WithParamInterface<TScaleCase> {};

TEST_P(PlotWindowScale, WavePlotSectionDrawsTheChannelsOfItsName)
{
    OpenWave("two.wav", {"Audio", "Flow"});
    TWaveObj& audio = *Window->GetChannel(1);
    TWaveObj& flow = *Window->GetChannel(2);
    audio.SetYExp(10);
    flow.SetYExp(10);
    audio.SetShowRefLevel(true);
    // The list's first view applies at once to the wave shown.
    OpenList(std::string("preset:view=plot\r\nwave_plot:CHname=Audio\r\n") + GetParam().Lines +
             "\r\nend_wave_plot\r\nend_preset\r\n");
    EXPECT_EQ(audio.GetYExp(), GetParam().YExp);
    EXPECT_EQ(audio.GetYTic(), GetParam().YTic);
    EXPECT_FALSE(audio.GetShowRefLevel());
    EXPECT_EQ(Window->GetPlots().GetPane(1)->GetReadoutKind(), GetParam().Readout);
    EXPECT_EQ(flow.GetYExp(), 10);
    EXPECT_EQ(Window->GetPlots().GetPane(2)->GetReadoutKind(), "endpoints");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotWindowScale, testing::ValuesIn(kScaleCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(PlotWindow, ViewsThatNameThemselvesApplyOnce)
{
    OpenWave("two.wav", {"Audio", "Flow"});
    // A wave-plot section inside a view that names itself both ways, and a lines of windows
    // this window does not make: their bodies are not read as view lines.
    OpenList("preset:view=again\r\nview=1\r\nview_name=again\r\nRMSWnd\r\n"
             "wave_plot:CHname=Flow\r\nend_RMSWnd\r\n"
             "wave_plot:CHname=Flow\r\nscale=6\r\nend_wave_plot\r\nend_preset\r\n");
    EXPECT_EQ(Window->GetChannel(2)->GetYExp(), 6);
    EXPECT_EQ(Window->GetWavePreset().GetEntryCount(), 1);
}

TEST_F(PlotWindow, ViewsNamingManyOthersEnd)
{
    // Twenty views of one name, each naming that name: every chain of them is a new path, more
    // than could ever be walked; the walk is bounded and each answers.
    OpenWave("two.wav", {"Audio", "Flow"});
    std::string body;
    for (int i = 0; i < 20; ++i)
        body += "preset:view=x\r\nview_name=x\r\nwave_plot:CHname=Flow\r\nscale=9\r\nend_wave_plot\r\n"
                "end_preset\r\n";
    OpenList(body);
    TStrInList& views = *Window->GetState().ViewPresets;
    EXPECT_TRUE(Window->ViewMatches(views, 1));
    Window->ApplyViewPreset(views, 2, true, true);
    EXPECT_EQ(Window->GetChannel(2)->GetYExp(), 9);
}

TEST_F(PlotWindow, RebuiltSetDrawsRenamedChannelsByTheirPresets)
{
    OpenList("preset:view=plot\r\nwave_plot:CHname=Flow\r\nscale=5\r\nreadout=stats\r\nend_wave_plot\r\n"
             "end_preset\r\n");
    ASSERT_TRUE(Window->GetState().ViewPresets);
    Window->ApplyViewPreset(*Window->GetState().ViewPresets, 1, true, true);
    OpenWave("two.wav", {"Audio", "Flow"});
    EXPECT_EQ(Window->GetChannel(2)->GetYExp(), 5);
    EXPECT_EQ(Window->GetPlots().GetPane(2)->GetReadoutKind(), "stats");
    // The same names again: the first channel stays (and keeps a scale chosen since), the
    // others are new channels and are drawn by their presets.
    Window->GetChannel(1)->SetYExp(8);
    OpenWave("again.wav", {"Audio", "Flow"});
    EXPECT_EQ(Window->GetChannel(1)->GetYExp(), 8);
    EXPECT_EQ(Window->GetChannel(2)->GetYExp(), 5);
    // Flow moves to the first position: it is drawn by its preset there.
    OpenWave("swapped.wav", {"Flow", "Audio"});
    EXPECT_EQ(Window->GetChannel(1)->GetYExp(), 5);
    EXPECT_EQ(Window->GetPlots().GetPane(1)->GetReadoutKind(), "stats");
}

TEST(FormatReadouts, StatusTimesThenAlignedReadoutsThenTexts)
{
    EXPECT_EQ(
        FormatReadouts(true, "a.wav", 10.0, 20.5, {"Audio:\t1.5\tV", "", "Fl:\t-12.25\tl/s"}, {"", "A text"}),
        "a.wav\r\nInitl\t10.000\tFinal\t20.500\tms\r\n"
        "Audio:\t1.5   \tV\r\nFl:   \t-12.25\tl/s\r\nA text\r\n");
    // Without channels there are no cursors to tell of.
    EXPECT_EQ(FormatReadouts(false, "a.wav", 1.0, 2.0, {"x\ty"}, {}), "x\ty\r\n");
    EXPECT_EQ(FormatReadouts(false, "", 0.0, 0.0, {""}, {""}), "");
}

class PlotWindowCopy : public PlotWindow {
protected:
    void SetUp() override
    {
        OpenWave("two.wav", {"Audio", "Flow"});
        Resize(400, 300);
        Window->GetChannel(1)->SetCursor1(100);
        Window->GetChannel(1)->SetCursor2(200);
        Window->SetStatusText("two");
    }
    TMenuHandle Bar() { return Fake.GetMenu(Window->GetHandle()); }
    /// Drawing calls made on recordings (the fake's recording handles lie above 0x20000000).
    std::int32_t RecordedCalls(const char* what)
    {
        std::int32_t n = 0;
        for (const auto& call : Fake.DrawCalls)
            n += call.What == what && call.Surface.Index > 0x20000000u && call.Surface.Index < 0x30000000u;
        return n;
    }
};

TEST_F(PlotWindowCopy, ReadoutsGoToTheClipboardAsAlignedText)
{
    ASSERT_FALSE(Fake.IsMenuItemGrayed(Bar(), cmd::kCopyReadouts));
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kCopyReadouts));
    const std::string& text = Fake.ClipboardText;
    ASSERT_EQ(text.rfind("two\r\nInitl\t10.000\tFinal\t20.000\tms\r\n", 0), 0u) << text;
    // Each plot's readout of the cursors as they are now, its fields aligned with the other's.
    const std::string first = Window->GetPlots().GetPane(1)->GetReadoutFields();
    const std::string second = Window->GetPlots().GetPane(2)->GetReadoutFields();
    ASSERT_EQ(first.rfind("Ch 1 Audio:\tInitl\t", 0), 0u) << first;
    ASSERT_EQ(second.rfind("Ch 2 Flow:\tInitl\t", 0), 0u) << second;
    EXPECT_EQ(text, FormatReadouts(true, "two", 10.0, 20.0, {first, second}, {}));
    // The channel lines leave as fields: a spreadsheet takes them cell by cell.
    EXPECT_NE(text.find("\r\nCh 1 Audio:\tInitl\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nCh 2 Flow: \tInitl\t"), std::string::npos) << text;
    // A statistics readout leaves as its two lines.
    Window->GetPlots().GetPane(2)->SetReadoutKind("stats", 2);
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kCopyReadouts));
    EXPECT_NE(text.find("\r\nCh 2 Flow: \tMean \t"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n           \tStd  \t"), std::string::npos) << text;
}

TEST_F(PlotWindowCopy, ImageIsTheStripsAndAxisAtFourTimesTheSize)
{
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kCopyImage));
    // Two strips of 116 rows and the 15-row axis, at scale 4, the client's width across.
    EXPECT_EQ(Fake.ClipboardImage.Width, 4 * 400);
    EXPECT_EQ(Fake.ClipboardImage.Height, 4 * (2 * 116 + 15));
    EXPECT_EQ(RecordedCalls("columns"), 2);
    // Hidden plots give no image: the clipboard keeps what it had.
    Fake.ClipboardImage = {};
    Window->GetMultiCh().SetPlotsShown(false);
    Window->CopyImage();
    EXPECT_EQ(Fake.ClipboardImage.Width, 0);
}

TEST_F(PlotWindowCopy, AnalysisWindowsJoinTheImageTheReadoutsAndThePrintout)
{
    ASSERT_EQ(Window->OpenRmsTrace(Settings("readout=stats").Get(), false), 1);
    Window->FinishPlots();
    const TRect trace = Placed(Window->GetAnalysis(1)->GetPlot().GetHandle());
    // The analysis window's strip between the plots' and the axis.
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kCopyImage));
    EXPECT_EQ(Fake.ClipboardImage.Height,
              4 * (Window->CurrentLayout().Layer.Bottom - 48 + trace.Bottom - trace.Top + 15));
    EXPECT_EQ(RecordedCalls("columns"), 3);
    // Hidden plots leave the trace, which takes their room, on its time axis.
    Window->GetMultiCh().SetPlotsShown(false);
    const TRect alone = Placed(Window->GetAnalysis(1)->GetPlot().GetHandle());
    EXPECT_EQ(alone.Top, 48);
    Fake.ClipboardImage = {};
    Window->CopyImage();
    EXPECT_EQ(Fake.ClipboardImage.Height, 4 * (alone.Bottom - alone.Top + 15));
    Window->GetMultiCh().SetPlotsShown(true);

    const std::string readout = Window->GetAnalysis(1)->ReadoutText();
    ASSERT_EQ(readout.rfind("RMS:", 0), 0u) << readout;
    EXPECT_NE(readout.find("Mean"), std::string::npos) << readout;
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kCopyReadouts));
    const std::string first = Window->GetPlots().GetPane(1)->GetReadoutFields();
    const std::string second = Window->GetPlots().GetPane(2)->GetReadoutFields();
    EXPECT_EQ(Fake.ClipboardText, FormatReadouts(true, "two", 10.0, 20.0, {first, second, readout}, {}));

    Prompter.BoxAnswers = {IDOK};
    Fake.DrawCalls.clear();
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kPrintImage));
    bool printed = false;
    for (const auto& call : Fake.DrawCalls)
        printed = printed || (call.What == "text" && call.Text.rfind("RMS:", 0) == 0);
    EXPECT_TRUE(printed);
}

struct TPrintCase {
    const char* Name;
    std::int32_t Answer;
    bool Printer;
    bool PlotsShown;
    std::int32_t Pages;
    bool Image;
    const char* Said; // the message after the question, or nil
};

const TPrintCase kPrintCases[] = {
    {"printed", IDOK, true, true, 1, true, nullptr},
    {"nothing_shown_prints_the_text", IDOK, true, false, 1, false, nullptr},
    {"no_printer_prints_nothing_and_says_so", IDOK, false, true, 0, false, "No printer is available"},
    {"cancelled", IDCANCEL, true, true, 0, false, nullptr},
};

class PlotWindowPrint : public PlotWindowCopy, public testing::WithParamInterface<TPrintCase> {};

TEST_P(PlotWindowPrint, ImageAndTextGoOnOnePage)
{
    const TPrintCase& c = GetParam();
    Fake.HasPrinter = c.Printer;
    Window->GetMultiCh().SetPlotsShown(c.PlotsShown);
    Prompter.BoxAnswers = {c.Answer};
    Fake.DrawCalls.clear();
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kPrintImage));
    ASSERT_EQ(Prompter.Boxes.size(), c.Said != nullptr ? 2u : 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "Copy image to printer");
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Confirm");
    if (c.Said != nullptr) {
        EXPECT_EQ(Prompter.Boxes[1].Text, c.Said);
        EXPECT_EQ(Prompter.Boxes[1].Caption, "Copy image to printer");
    }
    EXPECT_EQ(Fake.PrintedPages, c.Pages);
    EXPECT_EQ(Fake.PrintDocument, c.Pages > 0 ? "VK27 image print" : "");

    // The fake's page: 4960 x 7016 at 600 dpi, so a = 496, the gap 25 and the line step 108.
    std::vector<TFakeWindowAdapter::TDrawCall> plays, texts;
    for (const auto& call : Fake.DrawCalls) {
        if (call.Surface.Index < 0x30000000u)
            continue;
        if (call.What == "play")
            plays.push_back(call);
        if (call.What == "text")
            texts.push_back(call);
    }
    if (c.Pages == 0) {
        EXPECT_TRUE(plays.empty());
        EXPECT_TRUE(texts.empty());
        return;
    }
    std::int32_t textTop = 248 + 25;
    if (c.Image) {
        ASSERT_EQ(plays.size(), 1u);
        // 8a across, the height in proportion: 988 / 1600 x 3968 = 2450.24 rows.
        EXPECT_EQ((TRect{plays[0].A, plays[0].B, plays[0].C, plays[0].D}), (TRect{496, 248, 4464, 2698}));
        textTop = 2698 + 25;
    } else {
        EXPECT_TRUE(plays.empty());
    }
    ASSERT_GE(texts.size(), 7u);
    // The status, a gap, the cursor times with a field a tab step, then the readouts.
    EXPECT_EQ(texts[0].Text, "two");
    EXPECT_EQ(texts[0].A, 496);
    EXPECT_EQ(texts[0].B, textTop);
    EXPECT_EQ(texts[1].Text, "Initl");
    EXPECT_EQ(texts[1].B, textTop + 108 + 25);
    EXPECT_EQ(texts[2].Text, "10.000");
    EXPECT_EQ(texts[2].A, 2 * 496);
    EXPECT_EQ(texts[4].Text, "20.000");
    EXPECT_EQ(texts[4].A, 4 * 496);
    EXPECT_EQ(texts[5].Text, "ms");
    // A readout's fields a tab step apart.
    EXPECT_EQ(texts[6].Text, "Ch 1 Audio:");
    EXPECT_EQ(texts[6].B, textTop + 2 * 108 + 25);
    ASSERT_GE(texts.size(), 8u);
    EXPECT_EQ(texts[7].Text, "Initl");
    EXPECT_EQ(texts[7].A, 2 * 496);
    EXPECT_EQ(texts[7].B, texts[6].B);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotWindowPrint, testing::ValuesIn(kPrintCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(ExportTitle, SaysWhatTheCursorsSelect)
{
    EXPECT_EQ(ExportTitle(0, 399, 0, 399), "Export waveform");
    EXPECT_EQ(ExportTitle(0, 200, 0, 399), "Export waveform from beginning of buffer to final cursor");
    EXPECT_EQ(ExportTitle(100, 399, 0, 399), "Export waveform from initial cursor to end of buffer");
    EXPECT_EQ(ExportTitle(100, 200, 0, 399), "Export waveform for cursor-selected interval");
    // Zoomed in: the ends are those of the view.
    EXPECT_EQ(ExportTitle(100, 200, 100, 200), "Export waveform");
}

class MainWindowExport : public PlotWindow {
protected:
    void SetUp() override { OpenWave("two.wav", {"Audio", "Flow"}); }
};

TEST_F(MainWindowExport, WholeWaveTakesTheNewNameInTheChosenFormat)
{
    Prompter.FileAnswers = {Folder / "out.xyz"};
    Prompter.FilterAnswers = {2};
    Window->OnCommand(cmd::kExportWave, 0, {});
    ASSERT_EQ(Prompter.FileChoices.size(), 1u);
    EXPECT_EQ(Prompter.FileChoices[0].Title, "Export waveform");
    // The format sets the extension; RIFF it is.
    const std::string written = Folder / "out.wav";
    EXPECT_EQ(Read(written).substr(0, 4), "RIFF");
    EXPECT_TRUE(Prompter.Boxes.empty());
    EXPECT_EQ(Window->GetState().ExportFormat, 2);
    EXPECT_EQ(Window->GetState().ExportName, written);
    EXPECT_EQ(Window->GetShownWave(), written);
    EXPECT_EQ(Window->GetCaption().rfind("out: ", 0), 0u);
    // The next export offers what was chosen.
    Window->OnCommand(cmd::kExportWave, 0, {});
    ASSERT_EQ(Prompter.FileChoices.size(), 2u);
    EXPECT_EQ(Prompter.FileChoices[1].FilterIndex, 2);
    EXPECT_EQ(Prompter.FileChoices[1].Path, written);
}

TEST_F(MainWindowExport, CursorIntervalIsWrittenAndTheWaveKeepsItsName)
{
    Window->GetChannel(1)->SetCursor1(100);
    Window->GetChannel(1)->SetCursor2(199);
    const std::string shown = Window->GetShownWave();
    Prompter.FileAnswers = {Folder / "part"};
    Prompter.FilterAnswers = {4};
    Window->OnCommand(cmd::kExportWave, 0, {});
    ASSERT_EQ(Prompter.FileChoices.size(), 1u);
    EXPECT_EQ(Prompter.FileChoices[0].Title, "Export waveform for cursor-selected interval");
    // Headerless: 100 frames of two 16-bit channels, samples 200.. of the interleaved ramp.
    const std::string raw = Read(Folder / "part.raw");
    ASSERT_EQ(raw.size(), 400u);
    EXPECT_EQ(raw.substr(0, 4), test::Words({200, 201}));
    EXPECT_EQ(Window->GetShownWave(), shown);
}

TEST_F(MainWindowExport, ExistingFileIsKeptUnlessTheUserAgrees)
{
    const std::string target = Write("keep.wav", "old");
    for (const std::int32_t answer : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(answer);
        Prompter.Boxes.clear();
        Prompter.FileAnswers = {target};
        Prompter.FilterAnswers = {0};
        Prompter.BoxAnswers = {answer};
        Window->OnCommand(cmd::kExportWave, 0, {});
        ASSERT_EQ(Prompter.Boxes.size(), 1u);
        EXPECT_EQ(Prompter.Boxes[0].Text, "Overwrite " + target + "?");
        EXPECT_EQ(Prompter.Boxes[0].Caption, "Save");
        EXPECT_EQ(Prompter.Boxes[0].Flags & MB_TYPEMASK, MB_OKCANCEL);
        EXPECT_NE(Prompter.Boxes[0].Flags & MB_DEFBUTTON2, 0u);
        EXPECT_EQ(Read(target) == "old", answer == IDCANCEL);
    }
}

TEST_F(MainWindowExport, UnwritableFileIsReported)
{
    const std::string target = Folder / "missing/out.wav";
    Prompter.FileAnswers = {target};
    Window->OnCommand(cmd::kExportWave, 0, {});
    ASSERT_EQ(Prompter.Boxes.size(), 1u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "Unable to write " + target + ": No such file or directory");
    EXPECT_EQ(Prompter.Boxes[0].Caption, "Save");
    EXPECT_EQ(Window->GetState().ExportName, Window->GetState().SaveName);
}

TEST_F(MainWindowExport, HeaderIsWrittenWithoutSamples)
{
    Prompter.FileAnswers = {Folder / "lab"};
    Window->OnCommand(cmd::kExportHeader, 0, {});
    ASSERT_EQ(Prompter.FileChoices.size(), 1u);
    EXPECT_EQ(Prompter.FileChoices[0].Title, "Export waveform file header");
    EXPECT_EQ(FileNameOf(Prompter.FileChoices[0].Path), "raw.hdr");
    const std::string header = Read(Folder / "lab.hdr");
    EXPECT_NE(header.find("NCHAN=2"), std::string::npos) << header;
    EXPECT_NE(header.find("sample_ms=0.1"), std::string::npos) << header;
}

TEST_F(PlotWindow, AddedChannelAndViewMenuItemsApplyThePresets)
{
    OpenWave("audio.wav", {"Audio"});
    OpenList("preset:view=first\r\nCHname=Audio\r\nend_preset\r\n"
             "preset:view=flow\r\nwave_plot:CHname=Flow\r\nscale=7\r\nend_wave_plot\r\n"
             "wave_plot:CHname=Audio\r\nscale=4\r\nend_wave_plot\r\nend_preset\r\n");
    // The list applied its first view only.
    EXPECT_EQ(Window->GetChannel(1)->GetYExp(), 12);
    const TMenuHandle bar = Fake.GetMenu(Window->GetHandle());
    ASSERT_FALSE(Fake.IsMenuItemGrayed(bar, cmd::kViewPreset1 + 1));
    ASSERT_TRUE(Fake.TriggerMenuItem(bar, cmd::kViewPreset1 + 1));
    EXPECT_EQ(Window->GetChannel(1)->GetYExp(), 4);
    // A channel added later is drawn by the preset of its name.
    std::vector<std::string> entries = {"NCHAN=1", "sample_ms=0.1", "CH=1", "CHname=Flow"};
    ASSERT_TRUE(Window->OpenFile(Write("flow.wav", OwnWave(entries, 400)), true, false));
    ASSERT_EQ(Window->ChannelCount(), 2);
    EXPECT_EQ(Window->GetChannel(2)->GetYExp(), 7);
    EXPECT_EQ(Window->GetSelector().ChannelCount(), 2);
}

/// The analysis windows of the plot window: their settings dialogs answered by loop scripts.
class AnalysisWindows : public PlotWindow {
protected:
    /// The next dialog presses the control id (OK unless told), after running look.
    void Answer(std::int32_t id = IDOK, std::function<void(TWndHandle dialog)> look = {})
    {
        Fake.LoopScripts.push_back([id, look](TFakeWindowAdapter& fake) {
            const TWndHandle dialog = fake.GetActiveWindow();
            if (look)
                look(dialog);
            fake.ClickButton(GetControl(dialog, id));
        });
    }
    /// Opens an RMS trace from the View menu, confirming its dialog.
    void OpenRms(std::int32_t answer = IDOK)
    {
        Answer(answer);
        ASSERT_TRUE(Fake.TriggerMenuItem(Fake.GetMenu(Window->GetHandle()), cmd::kRmsTrace));
        Fake.DeliverPosted();
    }
    /// The commands the button bar's arrow lists (nothing chosen).
    std::vector<std::string> ButtonBarChoices()
    {
        Prompter.Popups.clear();
        Prompter.PopupAnswers = {0};
        Window->OnCommand(cmd::kMenuButtons, 0, {});
        std::vector<std::string> texts;
        if (!Prompter.Popups.empty())
            for (const TPopupItem& item : Prompter.Popups.back())
                texts.push_back(item.Text);
        return texts;
    }
    TRect PlacedAnalysis(std::int32_t i) { return Placed(Window->GetAnalysis(i)->GetPlot().GetHandle()); }
    std::string ViewItem(std::int32_t id) { return GetItemText(Window->GetViewMenu(), id); }
    /// Pulls the whole trace of window i and answers its values.
    std::vector<float> Trace(std::int32_t i)
    {
        IWaveImg* image = Window->GetAnalysis(i)->GetTrace().GetImage();
        image->Fill(image->GetCount());
        std::vector<float> values(static_cast<std::size_t>(image->GetFilled()));
        image->ReadValues(values.data(), 0, image->GetFilled());
        return values;
    }
};

TEST_F(AnalysisWindows, OpenStackUnderThePlotsAndTheViewMenuFollows)
{
    OpenWave("two.wav", {"Mic", "flow"});
    Resize(800, 600);
    std::string caption;
    Answer(IDOK, [&](TWndHandle dialog) { caption = Fake.Find(dialog)->Text; });
    Window->OnCommand(cmd::kRmsTrace, 0, {});
    Fake.DeliverPosted();
    ASSERT_EQ(Window->GetAnalysisCount(), 1);
    EXPECT_EQ(caption, "RMS trace");
    EXPECT_EQ(ViewItem(cmd::kAnalysisWindow1), "RMS trace &1.");
    EXPECT_EQ(ButtonBarChoices(), std::vector<std::string>{"RMS trace &1."});
    EXPECT_EQ(GetControlText(Window->GetMenuButtons().GetTextButton()), "RMS trace &1.");

    // A cancelled dialog opens nothing.
    OpenRms(IDCANCEL);
    EXPECT_EQ(Window->GetAnalysisCount(), 1);
    for (std::int32_t k = 2; k <= 4; ++k)
        OpenRms();
    ASSERT_EQ(Window->GetAnalysisCount(), 4);
    EXPECT_EQ(ViewItem(cmd::kAnalysisWindow1 + 3), "RMS trace &4.");
    EXPECT_EQ(ButtonBarChoices().size(), 4u);
    // Four is the most: the "&Open" submenu no longer offers one, and a fifth is refused.
    EXPECT_EQ(ViewItem(cmd::kRmsTrace), "");
    EXPECT_EQ(ViewItem(cmd::kPitchTrace), "");
    EXPECT_EQ(Window->OpenRmsTrace(nullptr, false), 0);

    // Two channels weigh 2 each, four analyses 3 each: S = 552 - 48 = 504 from y 48.
    auto check = [&](std::int32_t width, std::int32_t height) {
        const TPlotLayout layout = Window->CurrentLayout();
        const std::int32_t s = layout.PlotEnd - 48;
        EXPECT_EQ(Placed(Window->GetPlots().GetPane(1)->GetHandle()).Top, 48);
        for (std::int32_t j = 1; j <= 4; ++j) {
            SCOPED_TRACE(j);
            const TRect placed = PlacedAnalysis(j);
            EXPECT_EQ(placed.Top, 48 + s * (4 + 3 * (j - 1)) / 16);
            EXPECT_EQ(placed.Bottom, 48 + s * (4 + 3 * j) / 16);
            EXPECT_EQ(placed.Right, width);
        }
        EXPECT_EQ(PlacedAnalysis(4).Bottom, height - TMWndPlot::kStatusHeight);
    };
    check(800, 600);
    Resize(1000, 700);
    check(1000, 700);

    // Bringing window 2 forward opens its settings, with the Close button this time.
    bool closeShown = false;
    Answer(TViewDlg::kCloseId, [&](TWndHandle dialog) {
        closeShown = Fake.Find(GetControl(dialog, TViewDlg::kCloseId))->Visible;
    });
    Window->OnCommand(cmd::kAnalysisWindow1 + 1, 0, {});
    Fake.DeliverPosted();
    EXPECT_TRUE(closeShown);
    // Close took window 2 away: the later ones moved up, and the menus followed.
    ASSERT_EQ(Window->GetAnalysisCount(), 3);
    EXPECT_EQ(ViewItem(cmd::kAnalysisWindow1 + 2), "RMS trace &3.");
    EXPECT_EQ(ViewItem(cmd::kAnalysisWindow1 + 3), "");
    EXPECT_EQ(ViewItem(cmd::kRmsTrace), "&RMS trace");
    EXPECT_EQ(ButtonBarChoices(),
              (std::vector<std::string>{"RMS trace &1.", "RMS trace &2.", "RMS trace &3."}));
    EXPECT_EQ(PlacedAnalysis(3).Bottom, 700 - TMWndPlot::kStatusHeight);
}

TEST_F(AnalysisWindows, TraceFollowsTheChannelAndItsReadoutReachesTheCopies)
{
    OpenWave("two.wav", {"Mic", "flow"});
    Window->SelectChannel(2);
    OpenRms();
    ASSERT_EQ(Window->GetAnalysisCount(), 1);
    TAnalyserWndLink& link = *Window->GetAnalysis(1);
    EXPECT_EQ(link.GetView()->GetBoundChannel(), 2);
    EXPECT_EQ(ImageChannelName(link.GetTrace().GetImage()), "RMS");
    EXPECT_EQ(link.GetTrace().GetImage()->GetCount(), 400);
    // The trace follows the set's time axis and cursors.
    Window->GetChannel(1)->SetView(100, 299, 150, 250);
    EXPECT_EQ(link.GetTrace().GetViewFirst(), 100);
    EXPECT_EQ(link.GetTrace().GetCursor2(), 250);
    Window->FinishPlots();
    const std::string readout = link.ReadoutText();
    EXPECT_EQ(readout.rfind("RMS:\tInitl", 0), 0u) << readout;
    EXPECT_NE(Window->ReadoutsText().find("\r\nRMS:"), std::string::npos);
}

TEST_F(AnalysisWindows, SettingsLinesChooseReadoutScaleAndChannel)
{
    OpenWave("two.wav", {"Mic", "flow"});
    struct TCase {
        const char* Lines;
        const char* Readout;
        std::int32_t Scale;
        std::int32_t Channel;
    };
    const TCase cases[] = {
        {"", "endpoints", 12, 1},
        {"readout=stats", "stats", 12, 1},
        {"readout=RMS_dB", "", 12, 1},
        {"scale=2", "endpoints", 12, 1},
        {"scale=15", "endpoints", 12, 1},
        {"scale=3", "endpoints", 3, 1},
        {"scale=14", "endpoints", 14, 1},
        {"CH=2", "endpoints", 12, 2},
        {"CH=3", "endpoints", 12, 0},
        {"CH=0", "endpoints", 12, 1},
        {"scale=x\r\nCH=2\r\nreadout=stats", "stats", 12, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lines);
        Window->CloseAnalysesFrom(1);
        ASSERT_EQ(Window->OpenRmsTrace(Settings(c.Lines).Get(), false), 1);
        TAnalyserWndLink& link = *Window->GetAnalysis(1);
        EXPECT_EQ(link.GetView()->GetReadout(), c.Readout);
        EXPECT_EQ(link.GetPlot().GetReadoutKind(), c.Readout);
        EXPECT_EQ(link.GetTrace().GetYExp(), c.Scale);
        EXPECT_EQ(link.GetView()->GetBoundChannel(), c.Channel);
        // The trace plot carries the analysis mode.
        EXPECT_EQ(link.GetTrace().GetDrawMode(), 3);
    }

    // The RMS lines: "Hamming" doubles the default window unless a length came before it.
    struct TRmsCase {
        const char* Lines;
        double WindowMs;
        bool Explicit, Hamming, Db;
        float DbRef;
    };
    const TRmsCase rmsCases[] = {
        {"", 20.0, false, false, false, 0.0f},
        {"Hamming", 40.0, false, true, false, 0.0f},
        {"window_ms=25\r\nHamming", 25.0, true, true, false, 0.0f},
        {"Hamming\r\nwindow_ms=25", 25.0, true, true, false, 0.0f},
        {"window_ms=0\r\nwindow_ms=-3", 20.0, false, false, false, 0.0f},
        {"dB\r\ndB_ref=94", 20.0, false, false, true, 94.0f},
    };
    for (const TRmsCase& c : rmsCases) {
        SCOPED_TRACE(c.Lines);
        TRef<TRMSView> view(New<TRMSView>(Settings(c.Lines).Get()));
        EXPECT_EQ(view->GetWindowMs(), c.WindowMs);
        EXPECT_EQ(view->IsWindowExplicit(), c.Explicit);
        EXPECT_EQ(view->IsHamming(), c.Hamming);
        EXPECT_EQ(view->IsDbMode(), c.Db);
        EXPECT_EQ(view->GetDbRef(), c.DbRef);
    }
}

TEST_F(AnalysisWindows, SameAnalysisNeedsTheSameKindOfWindow)
{
    auto same = [](const char* a, const char* b) {
        TRef<TRMSView> first(New<TRMSView>(Settings(a).Get()));
        TRef<TRMSView> second(New<TRMSView>(Settings(b).Get()));
        return first->SameAs(second.Get());
    };
    EXPECT_TRUE(same("window_ms=30\r\ndB", "window_ms=30\r\ndB"));
    // A preset asking for the windowed trace does not reuse a rectangular one.
    EXPECT_FALSE(same("window_ms=30", "window_ms=30\r\nHamming"));
    EXPECT_FALSE(same("window_ms=30", "window_ms=31"));
    EXPECT_FALSE(same("window_ms=30", ""));
    EXPECT_FALSE(same("dB", ""));
    EXPECT_FALSE(same("dB\r\ndB_ref=3", "dB"));
    EXPECT_FALSE(same("CH=1", "CH=2"));
    EXPECT_FALSE(same("readout=stats", ""));
    // A length not given explicitly is not compared.
    EXPECT_TRUE(same("", ""));
    TRef<TRMSView> rms(New<TRMSView>(nullptr));
    TRef<TGenView> base(New<TGenView>(nullptr));
    EXPECT_FALSE(rms->SameAs(base.Get()));
}

TEST_F(AnalysisWindows, DialogTogglesTheReadoutAndCancelRestoresTheWindow)
{
    OpenWave("two.wav", {"Mic", "flow"});
    OpenRms();
    TAnalyserWndLink& link = *Window->GetAnalysis(1);
    TGenView& view = *link.GetView();
    ASSERT_EQ(view.GetReadout(), "endpoints");

    // "stats" pressed twice leaves the window without a readout; OK keeps that.
    bool checkedBetween = false;
    Answer(IDOK, [&](TWndHandle dialog) {
        Fake.ClickButton(GetControl(dialog, TViewDlg::kStatsId));
        checkedBetween = IsButtonChecked(GetControl(dialog, TViewDlg::kStatsId)) &&
                         !IsButtonChecked(GetControl(dialog, TViewDlg::kEndpointsId));
        Fake.ClickButton(GetControl(dialog, TViewDlg::kStatsId));
    });
    link.OpenSettings();
    EXPECT_TRUE(checkedBetween);
    EXPECT_EQ(view.GetReadout(), "");
    EXPECT_EQ(link.GetPlot().GetReadoutKind(), "");

    // Another channel, scale and readout, then Cancel: the window is as it was.
    std::int32_t boundInDialog = 0;
    Answer(IDCANCEL, [&](TWndHandle dialog) {
        const TWndHandle list = GetControl(dialog, TViewDlg::kChannelId);
        SelectListItem(list, 1);
        Fake.SendMessage(dialog, WM_COMMAND, MakeWParam(TViewDlg::kChannelId, CBN_SELCHANGE), list.Pack());
        boundInDialog = view.GetBoundChannel();
        view.SetScale(5);
        Fake.ClickButton(GetControl(dialog, TViewDlg::kEndpointsId));
    });
    link.OpenSettings();
    EXPECT_EQ(boundInDialog, 2);
    EXPECT_EQ(view.GetBoundChannel(), 1);
    EXPECT_EQ(link.GetTrace().GetYExp(), 12);
    EXPECT_EQ(view.GetReadout(), "");
}

TEST_F(AnalysisWindows, RenamedSourceDetachesTheAnalysis)
{
    OpenWave("first.wav", {"Mic", "flow"});
    Window->SelectChannel(2);
    OpenRms();
    TAnalyserWndLink& link = *Window->GetAnalysis(1);
    ASSERT_NE(link.GetView()->GetSource(), nullptr);
    const std::vector<float> before = Trace(1);
    ASSERT_EQ(before.size(), 400u);

    // The next wave has a channel 2 of the same name: the analysis goes on with it.
    OpenWave("second.wav", {"Mic", "flow"});
    EXPECT_EQ(link.GetView()->GetSource(), Window->GetChannel(2));
    EXPECT_EQ(Trace(1).size(), 400u);

    // Here channel 2 is another signal: the analysis lets it go rather than show its RMS.
    OpenWave("third.wav", {"Mic", "Pressure"});
    EXPECT_EQ(link.GetView()->GetSource(), nullptr);
    EXPECT_TRUE(Trace(1).empty());
    // Channel 1 renamed in place detaches an analysis bound to it as well.
    Window->CloseAnalysesFrom(1);
    Window->SelectChannel(1);
    OpenRms();
    ASSERT_EQ(Window->GetAnalysis(1)->GetView()->GetSource(), Window->GetChannel(1));
    OpenWave("fourth.wav", {"Audio", "Pressure"});
    EXPECT_EQ(Window->GetAnalysis(1)->GetView()->GetSource(), nullptr);
}

TEST_F(AnalysisWindows, SavedTraceReadsBackAndAFailedSaveKeepsTheOldFile)
{
    OpenWave("two.wav", {"Mic", "flow"});
    OpenRms();
    TAnalyserWndLink& link = *Window->GetAnalysis(1);
    IWaveImg* image = link.GetTrace().GetImage();
    image->Fill(image->GetCount());
    std::vector<std::int16_t> raw(400);
    ASSERT_EQ(image->ReadRaw(raw.data(), 1, 0, 400), 400);

    const std::string name = Folder / "trace.wav";
    ASSERT_TRUE(link.Save(name.c_str(), 0));
    // The window's own text format: an RMS trace has none.
    EXPECT_FALSE(link.Save((Folder / "trace.txt").c_str(), kOwnTextFormat));

    // A file that may not grow past 1500 bytes fails its writes as a full disk does: the
    // 1024-byte header goes out, the 800 bytes of samples do not.
    const std::string old = Read(name);
    bool written = true;
    {
        const TFileSizeLimit fullDisk(1500);
        written = link.Save(name.c_str(), 0);
        // Through the Save button of the window's dialog (agreeing to overwrite) it is shown.
        Prompter.FileAnswers = {name};
        Prompter.BoxAnswers = {IDOK, IDOK};
        Answer(IDCANCEL, [&](TWndHandle dialog) { Fake.ClickButton(GetControl(dialog, TViewDlg::kSaveId)); });
        link.OpenSettings();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(Read(name), old);
    ASSERT_FALSE(Prompter.Boxes.empty());
    EXPECT_EQ(Prompter.Boxes.back().Text, "Unable to write " + name);
    EXPECT_EQ(Prompter.Boxes.back().Caption, "Save");

    // The reader takes the trace back as a channel of its own.
    ASSERT_TRUE(Window->OpenFile(name, false, false));
    ASSERT_EQ(Window->ChannelCount(), 1);
    IWaveImg* back = Window->GetChannel(1)->GetImage();
    EXPECT_EQ(ImageChannelName(back), "RMS");
    back->Fill(400);
    std::vector<std::int16_t> readBack(400);
    ASSERT_EQ(back->ReadRaw(readBack.data(), 1, 0, 400), 400);
    EXPECT_EQ(readBack, raw);
}

TEST_F(AnalysisWindows, RmsDialogChecksTheWindowLength)
{
    OpenWave("two.wav", {"Mic", "flow"});
    std::string dbCaption, hammingWindow;
    // 0.1 ms: at least 0.3 ms, at most 614.3 ms.
    Answer(IDOK, [&](TWndHandle dialog) {
        dbCaption = GetControlText(GetControl(dialog, TRMSDlg::kDbId));
        Fake.ClickButton(GetControl(dialog, TRMSDlg::kHammingId));
        hammingWindow = GetText(GetControl(dialog, TRMSDlg::kWindowId));
        const TWndHandle field = GetControl(dialog, TRMSDlg::kWindowId);
        SetText(field, "0.2");
        Fake.ClickButton(GetControl(dialog, IDOK));
        EXPECT_EQ(GetText(field), "0.300");
        SetText(field, "700");
        Fake.ClickButton(GetControl(dialog, IDOK));
        EXPECT_EQ(GetText(field), "614.300");
        SetText(field, "12.5");
    });
    Window->OnCommand(cmd::kRmsTrace, 0, {});
    ASSERT_EQ(Window->GetAnalysisCount(), 1);
    EXPECT_EQ(hammingWindow, "40.000");
    ASSERT_GE(Prompter.Boxes.size(), 2u);
    EXPECT_EQ(Prompter.Boxes[0].Text, "Window length below limit");
    EXPECT_EQ(Prompter.Boxes[0].Caption, "RMS trace");
    EXPECT_EQ(Prompter.Boxes[1].Text, "Window length above limit");
    auto* rms = dynamic_cast<TRMSView*>(Window->GetAnalysis(1)->GetView());
    ASSERT_NE(rms, nullptr);
    EXPECT_EQ(rms->GetWindowMs(), 12.5);
    EXPECT_TRUE(rms->IsHamming());
    // The level that reads 0 dB: range / 4.
    EXPECT_EQ(dbCaption, DbCheckCaption(0.0f, Window->GetChannel(1)->GetImage()->GetRange(), "Volts"));
    EXPECT_EQ(DbCheckCaption(0.0f, 20.0, "Pa"), "dB rel 5.000 Pa RMS");

    // A window whose settings fix the channel keeps it, and its dB mode, out of the dialog; a
    // length the settings gave is theirs too.
    bool channelEnabled = true, dbEnabled = true, windowEnabled = true;
    Answer(IDOK, [&](TWndHandle dialog) {
        channelEnabled = Fake.IsWindowEnabled(GetControl(dialog, TViewDlg::kChannelId));
        dbEnabled = Fake.IsWindowEnabled(GetControl(dialog, TRMSDlg::kDbId));
        windowEnabled = Fake.IsWindowEnabled(GetControl(dialog, TRMSDlg::kWindowId));
    });
    TRef<TRMSView> fixed(New<TRMSView>(Settings("CH=2\r\nwindow_ms=30").Get()));
    ASSERT_EQ(Window->OpenAnalysis(fixed.Get(), true), 2);
    EXPECT_FALSE(channelEnabled);
    EXPECT_FALSE(dbEnabled);
    EXPECT_FALSE(windowEnabled);
    EXPECT_EQ(fixed->GetBoundChannel(), 2);
    EXPECT_EQ(DbCheckCaption(20.0f, 20.0, "Pa"), "dB rel 0.500000 Pa RMS");
}

TEST_F(AnalysisWindows, ViewPresetsPlaceRmsTraces)
{
    OpenWave("two.wav", {"Mic", "flow"});
    OpenList("preset:view=dB\r\nRMSWnd\r\ndB\r\nCH=2\r\nend_RMSWnd\r\nend_preset\r\n"
             "preset:view=more\r\nappend_analyses\r\nRMSWnd\r\nHamming\r\nend_RMSWnd\r\nend_preset\r\n"
             "preset:view=none\r\nRMSWnd\r\nend_RMSWnd\r\nend_preset\r\n");
    // The list applied its first view: one trace, in dB, of channel 2.
    ASSERT_EQ(Window->GetAnalysisCount(), 1);
    auto* first = dynamic_cast<TRMSView*>(Window->GetAnalysis(1)->GetView());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsDbMode());
    EXPECT_EQ(first->GetBoundChannel(), 2);
    EXPECT_EQ(ImageChannelName(Window->GetAnalysis(1)->GetTrace().GetImage()), "dB");
    // A dB trace is drawn with a tick every 10 dB.
    EXPECT_EQ(Window->GetAnalysis(1)->GetTrace().GetYTic(), 10.0f);

    IStrInList& views = *Window->GetState().ViewPresets;
    // "append_analyses" keeps the windows there are and adds the trace after them.
    Window->ApplyViewPreset(views, 2, true, false);
    ASSERT_EQ(Window->GetAnalysisCount(), 2);
    EXPECT_EQ(Window->GetAnalysis(1)->GetView(), first);
    EXPECT_TRUE(dynamic_cast<TRMSView*>(Window->GetAnalysis(2)->GetView())->IsHamming());
    // A view that replaces the analyses starts over; an empty section makes no window.
    Window->ApplyViewPreset(views, 3, true, false);
    EXPECT_EQ(Window->GetAnalysisCount(), 0);
    Window->ApplyViewPreset(views, 1, true, false);
    EXPECT_EQ(Window->GetAnalysisCount(), 1);
    Fake.DeliverPosted();
    EXPECT_EQ(ViewItem(cmd::kAnalysisWindow1), "RMS trace &1.");
}

/// An analysis with actions, as the pitch window registers them.
class TActionView : public TGenView {
public:
    TActionView() : TGenView(nullptr) {}
    void RunAction(std::int32_t index) override { Ran.push_back(index); }
    std::vector<std::int32_t> Ran;

protected:
    ~TActionView() = default;
};

TEST_F(AnalysisWindows, ActionsRunFromTheDialogOfAnOpenWindow)
{
    OpenWave("two.wav", {"Mic", "flow"});
    TRef<TActionView> view(New<TActionView>());
    for (std::int32_t i = 0; i < 65; ++i)
        view->AddAction(i == 0 ? "Interp" : i == 1 ? "Replot" : "Epoch");
    // At most 64.
    EXPECT_EQ(view->GetActions().size(), 64u);
    // Opened with the window, the dialog offers no actions.
    bool listWhenOpened = true;
    Answer(IDOK, [&](TWndHandle dialog) {
        listWhenOpened = !GetControl(dialog, TViewDlg::kActionListId).IsNone();
    });
    ASSERT_EQ(Window->OpenAnalysis(view.Get(), true), 1);
    EXPECT_FALSE(listWhenOpened);

    std::string buttonText;
    Answer(TViewDlg::kActionId, [&](TWndHandle dialog) {
        const TWndHandle list = GetControl(dialog, TViewDlg::kActionListId);
        SelectListItem(list, 1);
        Fake.SendMessage(dialog, WM_COMMAND, MakeWParam(TViewDlg::kActionListId, CBN_SELCHANGE), list.Pack());
        buttonText = GetControlText(GetControl(dialog, TViewDlg::kActionId));
    });
    Window->GetAnalysis(1)->OpenSettings();
    EXPECT_EQ(buttonText, "Replot");
    EXPECT_EQ(view->Ran, std::vector<std::int32_t>{1});
    EXPECT_EQ(view->GetSelectedAction(), 1);
}

} // namespace
} // namespace vk27
