/*
 * Checks the wave descriptor and the conversion between raw 16-bit samples and calibrated values.
 * The descriptor tests cover the defaults, the buffer rules of the text getters and a copy that is
 * independent of its source. The calibration tests run a table in both directions and then look at
 * rounding, saturation and values that are not finite.
 */
#include "wave/WaveDescriptor.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace vk27 {
namespace {

TEST(WaveDescriptor, FreshHoldsTheDefaults)
{
    TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
    // Starts at a number that none of the defaults has, so a getter that writes nothing is
    // noticed.
    double value = -1.0;
    EXPECT_EQ(d->GetCount(), 1024);
    EXPECT_EQ(d->GetLog2Range(), 15);
    d->GetSamplePeriod(&value);
    EXPECT_DOUBLE_EQ(value, 0.045351473922902494);
    d->GetStartTime(&value);
    EXPECT_EQ(value, 0.0);
    d->GetRange(&value);
    EXPECT_EQ(value, 20.0);
    d->GetOffset(&value);
    EXPECT_EQ(value, 0.0);
    char units[16];
    d->GetUnits(units, sizeof units);
    EXPECT_STREQ(units, "Volts");
    d->GetFileName(units, sizeof units);
    EXPECT_STREQ(units, "");
}

TEST(WaveDescriptor, GettersHonourTheBufferLength)
{
    TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
    d->SetChannelName("airflow");
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    // The length includes the terminator: 4 leaves room for three letters and the zero at index 3,
    // and index 4 must keep its mark.
    d->GetChannelName(buffer, 4);
    EXPECT_STREQ(buffer, "air");
    EXPECT_EQ(buffer[4], '#');

    // A length of 0 or less writes nothing, not even the terminator.
    for (std::int32_t length : {0, -1, -1000}) {
        SCOPED_TRACE(length);
        std::memset(buffer, '#', sizeof buffer);
        d->GetChannelName(buffer, length);
        EXPECT_EQ(buffer[0], '#');
    }
    // A null buffer is passed over without a write, and a null name is stored as empty text, which
    // the next read shows.
    d->GetChannelName(nullptr, 8);
    d->SetChannelName(nullptr);
    d->GetChannelName(buffer, 8);
    EXPECT_STREQ(buffer, "");
    // An empty view with no storage behind it (UBSan checks what memcpy is given).
    std::memset(buffer, '#', sizeof buffer);
    CopyTextOut(std::string_view(), buffer, 8);
    EXPECT_STREQ(buffer, "");
}

TEST(WaveDescriptor, CopyTakesEveryField)
{
    TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
    // Each value set here differs from the default, so a field left out of the copy would show up
    // as its default.
    d->SetCount(77);
    d->SetSamplePeriod(0.125);
    d->SetStartTime(12.5);
    d->SetRange(3.5);
    d->SetOffset(-0.25);
    d->SetLog2Range(11);
    d->SetUnits("cmH2O");
    d->SetFileName("/data/take 1.wav");
    d->SetChannelName("Pressure");
    d->SetPresetName("voc");
    // A new object comes with count 0; the holder adds the one reference.
    TRef<TWaveDescriptorC> c = CopyDescriptor(d.Get());
    ASSERT_NE(c.Get(), d.Get());
    EXPECT_EQ(c->GetCount(), 77);
    EXPECT_EQ(c->SamplePeriodMs(), 0.125);
    EXPECT_EQ(c->StartTimeMs(), 12.5);
    EXPECT_EQ(c->RangeValue(), 3.5);
    EXPECT_EQ(c->OffsetValue(), -0.25);
    EXPECT_EQ(c->GetLog2Range(), 11);
    EXPECT_EQ(c->UnitsText(), "cmH2O");
    EXPECT_EQ(c->FileNameText(), "/data/take 1.wav");
    EXPECT_EQ(c->ChannelNameText(), "Pressure");
    EXPECT_EQ(c->PresetNameText(), "voc");
}

// Value is Raw * Range / 2^Log2Range - Offset. In the offset row 16384 * 20 / 32768 is 10, less
// 1.5 gives 8.5. A Range of 0 counts as 1, and a negative Log2Range multiplies: 3 / 2^-2 is 12.
struct TCalCase {
    const char* Name;
    double Range;
    std::int32_t Log2Range;
    double Offset;
    std::int32_t Raw;
    float Value;
};

const TCalCase kCalCases[] = {
    {"full_scale", 20.0, 15, 0.0, 32767, 20.0f * 32767.0f / 32768.0f},
    {"half", 20.0, 15, 0.0, 16384, 10.0f},
    {"offset", 20.0, 15, 1.5, 16384, 8.5f},
    {"range_zero_is_one", 0.0, 15, 0.25, 16384, 0.25f},
    {"log2_31_no_shift_overflow", 2.0, 31, 0.0, 16384, static_cast<float>(2.0 * 16384 / 2147483648.0)},
    {"log2_negative", 1.0, -2, 0.0, 3, 12.0f},
};

TEST(Calibration, RawToValueAndBack)
{
    for (const TCalCase& row : kCalCases) {
        SCOPED_TRACE(row.Name);
        const float scale = RawToValueScale(row.Range, row.Log2Range);
        const float offset = static_cast<float>(row.Offset);
        EXPECT_FLOAT_EQ(RawToValue(row.Raw, scale, offset), row.Value);
        if (row.Log2Range == 15) {
            EXPECT_EQ(ValueToRaw(row.Value, ValueToRawGain(row.Range, row.Log2Range), offset), row.Raw);
        }
    }
    // Range 0: raw 2^log2Range is 1 - offset.
    EXPECT_FLOAT_EQ(RawToValue(32768, RawToValueScale(0.0, 15), 0.25f), 0.75f);
}

TEST(Calibration, ValueToRawRoundsToEvenAndSaturates)
{
    const float gain = 1.0f; // range 2^15 at log2Range 15: one unit per raw step
    // Ties go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4.
    EXPECT_EQ(ValueToRaw(2.5, gain, 0.0f), 2);
    EXPECT_EQ(ValueToRaw(3.5, gain, 0.0f), 4);
    EXPECT_EQ(ValueToRaw(-2.5, gain, 0.0f), -2);
    // Results outside the 16-bit range stop at its ends instead of wrapping round.
    EXPECT_EQ(ValueToRaw(40000.0, gain, 0.0f), 32767);
    EXPECT_EQ(ValueToRaw(-40000.0, gain, 0.0f), -32768);
    // NaN needs a case of its own, because converting it to an integer is undefined in C++; it is
    // stored as 0.
    EXPECT_EQ(ValueToRaw(std::nan(""), gain, 0.0f), 0);
    EXPECT_EQ(ValueToRaw(INFINITY, gain, 0.0f), 32767);
}

} // namespace
} // namespace vk27
