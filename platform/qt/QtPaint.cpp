// Painting: the update region, the surface and the drawing calls of the Qt window adapter.
#include "platform/qt/HostWidget.h"

namespace vk27 {

void TQtWindowAdapter::InvalidateRect(TWndHandle window, const TRect* rect, bool erase)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return;
    // A null rectangle means the whole window. Anything outside the window is cut off, and an
    // empty rest asks for no paint.
    const QRect area = rect != nullptr ? ToQRect(*rect).intersected(host->rect()) : host->rect();
    if (area.isEmpty())
        return;
    // The host keeps its own region beside Qt's, because BeginPaint reports and erases from it.
    // The erase request sticks: one call with erase set holds for the whole region until the next
    // BeginPaint.
    host->Update += area;
    host->Erase = host->Erase || erase;
    host->update(area);
}

void TQtWindowAdapter::UpdateWindow(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    // A repaint from inside a paint would recurse. For a hidden window the region is kept, so
    // nothing invalidated is lost.
    if (host == nullptr || host->InPaint || host->Update.isEmpty() || !host->isVisible())
        return;
    // Unlike update, repaint runs the paint event before it returns.
    host->repaint(host->Update);
}

void TQtWindowAdapter::ScrollWindow(TWndHandle window, std::int32_t dx)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr || dx == 0 || host->Surface.isNull())
        return;
    QImage& surface = host->Surface;
    const int width = surface.width();
    // A shift beyond the width would put the copies outside the row. At the limit nothing is kept
    // and the whole surface counts as uncovered.
    const int shift = std::clamp(dx, -width, width);
    const int kept = width - std::abs(shift);
    if (kept > 0) {
        for (int row = 0; row < surface.height(); ++row) {
            // The pixels are moved in place. Source and target overlap within the row, hence
            // memmove. With width 100 and shift 30, pixels 0 to 69 go to 30 to 99; with shift -30,
            // pixels 30 to 99 go to 0 to 69.
            auto* line = reinterpret_cast<QRgb*>(surface.scanLine(row));
            if (shift > 0)
                std::memmove(line + shift, line, static_cast<std::size_t>(kept) * sizeof(QRgb));
            else
                std::memmove(line, line - shift, static_cast<std::size_t>(kept) * sizeof(QRgb));
        }
    }
    // Pending invalid areas move with the content.
    host->Update.translate(shift, 0);
    // Parts pushed out of the window by the move are dropped.
    host->Update &= QRegion(host->rect());
    // The strip that the content left still holds old pixels and has to be painted: 0 to 29 for
    // shift 30 at width 100, 70 to 99 for shift -30.
    const QRect uncovered =
        shift > 0 ? QRect(0, 0, shift, surface.height()) : QRect(width + shift, 0, -shift, surface.height());
    host->Update += uncovered;
    // All of the window has moved on screen, so all of it is shown again, though only the invalid
    // region needs new drawing.
    host->update();
}

TRect TQtWindowAdapter::BeginPaint(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return {};
    host->PaintBegun = true;
    // The region is taken over and emptied before any drawing, so whatever is invalidated during
    // the paint collects in Update for the next one.
    host->PaintRegion = host->Update;
    host->Update = QRegion();
    // Windows with OwnDC set are not filled with the background, yet the erase request is cleared
    // for them as well.
    if (host->Erase && !host->OwnDC && !host->Surface.isNull()) {
        QPainter painter(&host->Surface);
        for (const QRect& rect : host->PaintRegion)
            painter.fillRect(rect, QColor(ToQRgb(host->Background())));
    }
    host->Erase = false;
    // Callers get only the bounding box, which can be larger than the region that was erased.
    return FromQRect(host->PaintRegion.boundingRect());
}

void TQtWindowAdapter::EndPaint(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return;
    // Outside a paint event (a WM_PAINT sent by hand) the result is shown through the toolkit.
    if (!host->InPaint)
        host->update(host->PaintRegion);
    host->PaintRegion = QRegion();
}

void TQtWindowAdapter::Blit(THostWidget* host, const QRect& rect)
{
    // Inside a paint the event's own blit shows it; outside, ask for one. Bitmaps show nothing.
    if (host != nullptr && !host->InPaint)
        host->update(rect);
}

QImage* TQtWindowAdapter::SurfaceOf(TWndHandle surface, THostWidget*& host)
{
    host = nullptr;
    // Bitmaps and windows share one handle type, and a bit in the index tells them apart. For a
    // bitmap host stays null, which makes a later Blit do nothing.
    if ((surface.Index & kBitmapBit) != 0) {
        const std::uint32_t index = surface.Index & ~kBitmapBit;
        if (index == 0 || index >= Bitmaps.size() || !Bitmaps[index].Live ||
            Bitmaps[index].Generation != surface.Generation)
            return nullptr;
        QImage* image = &Bitmaps[index].Image;
        return image->isNull() ? nullptr : image;
    }
    // Host can be set even when the result is null, namely for a window whose surface has not been
    // made, so callers test the returned image.
    host = HostOf(surface);
    if (host == nullptr || host->Surface.isNull())
        return nullptr;
    return &host->Surface;
}

TWndHandle TQtWindowAdapter::CreateBitmap(std::int32_t width, std::int32_t height)
{
    // Both sides are limited before the image is made; an allocation that fails gives a null image
    // and also ends in an empty handle.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        return {};
    // The drawing code here reads and writes rows as QRgb, so surfaces must have 32 bits per
    // pixel.
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(qRgb(255, 255, 255));
    // Free slots are reused from 1 up, as index 0 is refused by SurfaceOf. Each use raises the
    // generation, so a handle to a destroyed bitmap does not reach its successor.
    std::uint32_t index = 1;
    while (index < Bitmaps.size() && Bitmaps[index].Live)
        ++index;
    if (index == Bitmaps.size())
        Bitmaps.emplace_back();
    TBitmapSlot& slot = Bitmaps[index];
    ++slot.Generation;
    if (slot.Generation == 0)
        slot.Generation = 1;
    slot.Live = true;
    slot.Image = std::move(image);
    return {index | kBitmapBit, slot.Generation};
}

void TQtWindowAdapter::DestroyBitmap(TWndHandle bitmap)
{
    THostWidget* host = nullptr;
    // SurfaceOf checks index, generation and life, so a second call with the same handle does
    // nothing.
    if ((bitmap.Index & kBitmapBit) == 0 || SurfaceOf(bitmap, host) == nullptr)
        return;
    TBitmapSlot& slot = Bitmaps[bitmap.Index & ~kBitmapBit];
    slot.Live = false;
    // Assigning an empty image lets the pixels go now, not when the slot is used again.
    slot.Image = QImage();
}

void TQtWindowAdapter::StretchIndexed(TWndHandle target, const TRect& targetRect, const std::uint8_t* bits,
                                      std::int32_t stride, std::int32_t width, std::int32_t rows,
                                      const TRect& source, const TColour* table)
{
    THostWidget* host = nullptr;
    // A target with a painter is drawn on through that painter; otherwise the pixels of a window
    // or bitmap are written.
    QPainter* shapes = PainterOf(target);
    QImage* to = shapes != nullptr ? nullptr : SurfaceOf(target, host);
    // Stride is in bytes and each pixel takes one, so a row must be at least width bytes long. The
    // table must hold 256 colours.
    if ((to == nullptr && shapes == nullptr) || bits == nullptr || table == nullptr || width <= 0 ||
        rows <= 0 || stride < width || targetRect.IsEmpty() || source.IsEmpty())
        return;
    // A view of the caller's bytes, turned top side up for the painter.
    QImage view(bits, width, rows, stride, QImage::Format_Indexed8);
    QList<QRgb> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[i] = ToQRgb(table[i]);
    view.setColorTable(colours);
    // Mirroring makes a new image with its own pixels, so the caller's bytes are needed only
    // during this call.
    const QImage upright = view.mirrored(false, true);
    // Source rows count from the bottom, as the bytes are stored. With 100 rows, a source from 10
    // to 30 becomes rows 70 to 89 of the turned image, so the top edge is 100 - 30.
    const QRect from(source.Left, rows - source.Bottom, source.Width(), source.Height());
    if (shapes != nullptr) {
        // The painter outlives this call, so its render hint is put back afterwards.
        shapes->save();
        shapes->setRenderHint(QPainter::SmoothPixmapTransform, false);
        shapes->drawImage(ToQRect(targetRect), upright, from);
        shapes->restore();
        return;
    }
    QPainter painter(to);
    // Source mode replaces the pixels, and with smoothing off each target pixel takes one table
    // colour instead of a blend of neighbours.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(ToQRect(targetRect), upright, from);
    painter.end();
    Blit(host, ToQRect(targetRect).intersected(to->rect()));
}

void TQtWindowAdapter::CopySurface(TWndHandle target, std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height, TWndHandle source, std::int32_t sourceX,
                                   std::int32_t sourceY)
{
    THostWidget* targetHost = nullptr;
    THostWidget* sourceHost = nullptr;
    const QImage* from = SurfaceOf(source, sourceHost);
    if (from == nullptr || width <= 0 || height <= 0)
        return;
    // Pixels onto a recording or a page go in as an image.
    if (QPainter* painter = PainterOf(target)) {
        // Cutting the rectangle to the source moves its corner, so the target point is derived
        // from what is left: the offset x - sourceX is the same for every pixel.
        const QRect sourceRect = QRect(sourceX, sourceY, width, height).intersected(from->rect());
        if (!sourceRect.isEmpty())
            painter->drawImage(sourceRect.topLeft() + QPoint(x - sourceX, y - sourceY), *from, sourceRect);
        return;
    }
    QImage* to = SurfaceOf(target, targetHost);
    if (to == nullptr)
        return;
    // Clip the source rectangle to the source, then the target rectangle to the target.
    QRect sourceRect = QRect(sourceX, sourceY, width, height).intersected(from->rect());
    // Copying 50 pixels from source 0 to target -10 gives targets -10 to 39, cut to 0 to 39. Moved
    // back by the same offset, that reads source pixels 10 to 49.
    QRect targetRect = sourceRect.translated(x - sourceX, y - sourceY).intersected(to->rect());
    if (targetRect.isEmpty())
        return;
    sourceRect = targetRect.translated(sourceX - x, sourceY - y);
    // Within one surface the two rectangles may overlap, so the source part is copied out first.
    // Separate surfaces are copied row by row.
    if (to == from) {
        const QImage copy = from->copy(sourceRect);
        QPainter painter(to);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(targetRect.topLeft(), copy);
    } else {
        for (int row = 0; row < targetRect.height(); ++row) {
            const auto* in = reinterpret_cast<const QRgb*>(from->constScanLine(sourceRect.top() + row)) +
                             sourceRect.left();
            auto* out = reinterpret_cast<QRgb*>(to->scanLine(targetRect.top() + row)) + targetRect.left();
            std::memcpy(out, in, static_cast<std::size_t>(targetRect.width()) * sizeof(QRgb));
        }
    }
    Blit(targetHost, targetRect);
}

void TQtWindowAdapter::FillRect(TWndHandle surface, const TRect& rect, TColour colour)
{
    QRect extent;
    if (QPainter* painter = PainterOf(surface, &extent)) {
        // Kept near the drawing: the painter's coordinates are fixed-point.
        const QRect area = ToQRect(rect).intersected(extent.adjusted(-1, -1, 1, 1));
        if (!area.isEmpty())
            painter->fillRect(area, QColor(ToQRgb(colour)));
        return;
    }
    THostWidget* host = nullptr;
    QImage* image = SurfaceOf(surface, host);
    if (image == nullptr)
        return;
    // The loop below writes without bounds checks and relies on this cut. QRect's bottom is the
    // last row itself, hence the <= in the loop.
    const QRect area = ToQRect(rect).intersected(image->rect());
    if (area.isEmpty())
        return;
    const QRgb value = ToQRgb(colour);
    for (int row = area.top(); row <= area.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image->scanLine(row));
        std::fill(line + area.left(), line + area.left() + area.width(), value);
    }
    Blit(host, area);
}

namespace {

// Clips the segment to the rectangle [left, right] x [top, bottom] (Liang-Barsky); false when
// nothing is left. Keeps far-away end points from driving a long pixel loop.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right,
                 double bottom)
{
    // The kept part of the segment runs from t0 to t1, with 0 the first end and 1 the second. Each
    // side can only raise t0 or lower t1.
    double t0 = 0.0, t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side: it is either wholly outside, or the side does
        // not limit it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this side, a positive one that it leaves.
        // For x from -10 to 90 and sides 0 and 40, it enters at t 0.1 and leaves at 0.5, which
        // gives 0 to 40.
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The first end is saved because both new ends are computed from it and x1 and y1 are
    // overwritten first.
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

void PutPixel(QImage& image, int x, int y, QRgb value, std::int32_t mode)
{
    // Lines may run past the image, so each pixel is tested here and not in the loop that calls
    // this.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return;
    auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
    // Mode 7 mixes only the colour bits, so a second draw of the same line restores the picture.
    // The top byte is forced to 0xFF in modes 6 and 7, as Format_RGB32 expects.
    if (mode == 7)
        *pixel = (*pixel ^ (value & 0x00FFFFFFu)) | 0xFF000000u;
    else if (mode == 6)
        *pixel = ~*pixel | 0xFF000000u;
    else
        *pixel = value;
}

/// A line on a recording or a page, where it is a shape: the same pixels as on a window when
/// played back at its size. Exclusive-or and invert have no meaning for a shape kept for
/// another device; such lines are drawn in their colour.
void DrawShapeLine(QPainter& painter, const QRect& extent, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                   std::int32_t y2, const TPen& pen)
{
    // Far end points move to just outside the drawing, as on a window.
    const double margin = std::max(pen.Width, 1) + 2.0;
    // The ends are clipped as doubles, where the differences of two 32-bit coordinates cannot
    // overflow. The margin grows with the pen, so that the cut ends of a wide line lie outside the
    // drawing.
    double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
    if (!ClipSegment(fx1, fy1, fx2, fy2, extent.left() - margin, extent.top() - margin,
                     extent.right() + 1 + margin, extent.bottom() + 1 + margin))
        return;
    x1 = static_cast<std::int32_t>(std::lround(fx1));
    y1 = static_cast<std::int32_t>(std::lround(fy1));
    x2 = static_cast<std::int32_t>(std::lround(fx2));
    y2 = static_cast<std::int32_t>(std::lround(fy2));
    const QColor colour(ToQRgb(pen.Colour));
    if (pen.Width > 1) {
        painter.setPen(QPen(colour, pen.Width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(x1, y1, x2, y2);
        return;
    }
    // One-pixel lines leave out their end point, as on a window: level and upright ones (axes,
    // ticks, grids) are the pixels they cover.
    if (y1 == y2) {
        // From 2 to 5 this covers pixels 2, 3 and 4. From 5 to 2 it covers 5, 4 and 3, so the
        // rectangle starts at x2 + 1 = 3. A line of no length draws nothing.
        if (x1 != x2)
            painter.fillRect(QRectF(x1 < x2 ? x1 : x2 + 1, y1, std::abs(qreal(x2) - x1), 1), colour);
        return;
    }
    if (x1 == x2) {
        painter.fillRect(QRectF(x1, y1 < y2 ? y1 : y2 + 1, 1, std::abs(qreal(y2) - y1)), colour);
        return;
    }
    painter.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap));
    // Half a pixel is added to run through pixel centres, and the flat cap keeps the line from
    // reaching past its ends.
    painter.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
}

} // namespace

void TQtWindowAdapter::DrawLine(TWndHandle surface, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                std::int32_t y2, const TPen& pen)
{
    QRect extent;
    if (QPainter* painter = PainterOf(surface, &extent)) {
        DrawShapeLine(*painter, extent, x1, y1, x2, y2, pen);
        return;
    }
    THostWidget* host = nullptr;
    QImage* target = SurfaceOf(surface, host);
    if (target == nullptr)
        return;
    QImage& image = *target;
    const QRgb value = ToQRgb(pen.Colour);
    if (pen.Width > 1) {
        QPainter painter(&image);
        // These two modes match those in PutPixel; any other mode simply draws in the pen's
        // colour.
        if (pen.Mode == 7)
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        else if (pen.Mode == 6)
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.setPen(QPen(QColor(value), pen.Width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(x1, y1, x2, y2);
        const int margin = pen.Width;
        // The area to show takes the ends in either order and is widened by the full pen width,
        // since the round caps reach past the end points.
        Blit(host,
             QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                 .adjusted(-margin, -margin, margin, margin));
        return;
    }
    // One-pixel lines as on the desktop: the end point is not drawn, so joined lines in an
    // exclusive-or mode do not cancel at their joints.
    double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
    const double margin = 2.0;
    // Clipping is kept for extreme lines, because rounded new ends can shift the steps of a
    // slanted line slightly. For an 800 by 600 image the limit is 4 * 1400 + 16 = 5616 pixels in x
    // or y.
    const bool far = std::abs(fx1) > 1e6 || std::abs(fy1) > 1e6 || std::abs(fx2) > 1e6 ||
                     std::abs(fy2) > 1e6 ||
                     std::abs(fx2 - fx1) > 4.0 * (image.width() + image.height()) + 16.0 ||
                     std::abs(fy2 - fy1) > 4.0 * (image.width() + image.height()) + 16.0;
    // Only the far end moves, to just outside the image: what is seen stays the same.
    if (far &&
        !ClipSegment(fx1, fy1, fx2, fy2, -margin, -margin, image.width() + margin, image.height() + margin))
        return;
    int x = static_cast<int>(std::lround(fx1)), y = static_cast<int>(std::lround(fy1));
    const int ex = static_cast<int>(std::lround(fx2)), ey = static_cast<int>(std::lround(fy2));
    const int dx = std::abs(ex - x), sx = x < ex ? 1 : -1;
    const int dy = -std::abs(ey - y), sy = y < ey ? 1 : -1;
    // Bresenham's method for all directions, with dy held negative. From (0,0) to (3,1) dx is 3,
    // dy is -1 and the error starts at 2; the pixels set are (0,0), (1,0) and (2,1), and (3,1) is
    // left out.
    int error = dx + dy;
    // The bounds are taken before the loop, which moves x and y to the end point.
    const QRect bounds =
        QRect(QPoint(std::min(x, ex), std::min(y, ey)), QPoint(std::max(x, ex), std::max(y, ey)));
    while (x != ex || y != ey) {
        PutPixel(image, x, y, value, pen.Mode);
        // Both tests use the value from before the step, so x and y can advance together on a
        // diagonal.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    Blit(host, bounds.adjusted(-1, -1, 1, 1));
}

void TQtWindowAdapter::DrawText(TWndHandle surface, std::int32_t x, std::int32_t y, std::string_view text,
                                const TTextStyle& style)
{
    if (QPainter* painter = PainterOf(surface)) {
        if (text.empty())
            return;
        // On a page the font's pixels are the printer's.
        const QFont font = FontOf(style.FontHeight);
        // The metrics come from the painter's device, so the background and base line fit the text
        // at that device's resolution.
        const QFontMetrics metrics(font, painter->device());
        const QString value = FromSystemText(text);
        if (style.Opaque)
            painter->fillRect(QRect(x, y, metrics.horizontalAdvance(value), metrics.height()),
                              QColor(ToQRgb(style.BkColour)));
        painter->setFont(font);
        painter->setPen(QColor(ToQRgb(style.TextColour)));
        painter->drawText(QPoint(x, y + metrics.ascent()), value);
        return;
    }
    THostWidget* host = nullptr;
    QImage* image = SurfaceOf(surface, host);
    if (image == nullptr || text.empty())
        return;
    const QFont font = FontOf(style.FontHeight);
    const QFontMetrics metrics(font);
    const QString value = FromSystemText(text);
    // The cell is as wide as the text's advance and one font line high; with Opaque set it is
    // filled before the text is drawn over it.
    const QRect cell(x, y, metrics.horizontalAdvance(value), metrics.height());
    QPainter painter(image);
    if (style.Opaque)
        painter.fillRect(cell, QColor(ToQRgb(style.BkColour)));
    painter.setFont(font);
    painter.setPen(QColor(ToQRgb(style.TextColour)));
    // The position is the top left of the text's cell, not its base line.
    painter.drawText(QPoint(x, y + metrics.ascent()), value);
    // The painter is finished before the result is shown. The extra pixel on each side takes in
    // glyph edges that reach slightly over the cell.
    painter.end();
    Blit(host, cell.adjusted(-1, -1, 1, 1));
}

TSize TQtWindowAdapter::MeasureText(std::string_view text, std::int32_t fontHeight)
{
    // These are the same font and metrics that DrawText uses for windows and bitmaps, so the size
    // matches the cell it fills there. On a page the painter's device decides and the size may
    // differ.
    const QFontMetrics metrics(FontOf(fontHeight));
    return {metrics.horizontalAdvance(FromSystemText(text)), metrics.height()};
}

TColour TQtWindowAdapter::GetPixel(TWndHandle surface, std::int32_t x, std::int32_t y)
{
    THostWidget* host = nullptr;
    const QImage* image = SurfaceOf(surface, host);
    // Only windows and bitmaps have pixels to read. A bad handle or a point outside gives 0, which
    // the caller cannot tell from a real pixel of that value.
    if (image == nullptr || !image->rect().contains(x, y))
        return 0;
    return FromQRgb(image->pixel(x, y));
}

} // namespace vk27
