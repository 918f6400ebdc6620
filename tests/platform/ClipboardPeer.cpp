// The other side of the clipboard tests: a program of its own on the X server.
//   offer-image W H   copies the plot drawing at that size, writes "ready", serves the clipboard
//                     until its standard input ends
//   offer-text TEXT   the same with text
//   read              writes what the clipboard holds: "image/png WxH", "image/svg+xml paths N",
//                     "text T" (and "formats ..." for a reader of the log)
#include "platform/qt/QtPlatform.h"
#include "tests/platform/PlotCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

namespace {

void WriteLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

int Read(vk27::IWindowAdapter& adapter)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr)
        return 1;
    const QStringList formats = data->formats();
    WriteLine(QStringLiteral("formats ") + formats.join(QLatin1Char(',')));
    if (formats.contains(QStringLiteral("image/png"))) {
        QImage image;
        if (image.loadFromData(data->data(QStringLiteral("image/png")), "PNG"))
            WriteLine(QStringLiteral("image/png %1x%2").arg(image.width()).arg(image.height()));
    }
    if (formats.contains(QStringLiteral("image/svg+xml"))) {
        const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
        WriteLine(QStringLiteral("image/svg+xml paths %1").arg(svg.count("<path")));
    }
    WriteLine(QStringLiteral("text ") + QString::fromUtf8(adapter.GetClipboardText()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    vk27::TQtPlatform platform;
    vk27::IWindowAdapter& adapter = platform.Adapter();
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    if (mode == QLatin1String("read"))
        return Read(adapter);

    if (mode == QLatin1String("offer-image")) {
        bool wideOk = false, highOk = false;
        const int width = arguments.value(2).toInt(&wideOk), height = arguments.value(3).toInt(&highOk);
        const vk27::TWndHandle recording =
            wideOk && highOk ? adapter.CreateRecording(width, height) : vk27::TWndHandle{};
        if (!recording)
            return 2;
        vk27::DrawPlotCopy(adapter, recording);
        const bool copied = adapter.SetClipboardImage(recording);
        adapter.DestroyRecording(recording);
        if (!copied)
            return 3;
    } else if (mode == QLatin1String("offer-text")) {
        if (!adapter.SetClipboardText(arguments.value(2).toStdString()))
            return 3;
    } else {
        return 2;
    }
    // The owner must run its loop for others to read what it copied.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char bytes[64];
        if (::read(STDIN_FILENO, bytes, sizeof bytes) <= 0)
            QCoreApplication::quit();
    });
    WriteLine(QStringLiteral("ready"));
    return QApplication::exec();
}
