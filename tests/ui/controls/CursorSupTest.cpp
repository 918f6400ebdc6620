// The cursor panel: which cursor its buttons and notifications select, the wrap of the initial
// cursor at column 0, and one sample per step in a view narrower than the columns.
#include "ui/CursorSup.h"

#include "ControlsFixture.h"

#include <string>

namespace vk27 {
namespace {

// Drives the cursor panel through button commands, its up-down and direct calls, then reads the
// result back from the wave object, which holds the view and both cursors. The selection reads -1
// without a wave, 0 for no cursor, 1 for the initial and 2 for the final. A step is one column or
// one sample, depending on how the view compares with this width.
constexpr std::int32_t kColumns = 1024; // a wave object without a plot

class CursorTest : public ControlsTest {
protected:
    // Both members are initialised before this body runs, and the base constructor has already
    // made the parent window that Place needs.
    CursorTest() { Cursor->Attach(Wave.Get()); }
    void Press(std::int32_t id) { Fake.SendMessage(Cursor->GetHandle(), WM_COMMAND, MakeWParam(id, 0), 0); }

    TRef<TWaveObj> Wave = MakeWave(std::vector<float>(100000, 0.0f));
    TRef<TCursorSup> Cursor = Place(New<TCursorSup>(), 174);
};

TEST_F(CursorTest, ButtonsSelectACursorAndAViewChangeSelectsNone)
{
    EXPECT_EQ(Cursor->GetSelected(), 0);
    EXPECT_FALSE(Enabled(Cursor->GetSpin()));
    EXPECT_EQ(TextOf(Cursor->GetLabel()), " Select cursor --->");
    // At 0.1 ms a sample, the cursors at 2500 and 5000 read 250 ms and 500 ms.
    Wave->SetView(0, 99999, 2500, 5000);
    Press(TCursorSup::kInitialButton);
    EXPECT_EQ(Cursor->GetSelected(), 1);
    EXPECT_TRUE(Cursor->IsInitialChecked());
    EXPECT_TRUE(Enabled(Cursor->GetSpin()));
    // The up-down's position is a pixel column, not a sample number.
    EXPECT_EQ(UpDown(Cursor->GetSpin()).GetPos(), Wave->SampleToPixel(2500));
    EXPECT_EQ(TextOf(Cursor->GetLabel()), "250.000 ms");
    Press(TCursorSup::kFinalButton);
    EXPECT_EQ(Cursor->GetSelected(), 2);
    EXPECT_FALSE(Cursor->IsInitialChecked());
    EXPECT_TRUE(Cursor->IsFinalChecked());
    EXPECT_EQ(Cursor->GetText(), "500.000 ms");
    // Moving the selected cursor again formats its time only after the delay.
    Wave->SetCursor2(6000);
    EXPECT_EQ(Cursor->GetText(), "500.000 ms");
    Fake.FireTimers();
    EXPECT_EQ(Cursor->GetText(), "600.000 ms");
    Wave->SetView(1000, 50999, 2500, 6000);
    EXPECT_EQ(Cursor->GetSelected(), 0);
    EXPECT_FALSE(Cursor->IsInitialChecked());
    EXPECT_FALSE(Cursor->IsFinalChecked());
    EXPECT_FALSE(Enabled(Cursor->GetSpin()));
    EXPECT_EQ(Cursor->GetText(), " Select cursor --->");
}

TEST_F(CursorTest, SpinningTheInitialCursorLeftAtColumnZeroWrapsToJustLeftOfTheFinal)
{
    Wave->SetView(0, 99999, 0, 50000);
    Cursor->SelectInitial();
    ASSERT_EQ(Wave->SampleToPixel(Wave->GetCursor1()), 0);
    // The column is taken before the nudge, as the wrap target is measured from it.
    const std::int32_t finalColumn = Wave->SampleToPixel(50000);
    Cursor->NudgeCursor(-1);
    EXPECT_EQ(Wave->GetCursor1(), Wave->PixelToSample(finalColumn - 1));
    EXPECT_EQ(Wave->SampleToPixel(Wave->GetCursor1()), finalColumn - 1);
    EXPECT_EQ(UpDown(Cursor->GetSpin()).GetPos(), finalColumn - 1);
    EXPECT_EQ(Wave->GetCursor2(), 50000);
}

TEST_F(CursorTest, AWideViewMovesTheCursorAColumnPerStep)
{
    Wave->SetView(0, 99999, 10000, 50000);
    Cursor->SelectFinal();
    const std::int32_t column = Wave->SampleToPixel(50000);
    // The up-down's right arrow, then the keyboard's nudge.
    UpDown(Cursor->GetSpin()).StepBy(true);
    EXPECT_EQ(Wave->GetCursor2(), Wave->PixelToSample(column + 1));
    Cursor->NudgeCursor(-3);
    // One column right and three left leave the cursor two columns left of its start. A column
    // here covers about 98 samples.
    EXPECT_EQ(Wave->GetCursor2(), Wave->PixelToSample(column - 2));
    EXPECT_EQ(Wave->GetCursor1(), 10000);
}

TEST_F(CursorTest, ANarrowViewMovesTheSelectedCursorOneSamplePerStep)
{
    // 50 samples over 1024 columns: about 20 columns per sample.
    Wave->SetView(100, 149, 110, 120);
    ASSERT_LT(Wave->GetViewLast() - Wave->GetViewFirst(), kColumns);
    Cursor->SelectInitial();
    // Starts at 110 and ends one short of the final cursor at 120. A step of one column would be
    // too small to leave the sample, which is about 20 columns wide.
    for (std::int32_t expected = 111; expected <= 119; ++expected) {
        SCOPED_TRACE(expected);
        UpDown(Cursor->GetSpin()).StepBy(true);
        EXPECT_EQ(Wave->GetCursor1(), expected);
    }
    Cursor->SelectFinal();
    Cursor->NudgeCursor(1);
    EXPECT_EQ(Wave->GetCursor2(), 121);
    Cursor->NudgeCursor(-1);
    EXPECT_EQ(Wave->GetCursor2(), 120);
    // Not past the view's edge.
    Cursor->NudgeCursor(kColumns);
    // A nudge of 1024 steps is held at the view's last sample.
    EXPECT_EQ(Wave->GetCursor2(), 149);
}

TEST_F(CursorTest, DetachingClearsTheTextAndTheNextWaveStartsUnselected)
{
    // Selects first, so that detaching has a selection to clear.
    Cursor->SelectInitial();
    Cursor->Attach(nullptr);
    EXPECT_EQ(Cursor->GetText(), "");
    EXPECT_EQ(Cursor->GetSelected(), -1);
    TRef<TWaveObj> other = MakeWave(std::vector<float>(500, 0.0f));
    Cursor->Attach(other.Get());
    EXPECT_EQ(Cursor->GetSelected(), 0);
    EXPECT_FALSE(Cursor->IsInitialChecked());
    EXPECT_EQ(Cursor->GetText(), " Select cursor --->");
}

} // namespace
} // namespace vk27
