// The main window's Play menu on the real toolkit, with the fake output device: Interval plays
// while the marker moves through the plots (grabbed as playing.png when $VK27_SCREENSHOT_DIR is
// set), the Play button reads Stop and Stop ends it, the menu following both.
#include "acquisition/ui/PlayWnd.h"

#include "shell/MWndVK27.h"
#include "tests/support/FakeAudioPlayback.h"
#include "tests/ui/UiFixture.h"

#include <QDir>
#include <QWidget>

namespace vk27 {
namespace {

class PlayWndTest : public UiTest {
protected:
    PlayWndTest()
    {
        Window = TRef<TMWndVK27>(New<TMWndVK27>(VK27_EXAMPLES));
        Window->SetEndsMessageLoop(false);
        EXPECT_TRUE(Window->CreateMainWindow());
        Adapter().MoveWindow(Window->GetHandle(), 0, 0, 900, 640, true);
        Window->Show(true);
        EXPECT_TRUE(Window->OpenFile(std::string(VK27_EXAMPLES) + "/four_channels.wav", false, false));
        Window->GetPlayback().Player().SetDevice(std::make_unique<TFakeAudioPlayback>(Log), "fake", "");
    }
    ~PlayWndTest() override
    {
        if (Window->HasWindow())
            Window->DestroyPlatformWindow();
    }

    bool Grayed(std::int32_t id)
    {
        return Adapter().IsMenuItemGrayed(Adapter().GetMenu(Window->GetHandle()), id);
    }
    std::string PlayButtonText() { return Adapter().GetWindowText(Window->GetPlayButton()); }

    std::shared_ptr<TFakePlaybackLog> Log = std::make_shared<TFakePlaybackLog>();
    TRef<TMWndVK27> Window;
};

TEST_F(PlayWndTest, IntervalPlaysWithAMovingMarkerUntilStop)
{
    TWaveObj* first = Window->GetMultiCh().GetChannel(1);
    const std::int32_t count = first->GetCount();
    first->SetView(0, count - 1, count / 10, count - count / 10);
    Window->OnCommand(cmd::kPlayInterval, 0, {});
    TPlayMCh& player = Window->GetPlayback().Player();
    ASSERT_TRUE(player.IsPlaying());
    EXPECT_EQ(PlayButtonText(), "Stop");
    EXPECT_FALSE(Grayed(cmd::kPlayStop));
    EXPECT_TRUE(Grayed(cmd::kPlayInterval));

    // The device plays a little each round; the update list moves the marker after it.
    const std::int32_t start = count / 10;
    ASSERT_TRUE(RunUntil([&] {
        Log->Play(40);
        return first->GetScrollPos() > start + count / 4 && first->GetScrollPos() < count;
    }));
    if (const QByteArray dir = qgetenv("VK27_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QWidget* top = Adapter().TopLevelWidget(Window->GetHandle());
        EXPECT_TRUE(top->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("playing.png")));
    }

    Window->OnCommand(cmd::kPlayStop, 0, {});
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(Log->Dropped);
    EXPECT_EQ(PlayButtonText(), "Play");
    EXPECT_TRUE(Grayed(cmd::kPlayStop));
    EXPECT_FALSE(Grayed(cmd::kPlayInterval));
}

} // namespace
} // namespace vk27
