// Column fills on pixels and on recordings, and recordings played back into pixels.
#include "tests/platform/AdapterFixture.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <ostream>

namespace vk27 {
namespace {

constexpr std::int32_t kWidth = 40, kHeight = 30;

struct TColumnsCase {
    const char* Name;
    TColumns Columns;
};

const TColumnsCase kColumnsCases[] = {
    {"thin columns, one empty and one upside down", {5, 1, {3, 10, 10, 20, 5, 0}, {8, 20, 10, 12, 29, 30}}},
    {"wide columns whose rows do not overlap or only touch", {2, 4, {0, 15, 5, 5, 0}, {10, 25, 15, 6, 30}}},
    {"cut at every edge",
     {-5,
      3,
      {-10, -3, 25, 10, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, -50},
      {5, 40, 35, 12, 30, 28, 26, 24, 22, 20, 18, 16, 14, 20, 80}}},
    {"columns far to the right wrap nowhere", {10, INT32_MAX, {2, 2, 2}, {4, 4, 4}}},
    {"columns from far to the left", {INT32_MIN, 1 << 30, {0, 0, 7}, {30, 30, 9}}},
};

void PrintTo(const TColumnsCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ColumnsTest : public AdapterTest, public testing::WithParamInterface<TColumnsCase> {};

// The same pixels straight onto a bitmap and through a recording played at its size: the
// recording keeps the strip as outlines, which must cover exactly the columns.
TEST_P(ColumnsTest, CoversExactlyItsColumns)
{
    const TColumns& columns = GetParam().Columns;
    for (const bool recorded : {false, true}) {
        SCOPED_TRACE(recorded ? "through a recording" : "on a bitmap");
        const TWndHandle bitmap = Adapter().CreateBitmap(kWidth, kHeight);
        ASSERT_TRUE(bitmap);
        if (recorded) {
            const TWndHandle recording = Adapter().CreateRecording(kWidth, kHeight);
            ASSERT_TRUE(recording);
            Fill(recording, columns);
            Adapter().PlayRecording(bitmap, {0, 0, kWidth, kHeight}, recording);
            Adapter().DestroyRecording(recording);
        } else {
            Fill(bitmap, columns);
        }
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const TColour expected = columns.Covers(x, y) ? kStripColour : kWhite;
                ASSERT_EQ(Adapter().GetPixel(bitmap, x, y), expected) << "at " << x << "," << y;
            }
        }
        Adapter().DestroyBitmap(bitmap);
    }
}

template <typename T>
std::string CaseName(const testing::TestParamInfo<T>& info)
{
    std::string name;
    for (const char* c = info.param.Name; *c != 0; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ColumnsTest, testing::ValuesIn(kColumnsCases), CaseName<TColumnsCase>);

TEST_F(AdapterTest, ColumnsWithoutColumnsDrawNothing)
{
    const TWndHandle bitmap = Adapter().CreateBitmap(kWidth, kHeight);
    const std::int32_t tops[] = {0, 0}, bottoms[] = {30, 30};
    Adapter().FillColumns(bitmap, 0, 0, tops, bottoms, 2, kStripColour);
    Adapter().FillColumns(bitmap, 0, -3, tops, bottoms, 2, kStripColour);
    Adapter().FillColumns(bitmap, 0, 1, tops, bottoms, 0, kStripColour);
    Adapter().FillColumns(bitmap, 0, 1, tops, bottoms, -5, kStripColour);
    Adapter().FillColumns(bitmap, 0, 1, nullptr, bottoms, 2, kStripColour);
    Adapter().FillColumns(bitmap, 0, 1, tops, nullptr, 2, kStripColour);
    const QImage white = Grab(bitmap, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(white.pixel(x, y) & 0xFFFFFFu, 0xFFFFFFu);
}

/// Shapes that land on whole pixels: fills, level and upright lines both ways, a strip, and a
/// fill that runs past the drawing's right and bottom edges.
void DrawExactScene(IWindowAdapter& adapter, TWndHandle surface, const TColumns& strip)
{
    adapter.FillRect(surface, {2, 2, 20, 9}, RGB(230, 230, 230));
    adapter.FillRect(surface, {30, 20, 60, 80}, RGB(0, 90, 0));
    TPen pen;
    pen.Colour = RGB(0, 0, 160);
    adapter.DrawLine(surface, 1, 12, 25, 12, pen);
    adapter.DrawLine(surface, 25, 14, 1, 14, pen);
    adapter.DrawLine(surface, 27, 1, 27, 20, pen);
    adapter.DrawLine(surface, 29, 20, 29, 1, pen);
    adapter.FillColumns(surface, strip.X, strip.ColumnWidth, strip.Tops.data(), strip.Bottoms.data(),
                        strip.Count(), kStripColour);
}

/// A slanted one-pixel line, from (Left, Top) to (Right, Bottom).
constexpr TRect kSlant{33, 1, 39, 13};
constexpr TColour kSlantColour = RGB(90, 0, 0);

/// Distance of a pixel's centre from the slanted line.
double SlantDistance(int x, int y)
{
    const double ax = kSlant.Left + 0.5, ay = kSlant.Top + 0.5;
    const double dx = kSlant.Right - kSlant.Left, dy = kSlant.Bottom - kSlant.Top;
    const double t = std::clamp(((x + 0.5 - ax) * dx + (y + 0.5 - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x + 0.5 - (ax + t * dx), y + 0.5 - (ay + t * dy));
}

/// Everything a plot copy holds, text and slanted lines too.
void DrawFullScene(IWindowAdapter& adapter, TWndHandle surface, const TColumns& strip)
{
    DrawExactScene(adapter, surface, strip);
    TPen pen;
    pen.Colour = kSlantColour;
    adapter.DrawLine(surface, kSlant.Left, kSlant.Top, kSlant.Right, kSlant.Bottom, pen);
    pen.Width = 3;
    adapter.DrawLine(surface, 5, 5, 15, 25, pen);
    TTextStyle opaque;
    opaque.TextColour = RGB(0, 0, 0);
    opaque.BkColour = RGB(255, 255, 160);
    adapter.DrawText(surface, 2, 16, "0.25 s", opaque);
    TTextStyle clear;
    clear.Opaque = false;
    clear.TextColour = RGB(160, 0, 160);
    adapter.DrawText(surface, 12, 2, "Amp", clear);
    TTextStyle roman;
    roman.FontHeight = 14;
    adapter.DrawText(surface, 22, 24, "ms", roman);
}

TEST_F(AdapterTest, RecordingPlayedAtItsSizeIsTheDrawingItself)
{
    const TColumns strip = WaveColumns(3, 34, 22, 5);
    const TWndHandle direct = Adapter().CreateBitmap(kWidth, kHeight);
    const TWndHandle played = Adapter().CreateBitmap(kWidth, kHeight);
    const TWndHandle recording = Adapter().CreateRecording(kWidth, kHeight);
    ASSERT_TRUE(direct && played && recording);
    DrawFullScene(Adapter(), direct, strip);
    DrawFullScene(Adapter(), recording, strip);
    Adapter().PlayRecording(played, {0, 0, kWidth, kHeight}, recording);
    // Pixel for pixel, text included, but for the slanted line: kept as a line for other
    // devices, its pixels may sit one off the window's own stepping.
    const QImage a = Grab(played, kWidth, kHeight), b = Grab(direct, kWidth, kHeight);
    int slantPixels = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (SlantDistance(x, y) < 0.5 && Adapter().GetPixel(played, x, y) == kSlantColour)
                ++slantPixels;
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ASSERT_LT(SlantDistance(x, y), 1.5) << "at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(slantPixels, kSlant.Bottom - kSlant.Top - 4);
}

struct TScaleCase {
    const char* Name;
    std::int32_t Scale;
    std::int32_t Left, Top;
    bool Nested; ///< played into another recording first, which is then played at its size
};

const TScaleCase kScaleCases[] = {
    {"at its size", 1, 0, 0, false},
    {"twice, moved", 2, 5, 7, false},
    {"three times", 3, 1, 2, false},
    {"twice, through another recording", 2, 5, 7, true},
};

void PrintTo(const TScaleCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ScaledPlayTest : public AdapterTest, public testing::WithParamInterface<TScaleCase> {};

// Every pixel of the target: the drawing's pixel scaled up inside the rectangle, untouched
// outside it (the fill that runs past the drawing's edges stays in).
TEST_P(ScaledPlayTest, FillsTheRectangleAndNothingElse)
{
    const TScaleCase& c = GetParam();
    const TColumns strip = WaveColumns(3, 34, 22, 5);
    const std::int32_t targetWidth = 3 * kWidth + 12, targetHeight = 3 * kHeight + 12;
    const TWndHandle direct = Adapter().CreateBitmap(kWidth, kHeight);
    const TWndHandle target = Adapter().CreateBitmap(targetWidth, targetHeight);
    const TWndHandle recording = Adapter().CreateRecording(kWidth, kHeight);
    ASSERT_TRUE(direct && target && recording);
    Adapter().FillRect(target, {0, 0, targetWidth, targetHeight}, RGB(40, 40, 40));
    DrawExactScene(Adapter(), direct, strip);
    DrawExactScene(Adapter(), recording, strip);
    const TRect rect{c.Left, c.Top, c.Left + c.Scale * kWidth, c.Top + c.Scale * kHeight};
    if (c.Nested) {
        const TWndHandle outer = Adapter().CreateRecording(targetWidth, targetHeight);
        ASSERT_TRUE(outer);
        Adapter().FillRect(outer, {0, 0, targetWidth, targetHeight}, RGB(40, 40, 40));
        Adapter().PlayRecording(outer, rect, recording);
        Adapter().PlayRecording(target, {0, 0, targetWidth, targetHeight}, outer);
        Adapter().DestroyRecording(outer);
    } else {
        Adapter().PlayRecording(target, rect, recording);
    }
    const QImage source = Grab(direct, kWidth, kHeight);
    const QImage result = Grab(target, targetWidth, targetHeight);
    for (int y = 0; y < targetHeight; ++y) {
        for (int x = 0; x < targetWidth; ++x) {
            const bool inside = x >= rect.Left && x < rect.Right && y >= rect.Top && y < rect.Bottom;
            // A recording holds what was drawn, no background of its own.
            const QRgb drawn =
                inside ? source.pixel((x - c.Left) / c.Scale, (y - c.Top) / c.Scale) : 0xFFFFFFu;
            const QRgb expected = (drawn & 0xFFFFFFu) == 0xFFFFFFu ? qRgb(40, 40, 40) : drawn;
            ASSERT_EQ(result.pixel(x, y) & 0xFFFFFFu, expected & 0xFFFFFFu) << "at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaledPlayTest, testing::ValuesIn(kScaleCases), CaseName<TScaleCase>);

// Palette images and copies of other surfaces go into a recording as pixels, placed and cut as
// on a bitmap.
TEST_F(AdapterTest, PixelsOnARecordingPlayBackUnchanged)
{
    const TWndHandle source = Adapter().CreateBitmap(10, 10);
    Adapter().FillRect(source, {0, 0, 10, 5}, RGB(250, 120, 0));
    Adapter().FillRect(source, {0, 5, 10, 10}, RGB(0, 120, 250));
    // Rows bottom first: the lower row is 0 1 2 3, the upper 3 2 1 0.
    const std::uint8_t bits[] = {0, 1, 2, 3, 3, 2, 1, 0};
    TColour table[256] = {};
    table[0] = RGB(10, 10, 10);
    table[1] = RGB(80, 160, 0);
    table[2] = RGB(160, 0, 80);
    table[3] = RGB(0, 80, 160);
    const auto draw = [&](TWndHandle target) {
        Adapter().StretchIndexed(target, {2, 2, 14, 10}, bits, 4, 4, 2, {0, 0, 4, 2}, table);
        Adapter().CopySurface(target, 20, 5, 10, 10, source, 0, 0);
        Adapter().CopySurface(target, 30, 20, 10, 10, source, -3, 4);
    };
    const TWndHandle direct = Adapter().CreateBitmap(kWidth, kHeight);
    const TWndHandle played = Adapter().CreateBitmap(kWidth, kHeight);
    const TWndHandle recording = Adapter().CreateRecording(kWidth, kHeight);
    draw(direct);
    draw(recording);
    Adapter().PlayRecording(played, {0, 0, kWidth, kHeight}, recording);
    EXPECT_EQ(Adapter().GetPixel(direct, 3, 3), RGB(0, 80, 160));
    EXPECT_EQ(FirstDifference(Grab(played, kWidth, kHeight), Grab(direct, kWidth, kHeight)), "");
}

// Playing finishes the recorded picture; what is drawn afterwards adds to it rather than
// starting a new one.
TEST_F(AdapterTest, DrawingAfterPlayingAddsToTheRecording)
{
    const TWndHandle recording = Adapter().CreateRecording(kWidth, kHeight);
    const TWndHandle first = Adapter().CreateBitmap(kWidth, kHeight);
    const TWndHandle second = Adapter().CreateBitmap(kWidth, kHeight);
    Adapter().FillRect(recording, {0, 0, 10, 10}, RGB(0, 0, 200));
    Adapter().PlayRecording(first, {0, 0, kWidth, kHeight}, recording);
    Adapter().FillRect(recording, {20, 20, 30, 30}, RGB(0, 200, 0));
    Adapter().PlayRecording(second, {0, 0, kWidth, kHeight}, recording);
    EXPECT_EQ(Adapter().GetPixel(first, 5, 5), RGB(0, 0, 200));
    EXPECT_EQ(Adapter().GetPixel(first, 25, 25), kWhite);
    EXPECT_EQ(Adapter().GetPixel(second, 5, 5), RGB(0, 0, 200));
    EXPECT_EQ(Adapter().GetPixel(second, 25, 25), RGB(0, 200, 0));
}

TEST_F(AdapterTest, RecordingHandles)
{
    for (const TSize size :
         {TSize{0, 10}, TSize{10, 0}, TSize{-4, 5}, TSize{20000, 10}, TSize{10, 1 << 30}}) {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        EXPECT_FALSE(Adapter().CreateRecording(size.Width, size.Height));
    }
    const TWndHandle gone = Adapter().CreateRecording(kWidth, kHeight);
    ASSERT_TRUE(gone);
    Adapter().DestroyRecording(gone);
    const TWndHandle live = Adapter().CreateRecording(kWidth, kHeight);
    ASSERT_TRUE(live);
    EXPECT_NE(live, gone);
    // A stale handle reaches neither the recording that took its place nor anything else.
    Adapter().FillRect(gone, {0, 0, kWidth, kHeight}, RGB(0, 0, 0));
    Adapter().DestroyRecording(gone);
    EXPECT_FALSE(Adapter().SetClipboardImage(gone));
    const TWndHandle bitmap = Adapter().CreateBitmap(kWidth, kHeight);
    Adapter().PlayRecording(bitmap, {0, 0, kWidth, kHeight}, gone);
    EXPECT_EQ(Adapter().GetPixel(bitmap, 5, 5), kWhite);
    Adapter().PlayRecording(bitmap, {0, 0, kWidth, kHeight}, live);
    EXPECT_EQ(Adapter().GetPixel(bitmap, 5, 5), kWhite);
    // A recording played into itself is left as it is; a recording has no pixels of its own.
    Adapter().FillRect(live, {0, 0, 10, 10}, RGB(0, 0, 200));
    Adapter().PlayRecording(live, {0, 0, kWidth, kHeight}, live);
    EXPECT_EQ(Adapter().GetPixel(live, 5, 5), 0u);
    Adapter().PlayRecording(bitmap, {0, 0, kWidth, kHeight}, live);
    EXPECT_EQ(Adapter().GetPixel(bitmap, 5, 5), RGB(0, 0, 200));
    EXPECT_EQ(Adapter().GetPixel(bitmap, 15, 15), kWhite);
}

} // namespace
} // namespace vk27
