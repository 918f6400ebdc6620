// The control bar on the Qt adapter offscreen, for looking at: the grab is written to
// $VK27_SCREENSHOT_DIR/controlbar.png when that is set.
#include "../UiFixture.h"
#include "ControlsFixture.h"
#include "ui/ChSelectSup.h"
#include "ui/CursorSup.h"
#include "ui/ScaleSup.h"
#include "ui/ScrollSup.h"
#include "ui/ZoomSup.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace vk27 {
namespace {

using ControlBarTest = UiTest;

// Lays the five controls in one row of a real top-level window, attaches the four wave panels to
// one channel, then checks their texts and a few pixels of the scroll bar before grabbing the
// frame. The selector takes only a channel count. The view is set before a cursor is selected,
// since a view change drops the selection and returns the scale panel to its full-scale text. The
// texts follow from the 0.1 ms sample period: cursors at 6000 and 7000 are 1000 samples apart, so
// 100 ms and 10 Hz, and the final one lies at 700 ms. The ramp restarts every 100 samples, so both
// cursors read 0 V. Pixels are read only once the thumb exists, and its right edge is exclusive,
// hence Right - 1 for the black line.
TEST_F(ControlBarTest, PanelsDrawTheirControlsAndTheScrollBarItsThumb)
{
    TLog log;
    TRef<TLogWnd> main(New<TLogWnd>(log));
    ASSERT_TRUE(main->Create("VK27 controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 860, 60, {}));
    const TWndHandle parent = main->GetHandle();
    std::vector<float> values(20000);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i % 100) * 0.05f;
    TRef<TWaveObj> wave = MakeWave(values);
    wave->GetImage()->Fill(20000);
    TRef<TCursorSup> cursor(New<TCursorSup>());
    TRef<TZoomSup> zoom(New<TZoomSup>());
    TRef<TScaleSup> scale(New<TScaleSup>());
    TRef<TScrollSup> scroll(New<TScrollSup>());
    TRef<TChSelectSup> selector(New<TChSelectSup>());
    ASSERT_TRUE(cursor->CreateChild(4, 4, 174, 22, parent));
    ASSERT_TRUE(zoom->CreateChild(182, 4, 184, 22, parent));
    ASSERT_TRUE(scale->CreateChild(370, 4, 130, 22, parent));
    ASSERT_TRUE(scroll->CreateOwnDCChild(504, 4, 250, 22, parent));
    ASSERT_TRUE(selector->CreateSelector(758, 4, 99, parent));
    selector->SetChannelCount(4);
    selector->SetCurrent(2);
    for (TViewSup* panel : {static_cast<TViewSup*>(cursor.Get()), static_cast<TViewSup*>(zoom.Get()),
                            static_cast<TViewSup*>(scale.Get()), static_cast<TViewSup*>(scroll.Get())})
        panel->Attach(wave.Get());
    wave->SetView(5000, 9999, 6000, 7000);
    cursor->SelectFinal();
    scale->FinishRefresh();
    EXPECT_EQ(zoom->GetText(), " t=100.000 ms  F0=10.0 Hz");
    EXPECT_EQ(cursor->GetText(), "700.000 ms");
    EXPECT_EQ(scale->GetText(), "0.000 V");
    ASSERT_TRUE(RunUntil([&] { return scroll->IsShown() && !scroll->GetThumb().IsEmpty(); }));
    QTest::qWait(50);
    // The thumb's raised frame: white on its left, black on its right, the face between.
    const TRect thumb = scroll->GetThumb();
    const TWndHandle bar = scroll->GetHandle();
    EXPECT_EQ(Adapter().GetPixel(bar, thumb.Left, 10), vk27::RGB(255, 255, 255));
    EXPECT_EQ(Adapter().GetPixel(bar, thumb.Right - 1, 10), vk27::RGB(0, 0, 0));
    EXPECT_EQ(Adapter().GetPixel(bar, (thumb.Left + thumb.Right) / 2, 10), kButtonFaceColour);
    EXPECT_EQ(Adapter().GetPixel(bar, thumb.Right + 4, 10), kButtonFaceColour);
    QWidget* frame = Adapter().TopLevelWidget(parent);
    const QPixmap grab = frame->grab();
    EXPECT_FALSE(grab.isNull());
    const QByteArray dir = qgetenv("VK27_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(grab.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("controlbar.png"))));
    }
    main->DestroyPlatformWindow();
}

} // namespace
} // namespace vk27
