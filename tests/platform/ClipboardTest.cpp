// The clipboard: text both ways, the recorded drawing as SVG and PNG together, and both read by
// another program through a real X server.
#include "tests/platform/AdapterFixture.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSvgRenderer>
#include <map>

namespace vk27 {
namespace {

class ClipboardTest : public AdapterTest {
protected:
    static QByteArray Data(const char* format)
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr ? data->data(QString::fromLatin1(format)) : QByteArray();
    }
};

struct TTextCase {
    const char* Name;
    std::string Text;
    std::string Back;
};

const TTextCase kTextCases[] = {
    {"plain", "Readouts\t12.5\tms", "Readouts\t12.5\tms"},
    {"lines and UTF-8", "F0 \xC2\xB5s\n2.0 \xC2\xB0", "F0 \xC2\xB5s\n2.0 \xC2\xB0"},
    // Bytes that are not UTF-8 are taken as Latin-1 and come back as their UTF-8.
    {"Latin-1 bytes", "5 \xB5s", "5 \xC2\xB5s"},
};

TEST_F(ClipboardTest, TextRoundTrips)
{
    for (const TTextCase& c : kTextCases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(Adapter().SetClipboardText(c.Text));
        EXPECT_EQ(Adapter().GetClipboardText(), c.Back);
    }
}

// One copy holds both forms: the SVG keeps each strip as one path at the drawing's own size,
// the PNG is the drawing's pixels at its size. The image replaces text that was there.
TEST_F(ClipboardTest, ImageGoesAsSvgAndPngTogether)
{
    ASSERT_TRUE(Adapter().SetClipboardText("old"));
    const TWndHandle recording = Adapter().CreateRecording(kCopyWidth, kCopyHeight);
    ASSERT_TRUE(recording);
    DrawPlotCopy(Adapter(), recording);
    ASSERT_TRUE(Adapter().SetClipboardImage(recording));
    EXPECT_EQ(Adapter().GetClipboardText(), "");

    const QByteArray svg = Data("image/svg+xml");
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_EQ(svg.count("<path"), 2) << svg.constData();
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 120 50\"")) << svg.constData();
    EXPECT_TRUE(svg.contains("Amp 0.25 s"));

    QImage png;
    ASSERT_TRUE(png.loadFromData(Data("image/png"), "PNG"));
    ASSERT_EQ(png.size(), QSize(kCopyWidth, kCopyHeight));

    // The PNG is the recording played at its size on white.
    const TWndHandle bitmap = Adapter().CreateBitmap(kCopyWidth, kCopyHeight);
    Adapter().PlayRecording(bitmap, {0, 0, kCopyWidth, kCopyHeight}, recording);
    EXPECT_EQ(
        FirstDifference(png.convertToFormat(QImage::Format_RGB32), Grab(bitmap, kCopyWidth, kCopyHeight)),
        "");

    // The SVG drawn at its size covers the same pixels: the strips' outlines lie on whole
    // pixels, so only the text may differ by its smoothing.
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    QImage drawn(kCopyWidth, kCopyHeight, QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    const QImage strips = png.convertToFormat(QImage::Format_RGB32).copy(0, 0, kCopyWidth, kCopyTextTop);
    EXPECT_EQ(FirstDifference(drawn.copy(0, 0, kCopyWidth, kCopyTextTop), strips), "");
}

TEST_F(ClipboardTest, ImageOfNoRecordingLeavesTheClipboard)
{
    ASSERT_TRUE(Adapter().SetClipboardText("kept"));
    EXPECT_FALSE(Adapter().SetClipboardImage({}));
    const TWndHandle recording = Adapter().CreateRecording(10, 10);
    Adapter().DestroyRecording(recording);
    EXPECT_FALSE(Adapter().SetClipboardImage(recording));
    EXPECT_EQ(Adapter().GetClipboardText(), "kept");
}

/// Runs the clipboard peer on the X server; its standard output.
class TPeer {
public:
    explicit TPeer(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        Process.setProcessEnvironment(environment);
        Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Process.start(QStringLiteral(VK27_CLIPBOARD_PEER), arguments);
    }
    ~TPeer()
    {
        Process.closeWriteChannel();
        if (!Process.waitForFinished(20000))
            Process.kill();
        Process.waitForFinished(2000);
    }
    /// The next line it writes, without its end; empty when it ended first.
    std::string ReadLine()
    {
        while (!Process.canReadLine()) {
            if (Process.state() == QProcess::NotRunning || !Process.waitForReadyRead(20000))
                break;
        }
        return Process.readLine().trimmed().toStdString();
    }
    /// Everything it writes until it ends, one entry per line "key value".
    std::map<std::string, std::string> ReadAll()
    {
        std::map<std::string, std::string> lines;
        for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) {
            const std::size_t space = line.find(' ');
            lines[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
        }
        return lines;
    }

    QProcess Process;
};

// Another program, through the X server, sees both forms of the image, and the text.
TEST_F(ClipboardTest, AnotherProgramReadsItUnderX)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "no X display";
    {
        TPeer owner(
            {QStringLiteral("offer-image"), QString::number(kCopyWidth), QString::number(kCopyHeight)});
        ASSERT_EQ(owner.ReadLine(), "ready");
        TPeer reader({QStringLiteral("read")});
        const std::map<std::string, std::string> seen = reader.ReadAll();
        ASSERT_TRUE(seen.count("image/png")) << "formats missing";
        EXPECT_EQ(seen.at("image/png"), "120x50");
        ASSERT_TRUE(seen.count("image/svg+xml"));
        EXPECT_EQ(seen.at("image/svg+xml"), "paths 2");
        EXPECT_EQ(seen.at("text"), "");
    }
    {
        TPeer owner({QStringLiteral("offer-text"), QStringLiteral("F0 \u00B5s\t120")});
        ASSERT_EQ(owner.ReadLine(), "ready");
        TPeer reader({QStringLiteral("read")});
        const std::map<std::string, std::string> seen = reader.ReadAll();
        ASSERT_TRUE(seen.count("text"));
        EXPECT_EQ(seen.at("text"), "F0 \xC2\xB5s\t120");
        EXPECT_FALSE(seen.count("image/png"));
    }
}

} // namespace
} // namespace vk27
