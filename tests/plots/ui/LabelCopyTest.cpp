// The label strip in the copies of the display, on the fake adapter: the copied image ends with
// the strip's labels under the time axis, and the printout lists the labels of the cursor interval.
#include "shell/MWndVK27.h"
#include "tests/shell/MainWndFixture.h"
#include "tests/support/FakeWindowAdapter.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/MsgLoop.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace vk27 {
namespace {

// W, H, status height, channels, analyses, readouts, labels, A, B: where the strip goes.
TEST(LabelLayout, TheStripTakes25RowsAboveTheReadoutRowsAndUnderTheWindowsAboveThem)
{
    struct TCase {
        const char* Name;
        TPlotLayoutIn In;
        TRect Strip;
    } const cases[] = {
        {"under the plots", {600, 400, 20, 2, 0, 0, true}, {0, 355, 600, 380}},
        {"above two rows of readout windows", {600, 400, 20, 2, 0, 3, true}, {0, 315, 600, 340}},
        {"under time-frequency window A", {600, 400, 20, 1, 0, 0, true, true}, {0, 355, 600, 380}},
        {"a window too low for it", {600, 80, 20, 1, 0, 0, true}, {0, 48, 600, 60}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPlotLayout layout = ComputePlotLayout(c.In);
        EXPECT_EQ(layout.Labels, c.Strip);
        // What is above it ends where it begins.
        EXPECT_EQ(c.In.TfA ? layout.E : layout.Bottom, c.Strip.Top);
        if (!c.In.TfA) {
            EXPECT_EQ(layout.Layer.Bottom, c.Strip.Top);
        }
        TPlotLayoutIn without = c.In;
        without.Labels = false;
        EXPECT_EQ(ComputePlotLayout(without).Labels, TRect{});
    }
}

class LabelCopyTest : public TMainWndFixture {
protected:
    LabelCopyTest()
    {
        std::filesystem::copy_file(std::string(VK27_EXAMPLES) + "/vowel_flow.wav", Folder / "take.wav");
        WriteBytes(Folder / "take.lbl", "   100.000\t  400.000\tonset\r\n   400.000\t  900.000\tvowel\r\n");
        Fake.MoveWindow(Window->GetHandle(), 0, 0, 400, 300, true);
        EXPECT_TRUE(Window->OpenFile(Folder / "take.wav", false, false));
        Window->GetChannel(1)->SetCursor2(500 * 16);
        Window->GetChannel(1)->SetCursor1(450 * 16);
    }
    TMenuHandle Bar() { return Fake.GetMenu(Window->GetHandle()); }
    /// Texts drawn on a recording (the fake's recording handles lie above 0x20000000) or a page.
    std::vector<std::string> Texts(bool page)
    {
        std::vector<std::string> texts;
        for (const auto& call : Fake.DrawCalls) {
            const bool onPage = call.Surface.Index >= 0x30000000u;
            const bool onRecording = call.Surface.Index > 0x20000000u && !onPage;
            if (call.What == "text" && (page ? onPage : onRecording))
                texts.push_back(call.Text);
        }
        return texts;
    }
};

TEST_F(LabelCopyTest, TheImageEndsWithTheLabelsAndThePrintoutListsThoseOfTheCursors)
{
    // View > Open offers the strip; once it is shown, View offers its two commands.
    EXPECT_EQ(Fake.GetMenuItemText(Bar(), cmd::kLabel), "&Label");
    EXPECT_EQ(Fake.GetMenuItemText(Bar(), cmd::kMarkLabel), "");
    TLabelSupDlg* labels = Window->ShowLabels();
    ASSERT_NE(labels, nullptr);
    Window->FinishPlots();
    Fake.DeliverPosted();
    EXPECT_EQ(Fake.GetMenuItemText(Bar(), cmd::kMarkLabel), "&Mark label");
    EXPECT_EQ(Fake.GetMenuItemText(Bar(), cmd::kLabel), "&Label");
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kCopyImage));
    // The plots and their axis, then the strip: at least its 25 rows at scale 4, more where its
    // texts need it.
    TWndDraw measure;
    const std::int32_t strip = labels->DrawLabels(measure, 0, 4);
    EXPECT_GE(strip, 4 * 25);
    const TPlotLayout layout = Window->CurrentLayout();
    EXPECT_EQ(layout.Labels.Top, layout.Layer.Bottom);
    EXPECT_EQ(Fake.ClipboardImage.Height, 4 * (layout.Layer.Bottom - 48 + 15) + strip);
    const std::vector<std::string> drawn = Texts(false);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "onset"), drawn.end());
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "vowel"), drawn.end());

    Prompter.BoxAnswers = {IDOK};
    Fake.DrawCalls.clear();
    ASSERT_TRUE(Fake.TriggerMenuItem(Bar(), cmd::kPrintImage));
    const std::vector<std::string> printed = Texts(true);
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), "vowel");
    EXPECT_EQ(std::count(printed.begin(), printed.end(), "onset"), 0); // outside the cursors
}

} // namespace
} // namespace vk27
