/*
 * Tests the image that stores a channel's samples and the sources that read from it. Samples
 * arrive either through Receive, which appends a block given by the caller, or through Fill, which
 * pulls from the image's pipe until enough are stored, the pipe ends or the image is full. Reading
 * through a source fills the image as far as needed. The last tests cover a successor reusing its
 * predecessor's sample block, which depends on who still refers to the predecessor when the
 * successor is filled.
 */
#include "wave/WaveImg.h"

#include "WaveTestUtil.h"
#include "wave/WavePipe.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vk27 {
namespace {

using test::Describe;
using test::ImageOf;
using test::ReadAll;

// An image without a pipe of its own, for feeding Receive directly.
TRef<TWaveImg> Blank(std::int32_t count, double range, double offset = 0.0)
{
    // The pipe brings the descriptor to the image; none of its samples are pulled unless a test
    // calls Fill.
    TRef<TWavePipe> pipe = New<TWavePipe>(0.0f);
    pipe->SetDescriptor(Describe(count, range, offset).Get());
    return TWaveImg::Create(pipe.Get(), nullptr, 0);
}

// Returns the stored samples without calibration, and only the filled ones, so its size also shows
// how many were accepted.
std::vector<std::int16_t> Raw(TWaveImg* image)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(image->GetFilled()));
    image->ReadRaw(out.data(), 1, 0, image->GetFilled());
    return out;
}

// The low 12 bits of Format choose the element type: 2 for 16-bit raw, 4 for float and 5 for
// double. Stride is the distance between elements, not bytes, and 0 repeats the first one.
struct TReceiveCase {
    const char* Name;
    std::int32_t Format;
    std::int32_t Stride;
};

const TReceiveCase kReceiveCases[] = {
    {"raw_stride0", 2, 0},    {"raw_stride1", 2, 1},
    {"raw_stride3", 2, 3},    {"float_stride0", 4, 0},
    {"float_stride1", 4, 1},  {"float_stride3", 4, 3},
    {"double_stride0", 5, 0}, {"double_stride1", 5, 1},
    {"double_stride3", 5, 3}, {"high_bits_ignored", 0x7000 | 4, 1},
};

class ReceiveTest : public testing::TestWithParam<TReceiveCase> {};

// Range 2^15 at log2Range 15: one calibrated unit per raw step, so rounding shows directly.
TEST_P(ReceiveTest, StoresEveryStrideThElementRoundedAndSaturated)
{
    const TReceiveCase& row = GetParam();
    const std::vector<double> values = {2.5, 3.5, -2.5, 40000.0, -40000.0, 1.25, -0.5, 7.0};
    const std::vector<std::int16_t> rounded = {2, 4, -2, 32767, -32768, 1, 0, 7};
    constexpr std::int32_t n = 8;
    // Three times the number of values, since stride 3 reads up to index 7 * 3 = 21, which lies
    // within the 24 elements.
    std::vector<float> floats(values.size() * 3);
    std::vector<double> doubles(values.size() * 3);
    std::vector<std::int16_t> raws(values.size() * 3);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        floats[i] = static_cast<float>(values[i % values.size()]);
        doubles[i] = values[i % values.size()];
        // Raw input is stored without conversion, so it is given already rounded; one list of
        // expected samples then fits all formats.
        raws[i] = rounded[i % values.size()];
    }
    const void* data = (row.Format & 0xFFF) == 2   ? static_cast<const void*>(raws.data())
                       : (row.Format & 0xFFF) == 4 ? static_cast<const void*>(floats.data())
                                                   : static_cast<const void*>(doubles.data());
    TRef<TWaveImg> image = Blank(100, 32768.0);
    image->Receive(data, row.Format, row.Stride, n);
    ASSERT_EQ(image->GetFilled(), n);
    const std::vector<std::int16_t> got = Raw(image.Get());
    for (std::int32_t i = 0; i < n; ++i) {
        // With stride 0 this is 0 for each sample. With stride 3, sample 3 comes from element 9,
        // which repeats value 1, so 3.5 is expected as 4.
        const std::size_t source = static_cast<std::size_t>(i * row.Stride) % values.size();
        EXPECT_EQ(got[static_cast<std::size_t>(i)], rounded[source]) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ReceiveTest, testing::ValuesIn(kReceiveCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(WaveImg, ReceiveEdgeValues)
{
    TRef<TWaveImg> image = Blank(100, 20.0);
    // range / 2 at log2Range 15 and offset 0 is raw 16384.
    const float half = 10.0f;
    image->Receive(&half, kFormatFloat32, 1, 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    image->Receive(&nan, kFormatFloat32, 1, 1);
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    image->Receive(&dnan, kFormatFloat64, 1, 1);
    const float inf = -std::numeric_limits<float>::infinity();
    image->Receive(&inf, kFormatFloat32, 1, 1);
    // An unknown format stores zeros, never leaves the samples unwritten.
    const float junk[3] = {5.0f, 5.0f, 5.0f};
    image->Receive(junk, 3, 1, 3);
    // Each Receive appends to the same image, so the list shows the calls in order: the half, the
    // two NaNs as 0, minus infinity at the lower limit, then three zeros for the unknown format.
    EXPECT_EQ(Raw(image.Get()), (std::vector<std::int16_t>{16384, 0, 0, -32768, 0, 0, 0}));

    // Range 0 is taken as 1: value 0.5 is half of 2^15.
    TRef<TWaveImg> unitRange = Blank(10, 0.0);
    const float v = 0.5f;
    unitRange->Receive(&v, kFormatFloat32, 1, 1);
    EXPECT_EQ(Raw(unitRange.Get())[0], 16384);
    // The image reports the range it really uses, 1, and not the 0 it was given.
    EXPECT_EQ(unitRange->GetRange(), 1.0);
    EXPECT_FLOAT_EQ(unitRange->GetValue(0), 0.5f);

    // The offset is added before scaling and subtracted on reading.
    TRef<TWaveImg> offset = Blank(10, 32768.0, 100.0);
    // -99 + 100 is 1, one raw step at this range; reading takes the 100 off again and returns to
    // -99.
    const float w = -99.0f;
    offset->Receive(&w, kFormatFloat32, 1, 1);
    EXPECT_EQ(Raw(offset.Get())[0], 1);
    EXPECT_FLOAT_EQ(offset->GetValue(0), -99.0f);
}

TEST(WaveImg, ReceiveKeepsAtMostCount)
{
    TRef<TWaveImg> image = Blank(1000, 32768.0);
    std::vector<float> values(1200, 1.0f);
    // Only the first 1000 of the 1200 offered fit. Once the image is full, further samples are
    // dropped, and a negative number of samples is ignored.
    image->Receive(values.data(), kFormatFloat32, 1, 1200);
    EXPECT_EQ(image->GetFilled(), 1000);
    image->Receive(values.data(), kFormatFloat32, 1, 5);
    image->Receive(values.data(), kFormatFloat32, 1, -5);
    EXPECT_EQ(image->GetFilled(), 1000);
}

TEST(WaveImg, ReadersYieldZeroOutsideTheFilledSamples)
{
    TRef<TWaveImg> image = Blank(100, 32768.0);
    const std::vector<float> values = {5, -7, 9, 3};
    image->Receive(values.data(), kFormatFloat32, 1, 4);

    EXPECT_EQ(image->GetValue(-1), 0.0f);
    EXPECT_EQ(image->GetValue(4), 0.0f);
    EXPECT_EQ(image->GetValue(1), -7.0f);
    float out[6] = {1, 1, 1, 1, 1, 1};
    // The result is the number of values written, not the number found: positions -1 and 4 lie
    // outside the four samples and are written as 0.
    EXPECT_EQ(image->ReadValues(out, -1, 6), 6);
    EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{0, 5, -7, 9, 3, 0}));
    // Starts so close to the largest 32-bit integer that first + count would overflow, so the
    // range has to be worked out without that sum.
    EXPECT_EQ(image->ReadValues(out, std::numeric_limits<std::int32_t>::max() - 2, 6), 6);
    EXPECT_EQ(out[0], 0.0f);

    std::int16_t raw[6] = {1, 1, 1, 1, 1, 1};
    // Stride 2, starting at sample 2, for 3 samples: they land in elements 0, 2 and 4. The last
    // one is sample 4, which is not filled and so reads as 0.
    EXPECT_EQ(image->ReadRaw(raw, 2, 2, 3), 3);
    EXPECT_EQ(raw[0], 9);
    EXPECT_EQ(raw[2], 3);
    EXPECT_EQ(raw[4], 0);
    EXPECT_EQ(raw[1], 1); // between strides untouched

    std::int16_t lo = 0, hi = 0;
    // The bounds are inclusive and are clipped to the filled samples, so -10 to 100 becomes 0 to 3
    // and four samples are counted. The limits are widened from what the caller passes in, so they
    // must be set beforehand.
    EXPECT_EQ(image->MinMax(lo, hi, -10, 100), 4);
    EXPECT_EQ(lo, -7);
    EXPECT_EQ(hi, 9);
    lo = -100;
    hi = 100;
    // A range whose end lies before its start counts nothing.
    EXPECT_EQ(image->MinMax(lo, hi, 2, 1), 0);
    EXPECT_EQ(image->MinMax(lo, hi, 0, 3), 4);
    EXPECT_EQ(lo, -100); // only lowered or raised
    EXPECT_EQ(hi, 100);
}

TEST(WaveImg, NegativeCountIsRefused)
{
    TRef<TWavePipe> pipe = New<TWavePipe>(1.0f);
    pipe->SetDescriptor(Describe(-5, 20.0).Get());
    // The image is still created, so callers need no null check, but its count is 0 and Fill has
    // nothing to do.
    TRef<TWaveImg> refused = TWaveImg::Create(pipe.Get(), nullptr, 0);
    EXPECT_EQ(refused->GetCount(), 0);
    EXPECT_FALSE(refused->Fill(10));
    EXPECT_EQ(refused->GetFilled(), 0);
}

TEST(WaveImg, FillDropsThePipeWhenDoneOrFull)
{
    TRef<TWaveImg> image = ImageOf(test::Ramp(50));
    // True means that more can still be loaded. The request for 100 below gets the remaining 30 of
    // the 50 samples, returns false and lets the pipe go.
    EXPECT_TRUE(image->Fill(20));
    EXPECT_EQ(image->GetFilled(), 20);
    EXPECT_FALSE(image->Fill(100));
    EXPECT_EQ(image->GetFilled(), 50);
    EXPECT_FALSE(image->HasPipe());
    EXPECT_FALSE(image->Fill(1));

    // A constant pipe never ends: the image drops it when full.
    TRef<TWavePipe> pipe = New<TWavePipe>(0.25f);
    pipe->SetDescriptor(Describe(30, 1.0).Get());
    TRef<TWaveImg> constant = TWaveImg::Create(pipe.Get(), nullptr, 0);
    EXPECT_FALSE(constant->Fill(1000));
    EXPECT_EQ(constant->GetFilled(), 30);
    EXPECT_FLOAT_EQ(constant->GetValue(29), 0.25f);
}

TEST(WaveImg, TruncateNeverGrowsTheCount)
{
    TRef<TWaveImg> small = ImageOf(test::Ramp(500));
    small->Fill(100);
    // The floor of 1024 samples must not lift the count above the 500 the image had. It holds only
    // 100 samples so far, so the pipe is still needed.
    small->Truncate(300);
    EXPECT_LE(small->GetCount(), 500);
    EXPECT_TRUE(small->HasPipe());

    TRef<TWaveImg> large = ImageOf(test::Ramp(5000));
    large->Fill(2000);
    // Of the requested 10, the floor of 1024 and the 2000 filled, the largest wins. The image is
    // then full, which is why its pipe goes at once.
    EXPECT_TRUE(large->Truncate(10));
    EXPECT_EQ(large->GetCount(), 2000); // not below what is filled
    EXPECT_FALSE(large->HasPipe());
}

TEST(WaveSource, ReadsFillsAndEnds)
{
    TRef<TWaveImg> image = ImageOf(test::Ramp(9000));
    TRef<IWaveSourceC> source;
    image->CreateSource(source.Out());
    // Nothing has called Fill, so the samples can only come from the source making the image load
    // as it reads.
    const std::vector<float> all = ReadAll(source.Get(), 4096);
    EXPECT_EQ(all, test::Ramp(9000));
    EXPECT_EQ(source->AtEnd(), 1);
    float buffer[4];
    std::int32_t got = -1;
    // At the end the count must be written as 0 and not left alone, hence the start value of -1.
    source->Read(buffer, 4, &got);
    EXPECT_EQ(got, 0);
}

TEST(WaveSource, StartBeyondTheFilledSamplesReadsNothing)
{
    TRef<TWaveImg> image = Blank(400, 32768.0);
    std::vector<float> values(400, 2.0f);
    image->Receive(values.data(), kFormatFloat32, 1, 400);
    EXPECT_FALSE(image->Fill(1)); // full: the image lets its pipe go
    ASSERT_FALSE(image->HasPipe());
    TRef<IWaveSourceC> source;
    image->CreateSourceAt(500, source.Out());
    float buffer[10];
    std::int32_t got = -1;
    source->Read(buffer, 10, &got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(source->AtEnd(), 1);
}

TEST(WaveSource, HoldPinsTheImageUntilReleased)
{
    TRef<TWaveImg> image = ImageOf(test::Ramp(10));
    TRef<IWaveSourceC> source;
    image->CreateSource(source.Out());
    // One reference belongs to the test and one to the source.
    EXPECT_EQ(image->OrdinaryRefs(), 2);
    source->SetHold(1);
    // Hold is a switch and not a counter: setting it twice gives one pin, and clearing it once
    // removes that pin. Close gives up both the pin and the source's reference.
    source->SetHold(1);
    EXPECT_EQ(image->Pins(), 1);
    source->SetHold(0);
    EXPECT_EQ(image->Pins(), 0);
    source->SetHold(1);
    source->Close();
    EXPECT_EQ(image->Pins(), 0);
    EXPECT_EQ(image->OrdinaryRefs(), 1);
}

TEST(WaveImg, SuccessorTakesOverAnUnusedPredecessorsBlock)
{
    // Detach passes the reference to a bare pointer, so that the test can give it up by hand once
    // the successor exists.
    TWaveImg* old = ImageOf(test::Ramp(100)).Detach();
    old->Fill(100);
    const TSampleBlock* block = old->SampleBlock();
    TRef<TWaveImg> next = ImageOf(test::Ramp(100, 1000.0f), -1, old);
    old->Release(); // only the successor's pin keeps it now
    // No ordinary reference to the predecessor is left at this point, so its block can be
    // overwritten. The same address shows that it was taken over, and value 1005 that it holds the
    // new samples.
    next->Fill(100);
    EXPECT_EQ(next->SampleBlock(), block);
    EXPECT_FLOAT_EQ(next->GetValue(5), 1005.0f);
}

TEST(WaveImg, SuccessorAllocatesWhileAnotherSourceReadsThePredecessor)
{
    TRef<TWaveImg> old = ImageOf(test::Ramp(100));
    old->Fill(100);
    TRef<IWaveSourceC> reader;
    // The source adds an ordinary reference that outlasts the Release below, so the predecessor
    // still has a reader and its samples must not be overwritten.
    old->CreateSource(reader.Out());
    TWaveImg* oldImage = old.Detach();
    TRef<TWaveImg> next = ImageOf(test::Ramp(100, 1000.0f), -1, oldImage);
    oldImage->Release();
    next->Fill(100);
    EXPECT_NE(next->SampleBlock(), nullptr);
    // The other reader still sees the original samples.
    const std::vector<float> seen = ReadAll(reader.Get(), 64);
    EXPECT_EQ(seen, test::Ramp(100));
}

TEST(WaveImg, PinnedPredecessorKeepsItsBlock)
{
    TWaveImg* old = ImageOf(test::Ramp(100)).Detach();
    old->Fill(100);
    // This pin comes on top of the successor's own, which marks the block as in use even when no
    // ordinary reference remains.
    old->Pin(); // a slice pipe or held source
    TRef<TWaveImg> next = ImageOf(test::Ramp(100, 1000.0f), -1, old);
    old->Release();
    next->Fill(100);
    EXPECT_NE(next->SampleBlock(), old->SampleBlock());
    EXPECT_FLOAT_EQ(old->GetValue(5), 5.0f);
    // Balances the Pin above. The bare pointer holds no reference of its own, so it must not be
    // used after this.
    old->Unpin();
}

TEST(WaveImg, EmptyImageIsSharedAndEmpty)
{
    TWaveImg* empty = TWaveImg::Empty();
    EXPECT_EQ(empty, TWaveImg::Empty());
    EXPECT_EQ(empty->GetCount(), 1024);
    EXPECT_EQ(empty->GetFilled(), 0);
    EXPECT_FALSE(empty->Fill(10));
    // Taking and returning a reference must neither destroy nor change the shared instance, since
    // later callers are given the same object.
    empty->AddRef();
    empty->Release();
    EXPECT_TRUE(empty->IsEmptyImage());
}

} // namespace
} // namespace vk27
