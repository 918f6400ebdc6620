// The jitter window on the Qt adapter, offscreen: the token field's checks, Compute and Copy,
// the measurement sequence over a wave list, and its failures. A grab of the window is written
// to $VK27_SCREENSHOT_DIR when that is set.
#include "timedomain/ui/JitDlg.h"

#include "tests/timedomain/JitterRecords.h"
#include "tests/ui/UiFixture.h"
#include "ui/framework/DlgCtl.h"

#include <QPixmap>
#include <QWidget>
#include <cstdlib>

namespace vk27 {
namespace {

// The records come from TJitterRecords and the dialog is built over its set in the constructor,
// but its window is made only in Run. A test can therefore queue prompter answers first, and
// Control, Click and Enabled work only inside the function given to Run.
class JitDlgTest : public UiTest, public test::TJitterRecords {
protected:
    // The owner exists and is active before the dialog is built, as Run later passes its handle as
    // the parent.
    JitDlgTest()
    {
        EXPECT_TRUE(Opened);
        Owner = New<TLogWnd>(Log);
        Owner->Create("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, {});
        Adapter().SetActiveWindow(Owner->GetHandle());
        Dialog = New<TJitDlg>(Set.Get(), 1, Scratch / "jitter.dat");
    }
    // The dialog is freed first, while the window that owned it still exists.
    ~JitDlgTest() override
    {
        Dialog->Free();
        Owner->DestroyPlatformWindow();
    }

    /// Runs f inside the dialog's loop; the dialog is ended by Exit afterwards unless f ended it.
    void Run(std::function<void()> f)
    {
        // A failed ASSERT returns from Run only; the test goes on and checks its values as they
        // were initialised.
        ASSERT_TRUE(Dialog->Create("Jitter/shimmer/SNR analysis", 0, 100, 100, TJitDlg::kWidth,
                                   TJitDlg::kHeight, Owner->GetHandle()));
        // Queued before RunModal because that call blocks until the dialog ends. The lambda owns
        // f, while the locals f captures by reference stay valid because Run returns only after
        // the loop has.
        Later([this, f = std::move(f)] {
            f();
            Click(IDCANCEL);
        });
        EXPECT_EQ(Dialog->RunModal(), IDCANCEL);
    }
    void Click(std::int32_t id) { Adapter().ClickButton(Control(id)); }
    TWndHandle Control(std::int32_t id) { return GetControl(Dialog->GetHandle(), id); }
    bool Enabled(std::int32_t id) { return Adapter().Widget(Control(id))->isEnabled(); }
    // Gives an empty text when no box was shown, so a missing message fails the comparison instead
    // of reading past an empty list.
    std::string LastBox() const { return Prompter.Boxes.empty() ? "" : Prompter.Boxes.back().Text; }
    std::string LastCaption() const { return Prompter.Boxes.empty() ? "" : Prompter.Boxes.back().Caption; }
    void Grab(const char* name)
    {
        const char* dir = std::getenv("VK27_SCREENSHOT_DIR");
        if (dir == nullptr)
            return;
        // The result of save is dropped: a folder that cannot be written loses the picture but
        // does not fail the test.
        Adapter().TopLevelWidget(Dialog->GetHandle())->grab().save(QString(dir) + "/" + name + ".png");
    }

    // Declared before the windows, so it is destroyed after both references to them.
    TLog Log;
    TRef<TLogWnd> Owner;
    TRef<TJitDlg> Dialog;
};

TEST_F(JitDlgTest, TokenFieldIsCheckedAndCopyGivesTheExactText)
{
    // Each flag starts at the opposite of what is expected, so the checks fail if the function
    // never runs in the loop.
    struct TSeen {
        bool CopyBefore = true, SequenceBefore = true, CopyAfter = false;
        std::string One, Letters, Times, Clipboard;
    } seen;
    Run([&] {
        seen.Times = GetText(Dialog->GetTimesLabel());
        seen.CopyBefore = Enabled(TJitDlg::kCopyId);
        seen.SequenceBefore = Enabled(TJitDlg::kSequenceId);
        // "1" is a number but below the minimum of 2, while "two" is no number at all. Each gets
        // its own message, under the same caption.
        SetText(Control(TJitDlg::kTokensId), "1");
        Click(TJitDlg::kComputeId);
        seen.One = LastBox() + "|" + LastCaption();
        SetText(Control(TJitDlg::kTokensId), "two");
        Click(TJitDlg::kComputeId);
        seen.Letters = LastBox() + "|" + LastCaption();
        SetText(Control(TJitDlg::kTokensId), "4");
        Click(TJitDlg::kComputeId);
        // One flag covers both buttons: a valid result must enable Copy and Sequence together.
        seen.CopyAfter = Enabled(TJitDlg::kCopyId) && Enabled(TJitDlg::kSequenceId);
        QTest::qWait(20); // the table paints
        Grab("jitter_window");
        Click(TJitDlg::kCopyId);
        seen.Clipboard = Adapter().GetClipboardText();
    });
    EXPECT_EQ(seen.Times, "Initl 100.000  Final 900.000 ms");
    EXPECT_FALSE(seen.CopyBefore);
    EXPECT_FALSE(seen.SequenceBefore);
    EXPECT_EQ(seen.One, "non-zero value must be 2 or greater|tokens");
    EXPECT_EQ(seen.Letters, "invalid integer field|tokens");
    EXPECT_TRUE(seen.CopyAfter);
    ASSERT_TRUE(Dialog->GetSession().HasResult());
    // The block has one closing character that the clipboard text lacks, hence size() - 1. It must
    // not be empty, or that subtraction would wrap around; HasResult is asserted first for this
    // reason.
    const std::vector<char> block = Dialog->GetSession().ClipboardBlock();
    EXPECT_EQ(seen.Clipboard, std::string(block.data(), block.size() - 1));
    const std::vector<std::string> lines = Lines(seen.Clipboard);
    // Three heading lines and four lines of figures, from Avg at index 3 to StD at index 6. The
    // count is asserted because the indexing below relies on it.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], Scratch / "first.wav");
    EXPECT_EQ(lines[1], "Initl\t100.000\tFinal\t900.000\tms");
    EXPECT_EQ(lines[2], "F0\tppd\tjit\t%jit\t%shm\tsnr\ttrk\terr");
    EXPECT_TRUE(lines[3].ends_with("\t\t\tAvg"));
    EXPECT_TRUE(lines[6].ends_with("\t\t\tStD"));
}

TEST_F(JitDlgTest, SequenceAppendsEveryRecordThatGivesAResult)
{
    // This answer must win over the jitter.dat given to the constructor, as the check of
    // GetLogName shows.
    Prompter.FileAnswers.push_back(Scratch / "seq.dat");
    bool ran = false, ended = false;
    std::string label;
    Run([&] {
        // Sequence is disabled until there is a result, so Compute has to come first.
        Click(TJitDlg::kComputeId);
        Click(TJitDlg::kSequenceId);
        // Read straight after the click, before the loop gets a turn, while the sequence is still
        // under way and its button reads Stop.
        ran = Dialog->IsSequenceRunning();
        label = GetText(Control(TJitDlg::kSequenceId));
        // Keeps the loop turning until the sequence is over; without it Run would cancel the
        // dialog halfway through the list.
        ended = RunUntil([&] { return !Dialog->IsSequenceRunning(); });
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(label, "Stop");
    EXPECT_TRUE(ended);
    EXPECT_EQ(Dialog->GetLogName(), Scratch / "seq.dat");
    const std::vector<std::string> lines = Lines(Read(Scratch / "seq.dat"));
    ASSERT_EQ(lines.size(), 2u); // the silent record appends nothing
    // The record's path is the last field of its line, after a tab.
    EXPECT_TRUE(lines[0].ends_with("\t" + (Scratch / "first.wav")));
    EXPECT_TRUE(lines[1].ends_with("\t" + (Scratch / "third.wav")));
}

TEST_F(JitDlgTest, UnwritableLogAndStopAreReported)
{
    const std::string nowhere = Scratch / "no such folder/jitter.dat";
    // The answers are used in order: the first start gets the unwritable path, the second gets
    // stopped.dat. The Stop click needs none.
    Prompter.FileAnswers.push_back(nowhere);
    Prompter.FileAnswers.push_back(Scratch / "stopped.dat");
    std::string unable, stopped;
    bool runningAfterFailure = true;
    Run([&] {
        Click(TJitDlg::kComputeId);
        Click(TJitDlg::kSequenceId);
        // Taken at once, because LastBox shows only the latest box and the stop below adds
        // another.
        unable = LastBox() + "|" + LastCaption();
        runningAfterFailure = Dialog->IsSequenceRunning();
        // The failed start left the button ready to start again, so this click begins a sequence
        // and the next one ends it.
        Click(TJitDlg::kSequenceId);
        Click(TJitDlg::kSequenceId); // Stop at once
        stopped = LastBox() + "|" + LastCaption();
    });
    EXPECT_EQ(unable, "Unable to write " + nowhere + "|Measurement sequence");
    EXPECT_FALSE(runningAfterFailure);
    EXPECT_EQ(stopped, "processing interrupted|Measurement sequence");
    EXPECT_FALSE(Dialog->IsSequenceRunning());
    EXPECT_EQ(Lines(Read(Scratch / "stopped.dat")).size(), 1u); // the record on show when it began
}

} // namespace
} // namespace vk27
