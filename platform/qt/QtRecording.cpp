// Column fills, recorded drawings, the clipboard and the printer.
#include "platform/qt/HostWidget.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainterPath>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgGenerator>

namespace vk27 {

namespace {

/// Where column i starts; in 64 bits, since x + i w of outside numbers may pass 2^31.
std::int64_t ColumnLeft(std::int32_t x, std::int32_t columnWidth, std::int32_t i)
{
    return std::int64_t{x} + std::int64_t{i} * columnWidth;
}

/// The columns from first to last (exclusive) that reach into [left, right) horizontally.
void VisibleColumns(std::int32_t x, std::int32_t columnWidth, std::int32_t count, std::int64_t left,
                    std::int64_t right, std::int32_t& first, std::int32_t& last)
{
    const std::int64_t from = std::max<std::int64_t>((left - x) / columnWidth, 0);
    const std::int64_t to = std::min<std::int64_t>(count, (right - x + columnWidth - 1) / columnWidth);
    first = static_cast<std::int32_t>(std::min<std::int64_t>(from, count));
    last = static_cast<std::int32_t>(std::max<std::int64_t>(to, first));
}

/// The columns as one shape, cut to extent (numbers from outside stay far from the limits of
/// the painter's fixed-point coordinates): each run of neighbours whose rows overlap is one
/// outline (tops left to right, bottoms back), so a plot strip is a handful of subpaths rather
/// than a rectangle per column, and a viewer shows no seams between columns.
QPainterPath ColumnsPath(std::int32_t x, std::int32_t columnWidth, const std::int32_t* tops,
                         const std::int32_t* bottoms, std::int32_t count, const QRect& extent)
{
    // A margin around the extent keeps cut edges out of sight.
    const std::int64_t minX = std::int64_t{extent.left()} - 1, maxX = std::int64_t{extent.right()} + 2;
    const std::int32_t minY = extent.top() - 1, maxY = extent.bottom() + 2;
    std::int32_t begin = 0, end = 0;
    VisibleColumns(x, columnWidth, count, minX, maxX, begin, end);
    const auto top = [&](std::int32_t i) { return std::clamp(tops[i], minY, maxY); };
    const auto bottom = [&](std::int32_t i) { return std::clamp(bottoms[i], minY, maxY); };
    const auto edge = [&](std::int32_t i) {
        return static_cast<qreal>(std::clamp(ColumnLeft(x, columnWidth, i), minX, maxX));
    };
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    std::int32_t first = begin;
    while (first < end) {
        if (top(first) >= bottom(first)) {
            ++first;
            continue;
        }
        std::int32_t last = first;
        while (last + 1 < end && top(last + 1) < bottom(last + 1) &&
               std::max(top(last), top(last + 1)) < std::min(bottom(last), bottom(last + 1)))
            ++last;
        QPolygonF outline;
        outline << QPointF(edge(first), top(first));
        for (std::int32_t i = first + 1; i <= last; ++i) {
            if (top(i) != top(i - 1))
                outline << QPointF(edge(i), top(i - 1)) << QPointF(edge(i), top(i));
        }
        outline << QPointF(edge(last + 1), top(last)) << QPointF(edge(last + 1), bottom(last));
        for (std::int32_t i = last; i > first; --i) {
            if (bottom(i) != bottom(i - 1))
                outline << QPointF(edge(i), bottom(i)) << QPointF(edge(i), bottom(i - 1));
        }
        outline << QPointF(edge(first), bottom(first));
        path.addPolygon(outline);
        path.closeSubpath();
        first = last + 1;
    }
    return path;
}

/// Plays a picture into rect of the painter's device, scaled to fill it. The picture scales
/// itself by the device's resolution over its own (a printer at 1200 dpi would get it 12.5
/// times larger, the SVG generator at 72 dpi three quarters); the painter is set to undo that,
/// so rect alone decides the size.
void PlayPicture(QPainter& painter, const QPicture& picture, const QRect& rect, std::int32_t width,
                 std::int32_t height)
{
    const QPaintDevice* device = painter.device();
    if (device == nullptr || width <= 0 || height <= 0 || rect.isEmpty())
        return;
    const qreal undoX = static_cast<qreal>(picture.logicalDpiX()) / std::max(device->logicalDpiX(), 1);
    const qreal undoY = static_cast<qreal>(picture.logicalDpiY()) / std::max(device->logicalDpiY(), 1);
    painter.save();
    painter.setClipRect(rect, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.translate(rect.left(), rect.top());
    painter.scale(static_cast<qreal>(rect.width()) / width * undoX,
                  static_cast<qreal>(rect.height()) / height * undoY);
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

QClipboard* Clipboard()
{
    return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

TQtWindowAdapter::TRecordingSlot::TRecordingSlot() = default;

TQtWindowAdapter::TRecordingSlot::~TRecordingSlot()
{
    // The painter ends before its picture goes.
    Painter.reset();
}

TQtWindowAdapter::TPageSlot::TPageSlot() = default;

TQtWindowAdapter::TPageSlot::~TPageSlot()
{
    if (Painter == nullptr || !Painter->isActive() || Printer == nullptr)
        return;
    Printer->abort();
    Painter.reset();
    // A file cut off part way is no document; the printer's own jobs are cancelled by abort.
    if (Printer->outputFormat() == QPrinter::PdfFormat && !Printer->outputFileName().isEmpty())
        QFile::remove(Printer->outputFileName());
}

void TQtWindowAdapter::FillColumns(TWndHandle surface, std::int32_t x, std::int32_t columnWidth,
                                   const std::int32_t* tops, const std::int32_t* bottoms, std::int32_t count,
                                   TColour colour)
{
    if (tops == nullptr || bottoms == nullptr || count <= 0 || columnWidth <= 0)
        return;
    QRect extent;
    if (QPainter* painter = PainterOf(surface, &extent)) {
        const QPainterPath path = ColumnsPath(x, columnWidth, tops, bottoms, count, extent);
        if (!path.isEmpty())
            painter->fillPath(path, QColor(ToQRgb(colour)));
        return;
    }
    THostWidget* host = nullptr;
    QImage* image = SurfaceOf(surface, host);
    if (image == nullptr)
        return;
    // Straight into the pixels: a strip of 2048 columns through a painter costs milliseconds.
    const std::int64_t width = image->width();
    const std::int32_t height = image->height();
    // Only the columns that reach into the image are visited.
    std::int32_t first = 0, last = 0;
    VisibleColumns(x, columnWidth, count, 0, width, first, last);
    const QRgb value = ToQRgb(colour);
    QRect touched;
    for (std::int32_t i = first; i < last; ++i) {
        const std::int32_t top = std::max(tops[i], 0);
        const std::int32_t bottom = std::min(bottoms[i], height);
        if (top >= bottom)
            continue;
        const std::int64_t left64 = std::max<std::int64_t>(ColumnLeft(x, columnWidth, i), 0);
        const std::int64_t right64 = std::min<std::int64_t>(ColumnLeft(x, columnWidth, i + 1), width);
        if (left64 >= right64)
            continue;
        const auto left = static_cast<int>(left64);
        const auto right = static_cast<int>(right64);
        for (int row = top; row < bottom; ++row) {
            auto* line = reinterpret_cast<QRgb*>(image->scanLine(row));
            std::fill(line + left, line + right, value);
        }
        touched |= QRect(left, top, right - left, bottom - top);
    }
    if (!touched.isEmpty())
        Blit(host, touched);
}

TQtWindowAdapter::TRecordingSlot* TQtWindowAdapter::ResolveRecording(TWndHandle recording)
{
    if ((recording.Index & kRecordingBit) == 0 || (recording.Index & kBitmapBit) != 0)
        return nullptr;
    const std::uint32_t index = recording.Index & ~kRecordingBit;
    if (index >= Recordings.size() || !Recordings[index]->Live ||
        Recordings[index]->Generation != recording.Generation)
        return nullptr;
    return Recordings[index].get();
}

TQtWindowAdapter::TPageSlot* TQtWindowAdapter::ResolvePage(TWndHandle page)
{
    if ((page.Index & kPageBit) == 0 || (page.Index & (kBitmapBit | kRecordingBit)) != 0)
        return nullptr;
    const std::uint32_t index = page.Index & ~kPageBit;
    if (index >= Pages.size() || !Pages[index]->Live || Pages[index]->Generation != page.Generation)
        return nullptr;
    return Pages[index].get();
}

QPainter* TQtWindowAdapter::PainterOf(TWndHandle surface, QRect* extent)
{
    if (TPageSlot* page = ResolvePage(surface)) {
        if (extent != nullptr)
            *extent = QRect(0, 0, page->Printer->width(), page->Printer->height());
        return page->Painter.get();
    }
    TRecordingSlot* slot = ResolveRecording(surface);
    if (slot == nullptr)
        return nullptr;
    if (extent != nullptr)
        *extent = QRect(0, 0, slot->Width, slot->Height);
    if (slot->Painter->isActive())
        return slot->Painter.get();
    // Drawing goes on after the recording was played: a new picture starts with the old one, so
    // nothing drawn before is lost.
    auto picture = std::make_unique<QPicture>();
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(picture.get()))
        return nullptr;
    painter->drawPicture(0, 0, *slot->Picture);
    slot->Painter = std::move(painter);
    slot->Picture = std::move(picture);
    return slot->Painter.get();
}

const QPicture* TQtWindowAdapter::FinishRecording(TRecordingSlot& slot)
{
    if (slot.Painter->isActive())
        slot.Painter->end();
    return slot.Picture.get();
}

TWndHandle TQtWindowAdapter::CreateRecording(std::int32_t width, std::int32_t height)
{
    // The clipboard's image is made at this size, so it is bounded as a bitmap is.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return {};
    std::uint32_t index = 0;
    while (index < Recordings.size() && Recordings[index]->Live)
        ++index;
    if (index == Recordings.size()) {
        if (index >= kPageBit)
            return {};
        Recordings.push_back(std::make_unique<TRecordingSlot>());
    }
    TRecordingSlot& slot = *Recordings[index];
    auto picture = std::make_unique<QPicture>();
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(picture.get()))
        return {};
    ++slot.Generation;
    if (slot.Generation == 0)
        slot.Generation = 1;
    slot.Live = true;
    slot.Width = width;
    slot.Height = height;
    slot.Painter.reset();
    slot.Picture = std::move(picture);
    slot.Painter = std::move(painter);
    return {index | kRecordingBit, slot.Generation};
}

void TQtWindowAdapter::DestroyRecording(TWndHandle recording)
{
    TRecordingSlot* slot = ResolveRecording(recording);
    if (slot == nullptr)
        return;
    slot->Live = false;
    slot->Painter.reset();
    slot->Picture.reset();
}

void TQtWindowAdapter::PlayRecording(TWndHandle target, const TRect& rect, TWndHandle recording)
{
    TRecordingSlot* slot = ResolveRecording(recording);
    if (slot == nullptr || rect.IsEmpty() || target == recording)
        return;
    // The picture must be finished before the target's painter is taken: a recording played
    // into another one is finished here and reopened by its next drawing.
    const QPicture* picture = FinishRecording(*slot);
    if (QPainter* painter = PainterOf(target)) {
        PlayPicture(*painter, *picture, ToQRect(rect), slot->Width, slot->Height);
        return;
    }
    THostWidget* host = nullptr;
    QImage* image = SurfaceOf(target, host);
    if (image == nullptr)
        return;
    QPainter painter(image);
    PlayPicture(painter, *picture, ToQRect(rect), slot->Width, slot->Height);
    painter.end();
    Blit(host, ToQRect(rect).intersected(image->rect()));
}

bool TQtWindowAdapter::SetClipboardText(std::string_view text)
{
    QClipboard* clipboard = Clipboard();
    if (clipboard == nullptr)
        return false;
    clipboard->setText(FromSystemText(text));
    return true;
}

bool TQtWindowAdapter::SetClipboardImage(TWndHandle recording)
{
    TRecordingSlot* slot = ResolveRecording(recording);
    QClipboard* clipboard = Clipboard();
    if (slot == nullptr || clipboard == nullptr)
        return false;
    const QPicture* picture = FinishRecording(*slot);
    const QRect whole(0, 0, slot->Width, slot->Height);

    QByteArray svg;
    {
        QBuffer buffer(&svg);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(whole.size());
        generator.setViewBox(whole);
        // Screen pixels: the pasted drawing has the size it had on the screen.
        generator.setResolution(96);
        QPainter painter;
        if (!painter.begin(&generator))
            return false;
        PlayPicture(painter, *picture, whole, slot->Width, slot->Height);
        painter.end();
    }

    QImage image(whole.size(), QImage::Format_RGB32);
    if (image.isNull())
        return false;
    image.fill(qRgb(255, 255, 255));
    {
        QPainter painter(&image);
        PlayPicture(painter, *picture, whole, slot->Width, slot->Height);
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return false;
    }

    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("image/svg+xml"), svg);
    data->setData(QStringLiteral("image/png"), png);
    clipboard->setMimeData(data.release());
    return true;
}

std::string TQtWindowAdapter::GetClipboardText()
{
    QClipboard* clipboard = Clipboard();
    if (clipboard == nullptr)
        return {};
    return ToSystemText(clipboard->text());
}

TPrintPage TQtWindowAdapter::BeginPrint(std::string_view document)
{
    auto slot = std::make_unique<TPageSlot>();
    if (!PrintFile.isEmpty()) {
        slot->Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        slot->Printer->setOutputFormat(QPrinter::PdfFormat);
        slot->Printer->setOutputFileName(PrintFile);
    } else {
        QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (printer.isNull()) {
            const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
            if (printers.isEmpty())
                return {};
            printer = printers.front();
        }
        slot->Printer = std::make_unique<QPrinter>(printer, QPrinter::HighResolution);
    }
    slot->Printer->setDocName(FromSystemText(document));
    slot->Painter = std::make_unique<QPainter>();
    // A printer that cannot be opened (or a file that cannot be written) fails here.
    if (!slot->Painter->begin(slot->Printer.get()))
        return {};
    std::uint32_t index = 0;
    while (index < Pages.size() && Pages[index]->Live)
        ++index;
    if (index == Pages.size()) {
        if (index >= kPageBit)
            return {};
        Pages.push_back(std::make_unique<TPageSlot>());
    }
    slot->Generation = Pages[index]->Generation + 1;
    if (slot->Generation == 0)
        slot->Generation = 1;
    slot->Live = true;
    TPrintPage page;
    page.Surface = {index | kPageBit, slot->Generation};
    page.Width = slot->Printer->width();
    page.Height = slot->Printer->height();
    page.DpiX = slot->Printer->logicalDpiX();
    page.DpiY = slot->Printer->logicalDpiY();
    Pages[index] = std::move(slot);
    return page;
}

bool TQtWindowAdapter::EndPrint(TWndHandle page)
{
    TPageSlot* slot = ResolvePage(page);
    if (slot == nullptr)
        return false;
    const bool sent = slot->Painter->end() && slot->Printer->printerState() != QPrinter::Error &&
                      slot->Printer->printerState() != QPrinter::Aborted;
    slot->Live = false;
    slot->Painter.reset();
    slot->Printer.reset();
    return sent;
}

void TQtWindowAdapter::SetPrintFile(std::string_view path)
{
    PrintFile = FromSystemText(path);
}

} // namespace vk27
