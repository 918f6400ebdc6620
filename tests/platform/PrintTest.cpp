// Printing: a page printed to a PDF file and looked at through pdftoppm, and the pages that
// cannot be had.
#include "tests/ScratchFolder.h"
#include "tests/platform/AdapterFixture.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

namespace vk27 {
namespace {

/// The bounding box of the pixels that pass, in a part of the image; empty when none do.
template <typename F>
QRect Find(const QImage& image, const QRect& part, F passes)
{
    QRect box;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (passes(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

constexpr int kRenderDpi = 30;

bool IsBlack(QRgb p)
{
    return qRed(p) < 60 && qGreen(p) < 60 && qBlue(p) < 60;
}
bool IsStrip(QRgb p)
{
    return qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 100;
}

// Sizes on the page are in its own pixels: a fill, a recording played into a rectangle (its
// strip covers the recording's left half, so a picture scaled by the printer's resolution on
// top of the rectangle would show), and text a quarter inch high.
TEST_F(AdapterTest, PdfPageHoldsTheDrawing)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    TScratchFolder folder;
    const std::string path = folder / "page.pdf";
    Adapter().SetPrintFile(path);
    const TPrintPage page = Adapter().BeginPrint("Plots");
    ASSERT_TRUE(page.Surface);
    ASSERT_GT(page.DpiX, 0);
    ASSERT_GT(page.DpiY, 0);
    // Most of a sheet of paper at that resolution.
    ASSERT_GT(page.Width, 7 * page.DpiX);
    ASSERT_GT(page.Height, 9 * page.DpiY);
    const std::int32_t w = page.Width, h = page.Height;

    Adapter().FillRect(page.Surface, {w / 10, h / 10, 4 * w / 10, 2 * h / 10}, RGB(0, 0, 0));
    const TWndHandle recording = Adapter().CreateRecording(100, 40);
    const std::vector<std::int32_t> tops(50, 0), bottoms(50, 40);
    Adapter().FillColumns(recording, 0, 1, tops.data(), bottoms.data(), 50, kStripColour);
    TTextStyle stock;
    stock.Opaque = false;
    stock.TextColour = RGB(0, 0, 220);
    Adapter().DrawText(recording, 60, 10, "Hz", stock);
    Adapter().PlayRecording(page.Surface, {w / 10, 4 * h / 10, 9 * w / 10, 6 * h / 10}, recording);
    TTextStyle style;
    style.FontHeight = page.DpiY / 4;
    Adapter().DrawText(page.Surface, w / 10, 8 * h / 10, "VK27 page", style);
    EXPECT_TRUE(Adapter().EndPrint(page.Surface));
    // A page is sent once; drawing on it afterwards goes nowhere.
    EXPECT_FALSE(Adapter().EndPrint(page.Surface));
    Adapter().FillRect(page.Surface, {0, 0, w, h}, RGB(0, 0, 0));

    ASSERT_EQ(ReadBytes(path).substr(0, 5), "%PDF-");
    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(kRenderDpi),
                            QStringLiteral("-singlefile"), QString::fromStdString(path),
                            QString::fromStdString(folder / "page")});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0);
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(folder / "page.png")));
    image = image.convertToFormat(QImage::Format_RGB32);

    // The paper has margins, so the shapes are measured against each other, in rendered
    // pixels, give or take two for the edges' smoothing.
    const QRect all = image.rect();
    const QRect black = Find(image, all, IsBlack);
    const QRect strip = Find(image, all, IsStrip);
    ASSERT_FALSE(black.isEmpty());
    ASSERT_FALSE(strip.isEmpty());
    // A tenth of the page in rendered pixels.
    const double unitX = w / 10.0 * kRenderDpi / page.DpiX, unitY = h / 10.0 * kRenderDpi / page.DpiY;
    EXPECT_NEAR(black.width(), 3 * unitX, 2);
    EXPECT_NEAR(black.height(), unitY, 2);
    EXPECT_NEAR(strip.left(), black.left(), 2);
    EXPECT_NEAR(strip.width(), 4 * unitX, 2);
    EXPECT_NEAR(strip.height(), 2 * unitY, 2);
    EXPECT_NEAR(strip.top() - black.top(), 3 * unitY, 2);

    // The recording's text grows with it: stock letters of 11 of its pixels in its right half.
    const double recordingPixel = 8 * unitX / 100;
    const QRect right(strip.right() + 1, strip.top(), static_cast<int>(4 * unitX), strip.height());
    const QRect hz =
        Find(image, right, [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100; });
    ASSERT_FALSE(hz.isEmpty());
    EXPECT_NEAR(hz.left(), strip.left() + 60 * recordingPixel, 3);
    EXPECT_GT(hz.height(), 5 * recordingPixel);
    EXPECT_LT(hz.height(), 12 * recordingPixel);

    // The text: dark pixels below the strip, their cell a quarter inch high.
    const QRect below(0, strip.bottom() + 1, image.width(), image.height() - strip.bottom() - 1);
    const QRect text = Find(image, below, [](QRgb p) { return qGray(p) < 128; });
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.left(), black.left(), 2);
    EXPECT_NEAR(text.top() - black.top(), 7 * unitY, 3);
    EXPECT_GT(text.width(), 2 * text.height());
    EXPECT_GE(text.height(), kRenderDpi / 4 / 2);
    EXPECT_LE(text.height(), kRenderDpi / 4 + 1);
}

TEST_F(AdapterTest, NoPageWithoutPrinterOrWritableFile)
{
    TScratchFolder folder;
    struct TCase {
        const char* Name;
        std::string File;
    };
    const TCase cases[] = {
        {"no printer and no file", ""},
        {"a file in a folder that is not there", folder / "missing/page.pdf"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.File.empty() && !QPrinterInfo::availablePrinters().isEmpty()) {
            std::cout << "a printer is installed: not asked for a page\n";
            continue;
        }
        Adapter().SetPrintFile(c.File);
        const TPrintPage page = Adapter().BeginPrint("Plots");
        EXPECT_FALSE(page.Surface);
        EXPECT_EQ(page.Width, 0);
        EXPECT_FALSE(Adapter().EndPrint(page.Surface));
    }
}

// A page still open when the adapter goes is abandoned: nothing reaches the printer.
TEST_F(AdapterTest, PageNeverSentIsNotPrinted)
{
    TScratchFolder folder;
    const std::string path = folder / "page.pdf";
    {
        TQtWindowAdapter adapter;
        adapter.SetPrintFile(path);
        const TPrintPage page = adapter.BeginPrint("Plots");
        ASSERT_TRUE(page.Surface);
        adapter.FillRect(page.Surface, {0, 0, 100, 100}, RGB(0, 0, 0));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace vk27
