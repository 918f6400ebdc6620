// The scroll bar: its thumb, the auto-repeat of a held arrow stepped on a fake clock from the
// update list, dragging the thumb, a click in the track, and the layouts with nothing to divide.
#include "ui/ScrollSup.h"

#include "ControlsFixture.h"

#include <string>

namespace vk27 {
namespace {

/// A millisecond counter that moves only when a test moves it.
class TFakeClock final : public IPerfCounter {
public:
    std::int64_t Frequency() override { return 1000; }
    bool Read(std::int64_t& now) override
    {
        now = Now;
        return true;
    }
    void Sleep(std::int64_t) override {}

    std::int64_t Now = 5000;
};

constexpr std::int32_t kWidth = 250;
constexpr std::int32_t kColumns = 1024; // a wave object without a plot
constexpr std::int32_t kY = 10;

class ScrollTest : public ControlsTest {
protected:
    TRef<TScrollSup> Make(std::int32_t width, bool keepShown = false)
    {
        TRef<TScrollSup> bar(New<TScrollSup>(keepShown, Clock));
        EXPECT_TRUE(bar->CreateOwnDCChild(0, 0, width, 22, Parent->GetHandle()));
        bar->SetUpdList(&List);
        return bar;
    }
    void Mouse(TScrollSup& bar, std::uint32_t id, std::int32_t x)
    {
        Fake.SendMessage(bar.GetHandle(), id, id == WM_LBUTTONUP ? 0 : 1, MakeLParam(x, kY));
    }
    /// One round of the update list after ms of the clock.
    void Step(std::int64_t ms)
    {
        Clock.Now += ms;
        List.DoUpdate();
    }

    TFakeClock Clock;
    TUpdList List;
    // A view exactly as wide as the columns: a column is a sample.
    TRef<TWaveObj> Wave = MakeWave(std::vector<float>(100000, 0.0f));
};

TEST_F(ScrollTest, TheThumbShowsTheViewAndHidesWithTheWholeWave)
{
    TRef<TScrollSup> bar = Make(kWidth);
    bar->Attach(Wave.Get());
    EXPECT_FALSE(bar->IsShown());
    Wave->SetView(45000, 54999, 45000, 54999);
    EXPECT_TRUE(bar->IsShown());
    // Track 16..234 (218 pixels); the thumb a tenth of it, halfway along what is left.
    EXPECT_EQ(bar->GetThumb().Left, 16 + (218 - 22) / 2);
    EXPECT_EQ(bar->GetThumb().Right - bar->GetThumb().Left, 22);
    Wave->SetView(0, 99, 0, 99);
    EXPECT_EQ(bar->GetThumb().Left, 16);
    EXPECT_EQ(bar->GetThumb().Right - bar->GetThumb().Left, TScrollSup::kMinThumb);
    Wave->SetView(0, 99999, 0, 99999);
    EXPECT_FALSE(bar->IsShown());
    // A hidden bar takes no press.
    Mouse(*bar, WM_LBUTTONDOWN, 240);
    EXPECT_FALSE(bar->IsRepeating());
    Mouse(*bar, WM_LBUTTONUP, 240);
}

TEST_F(ScrollTest, AHeldRightArrowScrollsByElapsedTimeGrowingAColumnPerStep)
{
    TRef<TScrollSup> bar = Make(kWidth);
    bar->Attach(Wave.Get());
    Wave->SetView(0, kColumns - 1, 0, 500);
    Mouse(*bar, WM_LBUTTONDOWN, 240);
    ASSERT_TRUE(bar->IsRepeating());
    EXPECT_EQ(List.EntryCount(), 1);
    // 400 columns a second: 10 ms is 4 columns; a step under half a column waits.
    struct TStep {
        std::int64_t Ms;
        std::int32_t Columns;
    };
    const TStep steps[] = {{1, 0}, {10, 4}, {10, 4}, {10, 4}, {50, 5}, {50, 6}, {0, 7}};
    std::int32_t first = 0;
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Ms);
        Step(step.Ms);
        first += step.Columns;
        EXPECT_EQ(Wave->GetViewFirst(), first);
        EXPECT_EQ(Wave->GetViewLast(), first + kColumns - 1);
    }
    // The cursor on no edge stays where it was.
    EXPECT_EQ(Wave->GetCursor2(), 500);
    Mouse(*bar, WM_LBUTTONUP, 240);
    EXPECT_FALSE(bar->IsRepeating());
    EXPECT_EQ(List.EntryCount(), 0);
}

TEST_F(ScrollTest, AStepAfterAStallIsNoMoreThanTheWidth)
{
    TRef<TScrollSup> bar = Make(kWidth);
    bar->Attach(Wave.Get());
    Wave->SetView(0, kColumns - 1, 0, 500);
    Mouse(*bar, WM_LBUTTONDOWN, 240);
    // Ten seconds owed: 4000 columns, of which one view's width is scrolled.
    Step(10000);
    EXPECT_EQ(Wave->GetViewFirst(), kColumns);
    Mouse(*bar, WM_LBUTTONUP, 240);
}

TEST_F(ScrollTest, TheLeftArrowStopsAtTheStartAndLeavingTheArrowStopsTheRepeat)
{
    TRef<TScrollSup> bar = Make(kWidth);
    bar->Attach(Wave.Get());
    Wave->SetView(3, kColumns + 2, 3, kColumns + 2);
    Mouse(*bar, WM_LBUTTONDOWN, 5);
    Step(25);
    EXPECT_EQ(Wave->GetViewFirst(), 0);
    EXPECT_EQ(Wave->GetViewLast(), kColumns - 1);
    // Cursors on the edges move with them.
    EXPECT_EQ(Wave->GetCursor1(), 0);
    EXPECT_EQ(Wave->GetCursor2(), kColumns - 1);
    Wave->SetView(5000, 5000 + kColumns - 1, 0, 0);
    Mouse(*bar, WM_MOUSEMOVE, 100);
    EXPECT_FALSE(bar->IsRepeating());
    EXPECT_EQ(List.EntryCount(), 0);
    Step(1000);
    EXPECT_EQ(Wave->GetViewFirst(), 5000);
    Mouse(*bar, WM_MOUSEMOVE, 8);
    EXPECT_TRUE(bar->IsRepeating());
    Step(100);
    EXPECT_LT(Wave->GetViewFirst(), 5000);
    // A new image ends the repeat.
    Wave->SetSource(nullptr, 0, true);
    EXPECT_FALSE(bar->IsRepeating());
    EXPECT_EQ(List.EntryCount(), 0);
    Mouse(*bar, WM_LBUTTONUP, 8);
}

TEST_F(ScrollTest, DraggingTheThumbMovesTheViewAndAClickInTheTrackDoesNothing)
{
    TRef<TScrollSup> bar = Make(kWidth);
    bar->Attach(Wave.Get());
    Wave->SetView(0, 9999, 100, 200);
    ASSERT_EQ(bar->GetThumb().Left, 16);
    ASSERT_EQ(bar->GetThumb().Right, 38);
    Mouse(*bar, WM_LBUTTONDOWN, 200);
    Mouse(*bar, WM_MOUSEMOVE, 100);
    EXPECT_EQ(Wave->GetViewFirst(), 0);
    EXPECT_FALSE(bar->IsRepeating());
    Mouse(*bar, WM_LBUTTONUP, 100);
    // Grabbed 4 pixels into the thumb; 98 of the 196 pixels it can travel is half the wave.
    Mouse(*bar, WM_LBUTTONDOWN, 20);
    Mouse(*bar, WM_MOUSEMOVE, 118);
    EXPECT_EQ(Wave->GetViewFirst(), 45000);
    EXPECT_EQ(Wave->GetViewLast(), 54999);
    EXPECT_EQ(bar->GetThumb().Left, 114);
    Mouse(*bar, WM_MOUSEMOVE, 1000);
    EXPECT_EQ(Wave->GetViewLast(), 99999);
    Mouse(*bar, WM_MOUSEMOVE, -1000);
    EXPECT_EQ(Wave->GetViewFirst(), 0);
    Mouse(*bar, WM_LBUTTONUP, -1000);
    Mouse(*bar, WM_MOUSEMOVE, 118);
    EXPECT_EQ(Wave->GetViewFirst(), 0);
}

struct TDivisorCase {
    const char* Name;
    std::int32_t Width;
    bool EmptyWave;
    std::int32_t First, Last; // the view
    std::int32_t PressX, DragX;
};

// Each has nothing to divide by: the whole wave in view, an empty wave, a thumb that fills its
// track (or more) in a bar too narrow for it.
const TDivisorCase kDivisorCases[] = {
    {"whole_wave", kWidth, false, 0, 99999, 20, 150},
    {"empty_wave", kWidth, true, 0, 0, 240, 240},
    {"thumb_fills_its_track", 40, false, 0, 9999, 18, 30},
    {"thumb_longer_than_its_track", 36, false, 45000, 54999, 17, 0},
};

class ScrollDivisors : public ScrollTest, public testing::WithParamInterface<TDivisorCase> {};

TEST_P(ScrollDivisors, KeepTheThumbAndTheView)
{
    const TDivisorCase& row = GetParam();
    TRef<TScrollSup> bar = Make(row.Width, true);
    TRef<TWaveObj> wave = row.EmptyWave ? TRef<TWaveObj>(New<TWaveObj>()) : Wave;
    bar->Attach(wave.Get());
    if (!row.EmptyWave)
        wave->SetView(row.First, row.Last, row.First, row.Last);
    const TRect thumb = bar->GetThumb();
    const std::int32_t first = wave->GetViewFirst();
    const std::int32_t last = wave->GetViewLast();
    EXPECT_TRUE(bar->IsShown());
    EXPECT_LE(thumb.Left, thumb.Right);
    Mouse(*bar, WM_LBUTTONDOWN, row.PressX);
    Mouse(*bar, WM_MOUSEMOVE, row.DragX);
    Step(100);
    EXPECT_EQ(wave->GetViewFirst(), first);
    EXPECT_EQ(wave->GetViewLast(), last);
    EXPECT_EQ(bar->GetThumb().Left, thumb.Left);
    EXPECT_EQ(bar->GetThumb().Right, thumb.Right);
    Mouse(*bar, WM_LBUTTONUP, row.DragX);
}

INSTANTIATE_TEST_SUITE_P(Scroll, ScrollDivisors, testing::ValuesIn(kDivisorCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(ScrollTest, PaintsArrowsAndThumbOnlyWhileShown)
{
    TRef<TScrollSup> bar = Make(kWidth);
    bar->Attach(Wave.Get());
    auto paint = [&] {
        Fake.DrawCalls.clear();
        bar->InvalidateAll();
        Fake.UpdateWindow(bar->GetHandle());
    };
    auto filled = [&](const TRect& rect) {
        for (const auto& call : Fake.DrawCalls) {
            if (call.What == "fill" && call.Surface == bar->GetHandle() && call.A == rect.Left &&
                call.B == rect.Top && call.C == rect.Right && call.D == rect.Bottom)
                return true;
        }
        return false;
    };
    paint();
    EXPECT_TRUE(filled({0, 0, kWidth, 22}));
    EXPECT_FALSE(filled(bar->GetLeftArrow()));
    Wave->SetView(50000, 59999, 50000, 59999);
    paint();
    EXPECT_TRUE(filled(bar->GetLeftArrow()));
    EXPECT_TRUE(filled(bar->GetRightArrow()));
    EXPECT_TRUE(filled(bar->GetThumb()));
    EXPECT_EQ(bar->GetRightArrow().Left, kWidth - TScrollSup::kArrowWidth);
}

} // namespace
} // namespace vk27
