// The fixture of the adapter's own tests: the real Qt adapter (offscreen unless the environment
// says otherwise) and helpers that look at its surfaces.
#pragma once

#include "platform/qt/QtAdapter.h"
#include "platform/qt/QtPlatform.h"
#include "tests/platform/PlotCopy.h"

#include <QImage>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vk27 {

inline constexpr TColour kWhite = RGB(255, 255, 255);
inline constexpr TColour kStripColour = kCopyStripColour;

/// Columns of a plot strip: tops and bottoms of one colour from FillColumns.
struct TColumns {
    std::int32_t X = 0;
    std::int32_t ColumnWidth = 1;
    std::vector<std::int32_t> Tops;
    std::vector<std::int32_t> Bottoms;

    std::int32_t Count() const { return static_cast<std::int32_t>(Tops.size()); }
    /// Whether the pixel is covered, worked out in 64 bits as the adapter must.
    bool Covers(std::int32_t px, std::int32_t py) const
    {
        for (std::size_t i = 0; i < Tops.size(); ++i) {
            const std::int64_t left = std::int64_t{X} + static_cast<std::int64_t>(i) * ColumnWidth;
            if (px >= left && px < left + ColumnWidth && py >= Tops[i] && py < Bottoms[i])
                return true;
        }
        return false;
    }
};

/// A wave-like strip: count columns from x whose rows swing around mid.
inline TColumns WaveColumns(std::int32_t x, std::int32_t count, std::int32_t mid, std::int32_t swing)
{
    TColumns columns;
    columns.X = x;
    WaveStrip(count, mid, swing, columns.Tops, columns.Bottoms);
    return columns;
}

class AdapterTest : public testing::Test {
protected:
    TQtWindowAdapter& Adapter() { return static_cast<TQtWindowAdapter&>(Platform.Adapter()); }

    void Fill(TWndHandle surface, const TColumns& columns, TColour colour = kStripColour)
    {
        Adapter().FillColumns(surface, columns.X, columns.ColumnWidth, columns.Tops.data(),
                              columns.Bottoms.data(), columns.Count(), colour);
    }

    /// The surface's pixels as an image (windows, bitmaps).
    QImage Grab(TWndHandle surface, std::int32_t width, std::int32_t height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const TColour c = Adapter().GetPixel(surface, x, y);
                image.setPixel(x, y, qRgb(RedOf(c), GreenOf(c), BlueOf(c)));
            }
        }
        return image;
    }

    /// The first pixel where two images differ, as text; empty when they are equal.
    static std::string FirstDifference(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size())
            return "sizes differ";
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                if ((a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu))
                    return "at " + std::to_string(x) + "," + std::to_string(y);
            }
        }
        return {};
    }

    TQtPlatform Platform;
};

} // namespace vk27
