// The palette bitmap as a ring of columns, its palette, and bitmaps switching kind.
#include "tests/support/FakeWindowAdapter.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/GenDraw.h"

#include <gtest/gtest.h>
#include <string>

namespace vk27 {
namespace {

// Works on a bitmap of 10 columns and 3 rows. A width of 10 gives a stride of 12, so each row ends
// in two padding bytes that belong to no column.
class DIBitmapTest : public testing::Test {
protected:
    DIBitmapTest() { EXPECT_TRUE(Dib.Allocate(kWidth, 3)); }

    // Rows lie one stride apart: column 4 of row 1 is byte 1 * 12 + 4 = 16. Nothing is
    // range-checked, so callers must stay within the width and the three rows.
    std::uint8_t At(std::int32_t column, std::int32_t row) const
    {
        return Dib.GetBits()[static_cast<std::size_t>(row * Dib.GetStride() + column)];
    }
    /// The row as text, one digit per column.
    std::string Row(std::int32_t row) const
    {
        // Works for values 0 to 9 only; a larger one would give a character that is not a digit.
        std::string text;
        for (std::int32_t column = 0; column < kWidth; ++column)
            text += static_cast<char>('0' + At(column, row));
        return text;
    }

    static constexpr std::int32_t kWidth = 10;
    TDIBitmap Dib;
};

TEST_F(DIBitmapTest, SizesAndStrides)
{
    // The stride is the width rounded up to a multiple of 4, so 5 gives 8 and 10 gives 12.
    struct TCase {
        std::int32_t Width, Stride;
    };
    for (const TCase row : {TCase{1, 4}, TCase{4, 4}, TCase{5, 8}, TCase{10, 12}}) {
        SCOPED_TRACE(row.Width);
        TDIBitmap dib;
        ASSERT_TRUE(dib.Allocate(row.Width, 2));
        EXPECT_EQ(dib.GetStride(), row.Stride);
        EXPECT_EQ(dib.GetRows(), 2);
        EXPECT_TRUE(dib.OwnsTheBits());
    }
    TDIBitmap dib;
    // A width of 0 or one above kMaxSide is refused, and the bitmap is left without bits.
    EXPECT_FALSE(dib.Allocate(0, 5));
    EXPECT_FALSE(dib.Allocate(TDIBitmap::kMaxSide + 1, 5));
    EXPECT_EQ(dib.GetBits(), nullptr);
    dib.SetPixel(0, 0, 1); // no bits: nothing, no crash
    // A new size without new bits: the old ones are not used at the wrong size.
    Dib.SetSize(20, 3);
    EXPECT_EQ(Dib.GetBits(), nullptr);
    // The width is now 20 but there are no bits, so the fill has to notice that and write nothing.
    Dib.FillArea(0, 20, 0, 3, 1);
}

TEST_F(DIBitmapTest, FillAreaWrapsAroundTheWidth)
{
    // C0 is included and C1 is not. 8 to 13 fills columns 8 and 9, then 0 to 2; 10004 to 10006
    // fills 4 and 5. 3 to 30 is more than a turn and fills the row once. Columns below 0 are cut
    // off, not wrapped, so -4 to 2 fills only 0 and 1.
    struct TCase {
        const char* Name;
        std::int32_t C0, C1;
        const char* Expected;
    };
    const TCase cases[] = {
        {"inside", 2, 5, "0011100000"},
        {"across_the_end", kWidth - 2, kWidth + 3, "1110000011"},
        {"one_turn_on", kWidth + 1, kWidth + 3, "0110000000"},
        {"many_turns_on", 1000 * kWidth + 4, 1000 * kWidth + 6, "0000110000"},
        {"more_than_a_turn", 3, 3 * kWidth, "1111111111"},
        {"negative_start", -4, 2, "1100000000"},
        {"empty", 5, 5, "0000000000"},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.Name);
        // Clears all three rows between cases. The case then fills row 1 alone, as the row range 1
        // to 2 leaves out its end, and the rows beside it must stay 0.
        Dib.FillArea(0, kWidth, 0, 3, 0);
        Dib.FillArea(row.C0, row.C1, 1, 2, 1);
        EXPECT_EQ(Row(1), row.Expected);
        EXPECT_EQ(Row(0), "0000000000");
        EXPECT_EQ(Row(2), "0000000000");
    }
    Dib.FillArea(0, kWidth, -5, 99, 2); // rows clamped
    EXPECT_EQ(Row(0), "2222222222");
    EXPECT_EQ(Row(2), "2222222222");
}

TEST_F(DIBitmapTest, PixelsAndColumnsTakeOneTurnOnly)
{
    // Column 11 is within one extra turn and lands on 1. Column 20 is two turns on, -1 lies before
    // the start and row 3 is below the last row, so those three writes are dropped.
    Dib.SetPixel(kWidth + 1, 0, 3);
    Dib.SetPixel(2 * kWidth, 0, 4);
    Dib.SetPixel(-1, 0, 4);
    Dib.SetPixel(0, 3, 4);
    EXPECT_EQ(Row(0), "0300000000");
    // Built from the tail, since each node points to the next; read from first, the list gives 5,
    // 6, 7.
    const TByteNode third{7, nullptr}, second{6, &third}, first{5, &second};
    Dib.WriteColumn(kWidth + 4, &first, 99);
    EXPECT_EQ(At(4, 0), 5);
    EXPECT_EQ(At(4, 1), 6);
    EXPECT_EQ(At(4, 2), 7);
    // The last argument is the index of the last row, itself included: 1 writes rows 0 and 1.
    Dib.WriteColumn(5, &first, 1); // the last row bounds it
    EXPECT_EQ(At(5, 1), 6);
    EXPECT_EQ(At(5, 2), 0);
    Dib.WriteColumn(6, &third, 2); // the list ends first
    EXPECT_EQ(At(6, 0), 7);
    EXPECT_EQ(At(6, 1), 0);
}

TEST_F(DIBitmapTest, ColumnsOutsideTheRingAndTooManyRowsWriteNothingOutside)
{
    const TByteNode third{7, nullptr}, second{6, &third}, first{5, &second};
    // Columns 0 to 19 are accepted, the width and one turn more. These lie on both sides of that
    // range, 20 being the first one too far.
    for (std::int32_t column : {-1, -kWidth, 2 * kWidth, 3 * kWidth + 1}) {
        SCOPED_TRACE(column);
        Dib.WriteColumn(column, &first, 99);
        Dib.SetPixel(column, 0, 9);
        Dib.SmearColumn(column, 2, 99);
    }
    for (std::int32_t row = 0; row < 3; ++row)
        EXPECT_EQ(Row(row), "0000000000");
    // More rows than the bitmap has: the rows there are, no more.
    Dib.SetPixel(0, 2, 4);
    // A shift of -1 goes left from column 0 over the edge and so reaches column 9.
    Dib.SmearColumn(0, -1, 1000);
    EXPECT_EQ(Row(2), "4000000004");
}

TEST(DIBitmapEmptyTest, AnEmptyBitmapIgnoresEveryWrite)
{
    // Never allocated, so it has neither a width nor bits; each of the four writing methods is
    // tried on it.
    TDIBitmap empty;
    const TByteNode node{1, nullptr};
    // A width of 0 must neither loop for ever in the ring nor write anywhere.
    empty.FillArea(0, 5, 0, 5, 1);
    empty.FillArea(3, 2000, 0, 1, 1);
    empty.WriteColumn(0, &node, 10);
    empty.SmearColumn(0, 3, 10);
    empty.SetPixel(0, 0, 1);
    EXPECT_EQ(empty.GetBits(), nullptr);
    EXPECT_EQ(empty.GetWidth(), 0);
}

TEST_F(DIBitmapTest, SmearCopiesAColumnBothWaysAroundTheRing)
{
    Dib.SetPixel(8, 0, 1);
    Dib.SetPixel(8, 1, 2);
    // From column 8 a shift of 3 fills 9, 0 and 1. The last argument is a count of rows here, not
    // a last index as in WriteColumn, so 1 means row 0 alone.
    Dib.SmearColumn(8, 3, 1);
    EXPECT_EQ(Row(0), "1100000011");
    EXPECT_EQ(Row(1), "0000000020"); // only the first row
    Dib.SetPixel(1, 2, 3);
    // From column 1 a shift of -3 fills 0, 9 and 8.
    Dib.SmearColumn(1, -3, 3);
    EXPECT_EQ(Row(2), "3300000033");
    // Column 11 stands for column 1, and so large a shift fills the whole row.
    Dib.SmearColumn(kWidth + 1, 1000000, 3); // a column past the end, a shift of many turns
    EXPECT_EQ(Row(2), "3333333333");
}

TEST_F(DIBitmapTest, PaletteHasTheGreyRampAndMarks)
{
    EXPECT_FALSE(Dib.HasPalette());
    Dib.MakePalette();
    ASSERT_TRUE(Dib.HasPalette());
    const auto& table = Dib.GetColourTable();
    // The ramp starts at entry 64 and rises by 2 for each entry: 128 gives (128 - 64) * 2 = 128
    // and 191 gives 254. The marks follow directly at 192.
    EXPECT_EQ(table[64], RGB(0, 0, 0));
    EXPECT_EQ(table[128], RGB(128, 128, 128));
    EXPECT_EQ(table[191], RGB(254, 254, 254));
    EXPECT_EQ(table[192], RGB(255, 255, 0));
    EXPECT_EQ(table[193], RGB(0, 255, 0));
    EXPECT_EQ(table[194], RGB(255, 0, 0));
    EXPECT_EQ(table[255], RGB(255, 255, 255));
}

TEST(WndBitmapTest, SwitchingKindAtTheSameSizeRebuildsTheBitmap)
{
    TFakeWindowAdapter fake;
    InstallPlatform(&fake, nullptr, nullptr);
    {
        // The inner scope destroys both bitmaps while the fake is still installed. dib is declared
        // first, so it outlives the bitmap it was passed to.
        TDIBitmap dib;
        TWndBitmap bitmap;
        bitmap.Resize(8, 4);
        EXPECT_EQ(fake.BitmapCount, 1u);
        bitmap.Resize(8, 4);
        // The same kind and size again must not make a second platform bitmap.
        EXPECT_EQ(fake.BitmapCount, 1u);
        bitmap.Resize(&dib, 8, 4);
        EXPECT_TRUE(bitmap.IsDIB());
        EXPECT_EQ(dib.GetWidth(), 8);
        EXPECT_FALSE(dib.OwnsTheBits());
        EXPECT_TRUE(bitmap.GetDC().IsNone());
        // The size is still 8 by 4 but the kind is not, so comparing sizes alone would wrongly
        // keep the old bitmap.
        bitmap.Resize(8, 4);
        EXPECT_FALSE(bitmap.IsDIB());
        EXPECT_EQ(fake.BitmapCount, 2u);
    }
    // The fake is a local, so the framework must let go of it before the test returns.
    InstallPlatform(nullptr, nullptr, nullptr);
}

} // namespace
} // namespace vk27
