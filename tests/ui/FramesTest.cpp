// The screen's frames through the Qt adapter, offscreen.
#include "UiFixture.h"
#include "platform/qt/QtFrames.h"

namespace vk27 {
namespace {

class FramesTest : public UiTest {};

TEST_F(FramesTest, ScreenRateGivesAFrameSourceThatWaits)
{
    const double hz = ScreenRefreshHz();
    ASSERT_GT(hz, 0.0);
    auto frames = MakeScreenFrameSource(SteadyCounter());
    ASSERT_NE(frames, nullptr);
    VerticalSync sync(SteadyCounter(), frames.get());
    std::int64_t before = 0, after = 0;
    ASSERT_TRUE(SteadyCounter().Read(before));
    for (int i = 0; i < 3; ++i)
        sync.WaitFrame();
    ASSERT_TRUE(SteadyCounter().Read(after));
    // Three frame starts follow one another at least two periods apart.
    EXPECT_GE(after - before, static_cast<std::int64_t>(2.0e9 / hz));
}

} // namespace
} // namespace vk27
