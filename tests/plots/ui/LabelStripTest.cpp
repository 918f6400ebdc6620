// The label strip in the main window on the real toolkit: where it sits, what it draws, the
// "Mark label" dialog with its locks and its limit, the "Label plot" dialog, and the label lines
// in the copied readouts. A grab of the labelled recording goes to $VK27_SCREENSHOT_DIR when set.
#include "plots/ui/LabelDlg.h"
#include "shell/MWndVK27.h"
#include "tests/ScratchFolder.h"
#include "tests/ui/UiFixture.h"
#include "ui/framework/DlgCtl.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>

namespace vk27 {
namespace {

// Three labels of the demo's 1.2 s at 16 kHz.
constexpr const char* kLabels = "   100.000\t  400.000\tonset\r\n"
                                "   400.000\t  900.000\tvowel /a/\r\n"
                                "   900.000\t 1150.000\tend\r\n";

// Each test gets a real main window showing a copy of the example wave, with a label file of the
// same stem beside it, which is how the strip finds its labels. Tests call Strip() to show the
// labels, SetCursors to choose an interval and WithDialog to drive a dialog, then look at the
// strip, the layout and the bytes of the label file.
class LabelStripTest : public UiTest {
protected:
    // The wave and its labels must be in the folder before OpenFile. The checks are EXPECT because
    // gtest's ASSERT returns from the function, which a constructor does not allow.
    LabelStripTest()
    {
        std::filesystem::copy_file(std::string(VK27_EXAMPLES) + "/vowel_flow.wav", Wave);
        WriteBytes(LabelFile, kLabels);
        Window = New<TMWndVK27>(Folder.Path.string());
        Window->SetEndsMessageLoop(false);
        EXPECT_TRUE(Window->CreateMainWindow());
        // A fixed size, so that the columns and rows the tests look at do not depend on the
        // desktop.
        Adapter().MoveWindow(Window->GetHandle(), 0, 0, 900, 600, true);
        Window->Show(true);
        Adapter().SetActiveWindow(Window->GetHandle());
        EXPECT_TRUE(Window->OpenFile(Wave, false, false));
    }
    ~LabelStripTest() override
    {
        // A test may have closed the window already, so it is destroyed only if it still exists.
        // This runs before the members go, while the scratch folder is still there.
        if (Window->HasWindow())
            Window->DestroyPlatformWindow();
    }

    // Shows the strip and waits until its file has been read, since reading goes on in steps while
    // the message loop runs. Without the wait a test could count too few labels. The result can be
    // null, as EXPECT does not stop the function, so callers assert it.
    TLabelSupDlg* Strip()
    {
        TLabelSupDlg* strip = Window->ShowLabels();
        EXPECT_NE(strip, nullptr);
        // The null test keeps the condition from following a null pointer, and ends the wait at
        // once.
        EXPECT_TRUE(RunUntil([&] { return strip == nullptr || !strip->GetStore().IsReading(); }));
        return strip;
    }
    /// Runs a command of the main window whose dialog f scripts (f ends it).
    template <class TDlg>
    void WithDialog(std::int32_t command, std::function<void(TDlg&)> f)
    {
        bool ran = false;
        // The script is queued before the command because OnCommand returns only after the dialog
        // has closed; the dialog's own message loop is what runs it. Queued afterwards, it would
        // never get its turn.
        Later([&] {
            // The dynamic_cast gives null when some other window is active, for instance because
            // the command opened no dialog.
            auto* dialog = dynamic_cast<TDlg*>(
                static_cast<TGenWnd*>(Adapter().GetWindowObject(Adapter().GetActiveWindow())));
            // ASSERT leaves only this lambda. ran then stays false, so the check after OnCommand
            // fails as well.
            ASSERT_NE(dialog, nullptr) << "the dialog is not the active window";
            ran = true;
            f(*dialog);
        });
        Window->OnCommand(command, 0, {});
        // Catches a command that returned without the script having run, in which case none of the
        // checks in f took place.
        EXPECT_TRUE(ran);
    }
    void Ok(TGenDlg& dialog) { Adapter().ClickButton(dialog.GetOkButton()); }
    void Grab(TGenWnd& window, const char* name)
    {
        // Without the variable nothing is drawn or saved. The result of save is not checked, so a
        // picture that cannot be written does not fail a test.
        if (const char* dir = std::getenv("VK27_SCREENSHOT_DIR"))
            Adapter().TopLevelWidget(window.GetHandle())->grab().save(QDir(dir).filePath(name));
    }
    void Click(TWndHandle button) { Adapter().ClickButton(button); }
    // Gives an empty text when no box was shown, so a test that expects a message fails on the
    // comparison instead of reading past an empty list.
    std::string LastBox() const { return Prompter.Boxes.empty() ? "" : Prompter.Boxes.back().Text; }
    std::string LastCaption() const { return Prompter.Boxes.empty() ? "" : Prompter.Boxes.back().Caption; }
    QWidget* Widget(TGenSup& sup) { return Adapter().Widget(sup.GetHandle()); }
    /// Columns apart: a plot moves the final cursor to the end of the view when the initial
    /// one reaches its column.
    void SetCursors(std::int32_t c1, std::int32_t c2)
    {
        // The initial cursor first goes to the far left, so the final one can be put anywhere
        // without meeting it. With the initial cursor left at 1000 ms, a final one at 200 ms would
        // land in front of it.
        Window->GetChannel(1)->SetCursor1(0);
        Window->GetChannel(1)->SetCursor2(c2);
        Window->GetChannel(1)->SetCursor1(c1);
    }

    // The order of these members matters: Wave and LabelFile are built from Folder, and Window,
    // declared last, is released first, before the folder is gone.
    TScratchFolder Folder;
    std::string Wave = Folder / "Vowel_A.wav";
    std::string LabelFile = Folder / "Vowel_A.lbl";
    TRef<TMWndVK27> Window;
};

TEST_F(LabelStripTest, SitsUnderThePlotsAndDrawsEachLabelBetweenItsTicks)
{
    TLabelSupDlg* strip = Strip();
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->LabelCount(), 3);
    // Labels are counted from 1, and their times are in samples: 400 ms at 16 samples per
    // millisecond is sample 6400.
    EXPECT_EQ(strip->LabelStart(2), 400 * 16);
    EXPECT_EQ(strip->LabelEnd(2), 900 * 16);

    // 25 pixels the width of the window, right under the plots, which made room for it.
    const TPlotLayout layout = Window->CurrentLayout();
    QWidget* widget = Widget(*strip);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->y(), layout.Layer.Bottom);
    EXPECT_EQ(widget->height(), 25);
    EXPECT_EQ(widget->width(), layout.Layer.Right);
    // The plots end 25 pixels above the status line, so the strip fills exactly the space they
    // gave up.
    EXPECT_EQ(layout.Layer.Bottom, layout.Status.Top - 25);

    // Each label's start and end under the same column as its samples in the plots.
    const TWaveSup* pane = Window->GetPlots().GetPane(1);
    // Strip and plot each have a column function of their own; they must agree at every start, or
    // the ticks would drift from the wave above them.
    for (std::int32_t i = 1; i <= 3; ++i)
        EXPECT_EQ(strip->ColumnOf(strip->LabelStart(i)), pane->GetPixView().ColumnOf(strip->LabelStart(i)));

    const QImage image = widget->grab().toImage();
    const std::int32_t start = strip->ColumnOf(strip->LabelStart(2));
    const std::int32_t end = strip->ColumnOf(strip->LabelEnd(3));
    EXPECT_EQ(image.pixelColor(start, 2), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(start - 3, TLabelDraw::kTickHeight), QColor(0, 0, 0)); // its foot, outward
    EXPECT_EQ(image.pixelColor(end, 2), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(end + 3, TLabelDraw::kTickHeight), QColor(0, 0, 0));
    // Away from the tick, and at a row above the text, only the grey background is left.
    EXPECT_EQ(image.pixelColor(start + 20, 2), QColor(192, 192, 192));
    // Some text between the ticks of the middle label.
    const std::int32_t middle = strip->ColumnOf((strip->LabelStart(2) + strip->LabelEnd(2)) / 2);
    // Any dark pixel will do, since the exact shapes depend on the font. The background has
    // lightness 192, well above the limit of 100, so it cannot count as text.
    bool dark = false;
    for (std::int32_t x = middle - 20; x < middle + 20; ++x)
        for (std::int32_t y = 8; y < 24; ++y)
            dark = dark || image.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(dark);

    Grab(*Window, "labels.png");
}

TEST_F(LabelStripTest, ZoomingRedrawsTheLabelsOnTheNewColumns)
{
    TLabelSupDlg* strip = Strip();
    ASSERT_NE(strip, nullptr);
    // The cursors enclose the second label, so zooming in makes that label the whole view.
    SetCursors(400 * 16, 900 * 16);
    Window->OnCommand(plotcmd::kZoomIn, 0, {});
    EXPECT_EQ(strip->ColumnOf(400 * 16), Window->GetPlots().GetPane(1)->GetPixView().ColumnOf(400 * 16));
    // The start of the view is the start of the label; one column is allowed for rounding.
    EXPECT_LE(strip->ColumnOf(400 * 16), 1);
    EXPECT_EQ(strip->ColumnOf(100 * 16), -1); // the first label's start is out of view
}

TEST_F(LabelStripTest, MarkingWithTheInitialLockUsesItAndTheFinalCursorThen)
{
    TLabelSupDlg* strip = Strip();
    ASSERT_NE(strip, nullptr);
    // The interval lies inside the label "end". A new label may overlap an old one, as the file is
    // only appended to.
    SetCursors(1000 * 16, 1050 * 16);
    WithDialog<TMarkLabelDlg>(cmd::kMarkLabel, [&](TMarkLabelDlg& dialog) {
        EXPECT_EQ(GetText(dialog.GetFileEdit()), LabelFile);
        EXPECT_EQ(GetText(dialog.GetInitialEdit()), "1000.000 ms");
        EXPECT_TRUE(IsButtonChecked(dialog.GetWriteCheck()));
        Click(dialog.GetInitialLock());
        // A fixed mark: OK only keeps it.
        EXPECT_FALSE(IsButtonChecked(dialog.GetWriteCheck()));
        EXPECT_FALSE(Adapter().Widget(dialog.GetTextEdit())->isEnabled());
        Ok(dialog);
    });
    // OK with a lock set writes no label; it stores the start, in samples, for the next marking.
    EXPECT_EQ(strip->PendingStart(), 1000 * 16);
    EXPECT_EQ(ReadBytes(LabelFile), kLabels);

    // The initial cursor moves to 1100 ms on purpose: the label must still begin at the locked
    // 1000 ms, while its end comes from the final cursor at 1180 ms.
    SetCursors(1100 * 16, 1180 * 16);
    WithDialog<TMarkLabelDlg>(cmd::kMarkLabel, [&](TMarkLabelDlg& dialog) {
        // The fixed start is shown with its box checked; the end follows the cursor.
        EXPECT_TRUE(IsButtonChecked(dialog.GetInitialLock()));
        EXPECT_EQ(GetText(dialog.GetInitialEdit()), "1000.000 ms");
        EXPECT_EQ(GetText(dialog.GetFinalEdit()), "1180.000 ms");
        SetText(dialog.GetTextEdit(), "Breath");
        Grab(dialog, "mark_label.png");
        Ok(dialog);
    });
    // The new line follows the old content, which stays as it was byte for byte.
    EXPECT_EQ(ReadBytes(LabelFile), std::string(kLabels) + "  1000.000\t 1180.000\tBreath\r\n");
    // Writing uses up the lock; -1 means that no start is fixed.
    EXPECT_EQ(strip->PendingStart(), -1);
    EXPECT_EQ(Window->GetCursor1(), 1180 * 16); // on to the end of the label
    EXPECT_EQ(strip->LabelCount(), 4);

    // Checking "write label to file" again releases the locks.
    WithDialog<TMarkLabelDlg>(cmd::kMarkLabel, [&](TMarkLabelDlg& dialog) {
        Click(dialog.GetFinalLock());
        // The lock takes effect at the click, before OK.
        EXPECT_EQ(strip->PendingEnd(), Window->GetCursor2());
        Click(dialog.GetWriteCheck());
        EXPECT_FALSE(IsButtonChecked(dialog.GetFinalLock()));
        EXPECT_EQ(strip->PendingEnd(), -1);
        EXPECT_TRUE(Adapter().Widget(dialog.GetTextEdit())->isEnabled());
        // Cancel ends the dialog without writing a fifth label.
        Adapter().ClickButton(dialog.GetCancelButton());
    });
}

TEST_F(LabelStripTest, FortySevenCharactersAreTakenAndFortyEightCut)
{
    ASSERT_NE(Strip(), nullptr);
    std::string umlauts;
    for (int i = 0; i < 47; ++i)
        umlauts += "ä";
    SetCursors(0, 100 * 16);
    WithDialog<TMarkLabelDlg>(cmd::kMarkLabel, [&](TMarkLabelDlg& dialog) {
        SetText(dialog.GetTextEdit(), umlauts); // 94 bytes, 47 characters
        Ok(dialog);
    });
    // The limit counts characters, so 94 bytes of umlauts pass without a message.
    EXPECT_TRUE(Prompter.Boxes.empty());
    SetCursors(100 * 16, 200 * 16);
    bool stayed = false;
    WithDialog<TMarkLabelDlg>(cmd::kMarkLabel, [&](TMarkLabelDlg& dialog) {
        SetText(dialog.GetTextEdit(), std::string(48, 'x'));
        // The first OK is refused: a message appears, the field is cut to 47 characters and the
        // dialog stays open. The second OK below then takes the shortened text.
        Ok(dialog);
        EXPECT_EQ(LastBox(), "Label limited to 47 characters");
        EXPECT_EQ(LastCaption(), "Mark label");
        EXPECT_EQ(GetText(dialog.GetTextEdit()), std::string(47, 'x'));
        // Visibility is read before the second OK, because that one closes the dialog.
        stayed = Adapter().Widget(dialog.GetOkButton())->isVisible();
        Ok(dialog);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(ReadBytes(LabelFile), std::string(kLabels) + "     0.000\t  100.000\t" + umlauts + "\r\n" +
                                        "   100.000\t  200.000\t" + std::string(47, 'x') + "\r\n");
}

TEST_F(LabelStripTest, AFileThatCannotBeWrittenIsReported)
{
    TLabelSupDlg* strip = Strip();
    ASSERT_NE(strip, nullptr);
    // A folder bearing the label file's name cannot be opened for writing by any user, root
    // included, so this needs no change of permissions.
    const std::string folder = Folder / "taken.lbl";
    std::filesystem::create_directory(folder);
    strip->SetLabelFile(folder);
    WithDialog<TMarkLabelDlg>(cmd::kMarkLabel, [&](TMarkLabelDlg& dialog) {
        SetText(dialog.GetTextEdit(), "lost?");
        Ok(dialog);
    });
    EXPECT_EQ(LastBox(), "Unable to write " + folder);
    EXPECT_EQ(strip->GetStore().PendingText, "lost?"); // kept for another try
}

TEST_F(LabelStripTest, LabelPlotChoosesAFileInAFolderThatExistsOrClosesTheStrip)
{
    ASSERT_NE(Strip(), nullptr);
    // The name has a blank and capitals, and both must come through the dialog unchanged.
    const std::string chosen = Folder / "Other Speaker.LBL";
    WriteBytes(chosen, "10\t20\tx\r\n");
    WithDialog<TViewLabelDlg>(cmd::kLabel, [&](TViewLabelDlg& dialog) {
        EXPECT_EQ(GetText(dialog.GetFileEdit()), LabelFile);
        Grab(dialog, "label_plot.png");
        // The folder does not exist, so OK only reports the path, with its closing slash, and
        // leaves the dialog open for a second name.
        SetText(dialog.GetFileEdit(), Folder / "no/such/a.lbl");
        Ok(dialog);
        EXPECT_EQ(LastBox(), "Path " + (Folder / "no/such/") + " does not exist");
        EXPECT_EQ(LastCaption(), "Label file selection");
        SetText(dialog.GetFileEdit(), chosen);
        Ok(dialog);
    });
    TLabelSupDlg* strip = Window->GetLabels();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetStore().GetFileName(), chosen);
    // The chosen file is read while the loop runs. It already holds a label, so its one line
    // replaces the three that were shown.
    ASSERT_TRUE(RunUntil([&] { return !strip->GetStore().IsReading(); }));
    EXPECT_EQ(strip->LabelCount(), 1);

    WithDialog<TViewLabelDlg>(cmd::kLabel, [&](TViewLabelDlg& dialog) {
        EXPECT_TRUE(Adapter().Widget(dialog.GetCloseCheck())->isVisible());
        Click(dialog.GetCloseCheck());
        EXPECT_FALSE(Adapter().Widget(dialog.GetFileEdit())->isEnabled());
        Ok(dialog);
    });
    // The strip may go only once the loop runs on, so the test waits for the layout to lose it.
    // The pointer strip must not be used after this.
    EXPECT_TRUE(RunUntil([&] { return Window->CurrentLayout().Labels.Bottom == 0; }));
    EXPECT_EQ(Window->GetLabels(), nullptr);
    // The plots take back the 25 rows and reach the status line again.
    EXPECT_EQ(Window->CurrentLayout().Layer.Bottom, Window->CurrentLayout().Status.Top);
}

TEST_F(LabelStripTest, AnotherWaveBringsItsOwnLabels)
{
    TLabelSupDlg* strip = Strip();
    ASSERT_NE(strip, nullptr);
    const std::string second = Folder / "Second.wav";
    std::filesystem::copy_file(Wave, second);
    WriteBytes(Folder / "Second.lbl", "200\t300\tonly\r\n");
    // The strip stays open while the wave changes, and has to move on to the file with the new
    // wave's stem.
    ASSERT_TRUE(Window->OpenFile(second, false, false));
    ASSERT_TRUE(RunUntil([&] { return !strip->GetStore().IsReading(); }));
    EXPECT_EQ(strip->GetStore().GetFileName(), Folder / "Second.lbl");
    ASSERT_EQ(strip->LabelCount(), 1);
    EXPECT_EQ(strip->LabelStart(1), 200 * 16);
}

TEST_F(LabelStripTest, TheContextMenuOffersBothDialogsAndBrowseFillsTheName)
{
    TLabelSupDlg* strip = Strip();
    ASSERT_NE(strip, nullptr);
    const std::string picked = Folder / "Picked.lbl";
    // Both answers are laid down beforehand: the popup menu picks its first command, and the file
    // dialog returns the name.
    Prompter.PopupAnswers = {TLabelDraw::kChooseItem};
    Prompter.FileAnswers = {picked};
    bool ran = false;
    // WithDialog does not fit here because the dialog is opened by ContextMenu and not by a
    // command of the main window. The order is the same: queue the script, then make the call that
    // blocks.
    Later([&] {
        auto* dialog = dynamic_cast<TViewLabelDlg*>(
            static_cast<TGenWnd*>(Adapter().GetWindowObject(Adapter().GetActiveWindow())));
        ASSERT_NE(dialog, nullptr);
        ran = true;
        Click(dialog->GetBrowseButton());
        EXPECT_EQ(GetText(dialog->GetFileEdit()), picked);
        Ok(*dialog);
    });
    strip->ContextMenu(10, 10);
    EXPECT_TRUE(ran);
    ASSERT_EQ(Prompter.Popups.size(), 1u);
    ASSERT_EQ(Prompter.Popups[0].size(), 2u);
    EXPECT_EQ(Prompter.Popups[0][0].Text, "Label");
    EXPECT_EQ(Prompter.Popups[0][1].Text, "Mark label");
    EXPECT_EQ(Prompter.FileTitles, std::vector<std::string>{"Select label file name"});
    EXPECT_EQ(strip->GetStore().GetFileName(), picked);
    // A new file takes the labels shown.
    EXPECT_EQ(ReadBytes(picked), kLabels);
}

TEST_F(LabelStripTest, TheViewerShowsTheFileAndPagesThroughIt)
{
    std::string text;
    for (int i = 1; i <= 100; ++i)
        text += FormatLabelLine(i, i + 1.0, "line " + std::to_string(i)) + "\r\n";
    WriteBytes(LabelFile, text);
    TRef<TTextViewSup> viewer(New<TTextViewSup>());
    ASSERT_TRUE(viewer->Load(LabelFile));
    ASSERT_EQ(viewer->GetLines().size(), 100u);
    EXPECT_EQ(viewer->GetLines()[99], FormatLabelLine(100, 101.0, "line 100"));
    ASSERT_TRUE(viewer->Open(Window->GetHandle()));
    EXPECT_EQ(Adapter().GetWindowText(viewer->GetHandle()), "Vowel_A.lbl");
    // A click near the lower edge goes one page down, and one near the upper edge goes one page
    // up.
    viewer->MouseButton(10, 390, 1);
    const std::int32_t page = viewer->GetTopLine();
    EXPECT_GT(page, 0);
    viewer->MouseButton(10, 5, 1);
    EXPECT_EQ(viewer->GetTopLine(), 0);
    // More clicks than are needed to reach the end; the surplus ones must not scroll any further.
    for (int i = 0; i < 20; ++i)
        viewer->MouseButton(10, 390, 1);
    EXPECT_EQ(viewer->GetTopLine(), 100 - page); // the last page is full
    viewer->DestroyPlatformWindow();
    EXPECT_FALSE(viewer->Load(Folder / "missing.lbl"));
}

TEST_F(LabelStripTest, CopiedReadoutsListTheLabelsOfTheCursorInterval)
{
    ASSERT_NE(Strip(), nullptr);
    // The interval cuts into "vowel" (400 to 900 ms) and "end" (900 to 1150 ms), while "onset" is
    // over at 400 ms.
    SetCursors(450 * 16, 950 * 16);
    const std::string text = Window->ReadoutsText();
    // A label that is only partly inside is listed with its own full times, not with those of the
    // cursors.
    EXPECT_NE(text.find("Label\t400.000\t900.000\tms\tvowel /a/\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Label\t900.000\t1150.000\tms\tend\r\n"), std::string::npos);
    EXPECT_EQ(text.find("onset"), std::string::npos);
}

} // namespace
} // namespace vk27
