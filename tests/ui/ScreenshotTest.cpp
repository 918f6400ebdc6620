// A small framework window with a menu bar, controls and drawing, for looking at: the grab is
// written to $VK27_SCREENSHOT_DIR/framework.png when that is set (run under xvfb-run with
// QT_QPA_PLATFORM=xcb to see it on a real X server).
#include "UiFixture.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenMenu.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace vk27 {
namespace {

// Paints a small plot in a child window, next to a few controls and under a menu bar, and reads
// single pixels back to show that the drawing reached the surface. The event loop calls Paint,
// which counts its runs, and the test waits for that count before it reads pixels. The whole frame
// is then grabbed and saved if a directory is set.
class TDemoSup : public TGenSup {
public:
    void Paint(TWndDraw& draw, const TRect&) override
    {
        const TRect client = GetClientRect();
        draw.FillRect(client, TGenWnd::SolidBrush(vk27::RGB(255, 255, 255)));
        draw.SetPen(1, vk27::RGB(0, 0, 160));
        // Draws a zigzag whose segments share their end points: x = 0 runs from (0,40) to (4,45),
        // and x = 4 starts at (4,45). The height falls back to 40 after seven steps, and the
        // condition keeps the last end point inside the client area.
        for (std::int32_t x = 0; x + 4 < client.Right; x += 4)
            draw.Line(x, 40 + (x / 4 % 7) * 5, x + 4, 40 + ((x / 4 + 1) % 7) * 5);
        draw.SetPen(2, vk27::RGB(200, 0, 0));
        // With a height of 160 the line lies at y 80; two pixels wide, it also covers row 79,
        // which the test reads.
        draw.Line(0, client.Bottom / 2, client.Right, client.Bottom / 2);
        draw.TextOut("Channel 1  [Pa]", 6, 4);
        draw.SetFontHeight(16);
        draw.SetBkTransparent(true);
        draw.TextOut("16 px text", 6, client.Bottom - 22);
        ++Paints;
    }
    int Paints = 0;

protected:
    ~TDemoSup() = default;
};

using ScreenshotTest = UiTest;

TEST_F(ScreenshotTest, SmallFrameworkWindowPaintsWhatItIsToldTo)
{
    TMenuHandle bar = NewMenuBar();
    TMenuHandle file = NewSubMenu();
    AppendItem(file, 1, "&Open...\tCtrl+O");
    AppendSeparator(file);
    AppendItem(file, 2, "E&xit");
    AppendSubMenu(bar, file, "&File");
    AppendItem(bar, 3, "&Play!");
    TLog log;
    TRef<TLogWnd> main(New<TLogWnd>(log));
    ASSERT_TRUE(main->Create("VK27 framework", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 420, 260, {}, bar));
    TRef<TDemoSup> plot(New<TDemoSup>());
    ASSERT_TRUE(plot->CreateOwnDCChild(8, 40, 300, 160, main->GetHandle()));
    CreateButton("Record", 8, 8, 72, 25, main->GetHandle(), 10);
    CreateStyledButton("overwrite", BS_RADIOBUTTON, 88, 8, 80, 24, main->GetHandle(), 11);
    SetButtonChecked(GetControl(main->GetHandle(), 11), true);
    CreateLabel("Ready", 8, 210, 200, 18, main->GetHandle());
    ASSERT_TRUE(RunUntil([&] { return plot->Paints > 0; }));
    const TWndHandle surface = plot->GetHandle();
    EXPECT_EQ(Adapter().GetPixel(surface, 150, 79), vk27::RGB(200, 0, 0));
    // The last column of the 300 pixel wide plot, away from lines and text, shows that the
    // background fill reaches the right edge.
    EXPECT_EQ(Adapter().GetPixel(surface, 299, 150), vk27::RGB(255, 255, 255));
    QWidget* frame = Adapter().TopLevelWidget(main->GetHandle());
    const QPixmap grab = frame->grab();
    EXPECT_FALSE(grab.isNull());
    const QByteArray dir = qgetenv("VK27_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(grab.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("framework.png"))));
    }
    main->DestroyPlatformWindow();
}

} // namespace
} // namespace vk27
