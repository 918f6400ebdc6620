// The zoom panel in a window: its levels through the buttons, a view set from elsewhere as one
// level, the buttons it shows and its interval text.
#include "ui/ZoomSup.h"

#include "ControlsFixture.h"

#include <string>

namespace vk27 {
namespace {

// Presses the zoom buttons and changes the wave directly, then reads the outcome from both the
// panel and the wave. The wave holds the view and the cursors; the panel follows it and gives
// earlier views back in reverse order, the depth counting them. Zooming in makes the cursor
// interval the new view, so the cursors must be set before the press. Zooming out restores the
// view before.
constexpr std::int32_t kCount = 1 << 20;

class ZoomTest : public ControlsTest {
protected:
    // The low word carries the button id and the high word 0, the code of a click. It goes to the
    // panel itself, so a press arrives whether or not that button is shown.
    void Press(std::int32_t id) { Fake.SendMessage(Zoom->GetHandle(), WM_COMMAND, MakeWParam(id, 0), 0); }

    TRef<TWaveObj> Wave = MakeWave(std::vector<float>(kCount, 0.0f));
    TRef<TZoomSup> Zoom = Place(New<TZoomSup>(), 184);
};

TEST_F(ZoomTest, TenLevelsByTheButtonsThenBackToTheWholeWave)
{
    Zoom->Attach(Wave.Get());
    std::vector<std::pair<std::int32_t, std::int32_t>> views;
    for (std::int32_t level = 1; level <= 11; ++level) {
        SCOPED_TRACE(level);
        const std::int32_t first = Wave->GetViewFirst();
        const std::int32_t last = Wave->GetViewLast();
        // A quarter in from both ends halves the span: 0..1048575 gives cursors 262143 and 786432.
        // Ten halvings still leave about 1024 samples, so a refused press comes from the depth
        // limit, not from cursors that met.
        Wave->SetCursor1(first + (last - first) / 4);
        Wave->SetCursor2(last - (last - first) / 4);
        const std::int32_t c1 = Wave->GetCursor1();
        const std::int32_t c2 = Wave->GetCursor2();
        Press(TZoomSup::kZoomIn);
        if (level <= TZoomSup::kMaxDepth) {
            views.emplace_back(first, last);
            EXPECT_EQ(Zoom->GetDepth(), level);
            EXPECT_EQ(Wave->GetViewFirst(), c1);
            EXPECT_EQ(Wave->GetViewLast(), c2);
        } else {
            EXPECT_EQ(Zoom->GetDepth(), TZoomSup::kMaxDepth);
            EXPECT_EQ(Wave->GetViewFirst(), first);
            EXPECT_EQ(Wave->GetViewLast(), last);
        }
    }
    // Each level back shows the view before it, the cursors on the edges of the one just left.
    while (!views.empty()) {
        SCOPED_TRACE(views.size());
        const std::int32_t first = Wave->GetViewFirst();
        const std::int32_t last = Wave->GetViewLast();
        Press(TZoomSup::kZoomOut);
        // One less than the size, because the entry is popped only at the end of the pass.
        EXPECT_EQ(Zoom->GetDepth(), static_cast<std::int32_t>(views.size()) - 1);
        EXPECT_EQ(Wave->GetViewFirst(), views.back().first);
        EXPECT_EQ(Wave->GetViewLast(), views.back().second);
        EXPECT_EQ(Wave->GetCursor1(), first);
        EXPECT_EQ(Wave->GetCursor2(), last);
        views.pop_back();
    }
    EXPECT_EQ(Wave->GetViewFirst(), 0);
    EXPECT_EQ(Wave->GetViewLast(), kCount - 1);
}

TEST_F(ZoomTest, AViewSetElsewhereIsOneLevelAndOutWithNoneMovesOnlyTheCursors)
{
    Zoom->Attach(Wave.Get());
    // The panel learns of this view from the wave, with no button pressed. Zooming out must then
    // give cursors 1000 and 1999, the edges of the view left, not 1200 and 1500.
    Wave->SetView(1000, 1999, 1200, 1500);
    EXPECT_EQ(Zoom->GetDepth(), 1);
    Press(TZoomSup::kZoomOut);
    EXPECT_EQ(Zoom->GetDepth(), 0);
    EXPECT_EQ(Wave->GetViewFirst(), 0);
    EXPECT_EQ(Wave->GetViewLast(), kCount - 1);
    EXPECT_EQ(Wave->GetCursor1(), 1000);
    EXPECT_EQ(Wave->GetCursor2(), 1999);
    // Nothing left to go back to: the view stays, the cursors go to its edges.
    Wave->SetCursor1(5000);
    Wave->SetCursor2(9000);
    Press(TZoomSup::kZoomOut);
    EXPECT_EQ(Zoom->GetDepth(), 0);
    EXPECT_EQ(Wave->GetViewFirst(), 0);
    EXPECT_EQ(Wave->GetViewLast(), kCount - 1);
    EXPECT_EQ(Wave->GetCursor1(), 0);
    EXPECT_EQ(Wave->GetCursor2(), kCount - 1);
}

TEST_F(ZoomTest, ZoomInIgnoresCursorsOutOfOrderAndAnEmptyWave)
{
    Zoom->Attach(Wave.Get());
    // This view is already the whole wave, so it must add no level; the cursors meet at 600 and
    // leave no interval to zoom to.
    Wave->SetView(0, kCount - 1, 600, 600);
    Press(TZoomSup::kZoomIn);
    EXPECT_EQ(Zoom->GetDepth(), 0);
    EXPECT_EQ(Wave->GetViewLast(), kCount - 1);
    TRef<TWaveObj> empty(New<TWaveObj>());
    Zoom->Attach(empty.Get());
    Press(TZoomSup::kZoomIn);
    Press(TZoomSup::kZoomOut);
    EXPECT_EQ(Zoom->GetDepth(), 0);
}

struct TButtonCase {
    const char* Name;
    bool KeepButtons;
    std::int32_t First, Last, Cursor1, Cursor2;
    // Zoom in shows when a cursor lies inside the view, zoom out when there is a level to leave or
    // a cursor to send to an edge. KeepButtons shows both regardless.
    bool InShown, OutShown;
    // The interval is the cursor distance times 0.1 ms: 100 to 200 gives 10.000 ms, and F0 is its
    // inverse, 1000 / 10 = 100.0 Hz.
    const char* Text;
};

// 1000 samples of 0.1 ms.
const TButtonCase kButtonCases[] = {
    {"whole_wave_cursors_on_its_ends", false, 0, 999, 0, 999, false, false, " t=99.900 ms"},
    {"kept_buttons", true, 0, 999, 0, 999, true, true, " t=99.900 ms"},
    {"cursors_inside", false, 0, 999, 100, 200, true, true, " t=10.000 ms  F0=100.0 Hz"},
    {"zoomed_cursors_on_the_view_edges", false, 100, 599, 100, 599, false, true, " t=49.900 ms"},
    {"one_cursor_on_an_edge", false, 100, 599, 100, 300, true, true, " t=20.000 ms"},
};

class ZoomButtons : public ControlsTest, public testing::WithParamInterface<TButtonCase> {};

TEST_P(ZoomButtons, ShowWhereTheyCanActAndTheTextGivesTheInterval)
{
    const TButtonCase& row = GetParam();
    TRef<TWaveObj> wave = MakeWave(std::vector<float>(1000, 0.0f));
    TRef<TZoomSup> zoom = Place(New<TZoomSup>(row.KeepButtons), 184);
    zoom->Attach(wave.Get());
    wave->SetView(row.First, row.Last, row.Cursor1, row.Cursor2);
    EXPECT_EQ(zoom->IsZoomInShown(), row.InShown);
    EXPECT_EQ(zoom->IsZoomOutShown(), row.OutShown);
    EXPECT_EQ(zoom->GetText(), row.Text);
    EXPECT_EQ(TextOf(zoom->GetLabel()), row.Text);
}

INSTANTIATE_TEST_SUITE_P(Zoom, ZoomButtons, testing::ValuesIn(kButtonCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(ZoomTest, CursorMovesReformatTheTextOnlyAfterTheDelayAndDetachingClearsIt)
{
    Zoom->Attach(Wave.Get());
    // A view change formats the text at once: 10 samples are 1.000 ms. The two cursor moves below
    // only leave a refresh pending, and firing the timers shows the last position, 30 samples or
    // 3.000 ms.
    Wave->SetView(0, kCount - 1, 0, 10);
    const std::string before = Zoom->GetText();
    EXPECT_EQ(before, " t=1.000 ms");
    Wave->SetCursor2(20);
    Wave->SetCursor2(30);
    EXPECT_EQ(Zoom->GetText(), before);
    EXPECT_TRUE(Zoom->IsRefreshPending());
    Fake.FireTimers();
    EXPECT_FALSE(Zoom->IsRefreshPending());
    EXPECT_EQ(Zoom->GetText(), " t=3.000 ms");
    Zoom->Attach(nullptr);
    EXPECT_EQ(Zoom->GetText(), "");
}

TEST_F(ZoomTest, APanelWhoseWindowWentFollowsNothing)
{
    // Without a window, Attach must not register the panel with the wave, so ViewCount stays 0.
    Zoom->DestroyPlatformWindow();
    Zoom->Attach(Wave.Get());
    EXPECT_EQ(Zoom->GetWave(), nullptr);
    EXPECT_EQ(Wave->ViewCount(), 0);
}

} // namespace
} // namespace vk27
