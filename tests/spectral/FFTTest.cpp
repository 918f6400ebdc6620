/*
 * Checks the in-place real and complex transforms against numpy's results, against each other
 * through different tables and TFFTPlan, and against properties with known answers. The fixture
 * builds one twiddle table for the largest exponent, and smaller transforms step through it, which
 * is why calls pass both their own exponent and the table's. A real transform of n points needs n
 * + 2 floats and returns n / 2 + 1 bins scaled by two; a complex one works on 2n interleaved
 * floats. The last tests cover refused arguments and the table itself.
 */
#include "spectral/FFT.h"

#include "tests/spectral/SpectralTestUtil.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace vk27 {
namespace {

class FFTTest : public testing::Test {
protected:
    // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    FFTTest() : Table(kMaxTwiddleCount) { EXPECT_TRUE(MakeTwiddles(Table, kMaxTwiddleExp)); }

    std::vector<TComplexF> Table;
};

// Largest |a - b| over the largest |b|: numpy works in double, so what is left is our float error.
double RelativeError(const float* ours, const float* ref, std::size_t count)
{
    // Scaling by the peak, not bin by bin, keeps bins near zero from turning tiny absolute errors
    // into huge relative ones. An all-zero reference would divide by zero.
    double worst = 0.0, peak = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        worst = std::max(worst, std::fabs(static_cast<double>(ours[i]) - ref[i]));
        peak = std::max(peak, std::fabs(static_cast<double>(ref[i])));
    }
    return worst / peak;
}

// The fixture file is a bare run of floats: for each size the real spectrum (n + 2), then the
// complex one (2n). For 4 to 2048 points that makes 12296 floats, and the loop must walk it in the
// same order.
TEST_F(FFTTest, MatchesNumpyForEverySize)
{
    const std::string ref = test::ReadFixture("fft_numpy.bin");
    ASSERT_EQ(ref.size() % sizeof(float), 0u);
    std::vector<float> expected(ref.size() / sizeof(float));
    std::memcpy(expected.data(), ref.data(), ref.size());
    std::size_t at = 0;
    for (int a = 2; a <= 11; ++a) {
        const std::size_t n = std::size_t{1} << a;
        SCOPED_TRACE(n);
        // The reference belongs to exactly these inputs, so changing the arguments of Lcg here or
        // below means making fft_numpy.bin anew.
        std::vector<double> real = test::Lcg(static_cast<std::uint32_t>(n), n);
        std::vector<float> data(real.begin(), real.end());
        // Four samples become three bins, that is six floats, so the buffer needs two more places
        // than the input.
        data.resize(n + 2);
        ASSERT_TRUE(RealFFT(data, Table, a, kMaxTwiddleExp));
        ASSERT_LE(at + n + 2, expected.size());
        // 2e-6 of the peak: about 30 float roundings over the 11 stages of the largest size.
        EXPECT_LT(RelativeError(data.data(), expected.data() + at, n + 2), 2e-6) << "real";
        at += n + 2;

        std::vector<double> flat = test::Lcg(static_cast<std::uint32_t>(n + 1), 2 * n);
        std::vector<float> cdata(flat.begin(), flat.end());
        ASSERT_TRUE(ComplexFFT(cdata, Table, a, kMaxTwiddleExp));
        ASSERT_LE(at + 2 * n, expected.size());
        EXPECT_LT(RelativeError(cdata.data(), expected.data() + at, 2 * n), 2e-6) << "complex";
        at += 2 * n;
    }
    // Floats left over would mean that the file and the loop disagree about the sizes.
    EXPECT_EQ(at, expected.size());
}

TEST_F(FFTTest, SmallerTableGivesTheSameTransform)
{
    // A table made for exactly the transform's size must agree with every-g-th entry of the big one.
    std::vector<TComplexF> own(512);
    // A table for exponent 10 has 2^9 = 512 entries, half the transform's length.
    ASSERT_TRUE(MakeTwiddles(own, 10));
    std::vector<double> real = test::Lcg(3, 1024);
    std::vector<float> a(real.begin(), real.end()), b;
    a.resize(1026);
    b = a;
    ASSERT_TRUE(RealFFT(a, own, 10, 10));
    ASSERT_TRUE(RealFFT(b, Table, 10, kMaxTwiddleExp));
    // Exact equality holds only if both tables store the same float for the same angle, so entries
    // must not depend on the table's size.
    EXPECT_EQ(a, b);
}

TEST_F(FFTTest, PlanGivesBitForBitTheSameTransforms)
{
    const TFFTPlan plan(kMaxTwiddleExp);
    ASSERT_EQ(plan.Twiddles().size(), Table.size());
    for (int a = 2; a <= kMaxTwiddleExp; ++a) {
        SCOPED_TRACE(a);
        const std::size_t n = std::size_t{1} << a;
        std::vector<double> x = test::Lcg(static_cast<std::uint32_t>(7 * a), n + 2);
        std::vector<float> free(x.begin(), x.end()), planned = free;
        ASSERT_TRUE(RealFFT(free, Table, a, kMaxTwiddleExp));
        ASSERT_TRUE(plan.RealFFT(planned, a));
        EXPECT_EQ(free, planned);
        // A complex transform needs a table exponent one above its own, so the largest size exists
        // only for real input.
        if (a == kMaxTwiddleExp)
            continue;
        std::vector<double> c = test::Lcg(static_cast<std::uint32_t>(9 * a), 2 * n);
        std::vector<float> cfree(c.begin(), c.end()), cplanned = cfree;
        ASSERT_TRUE(ComplexFFT(cfree, Table, a, kMaxTwiddleExp));
        ASSERT_TRUE(plan.ComplexFFT(cplanned, a));
        EXPECT_EQ(cfree, cplanned);
    }
    std::vector<float> big(2 * 4096 + 2);
    EXPECT_FALSE(plan.ComplexFFT(big, kMaxTwiddleExp)) << "needs a table for one more";
    const TFFTPlan small(8);
    // 258 = 2^8 + 2, just enough for the largest real transform of this plan. Exponent 9 is beyond
    // its table and would need 514 floats.
    std::vector<float> frame(258);
    EXPECT_TRUE(small.RealFFT(frame, 8));
    EXPECT_FALSE(small.RealFFT(frame, 9));
}

TEST_F(FFTTest, InverseByConjugationReturnsTheInput)
{
    for (int n = 2; n <= 12; ++n) {
        SCOPED_TRACE(n);
        const std::size_t count = std::size_t{1} << n;
        std::vector<double> flat = test::Lcg(static_cast<std::uint32_t>(40 + n), 2 * count);
        std::vector<float> data(flat.begin(), flat.end());
        ASSERT_TRUE(ComplexFFT(data, Table, n, kMaxTwiddleExp));
        // inverse(X) = conj(forward(conj(X))) / N
        for (std::size_t i = 1; i < data.size(); i += 2)
            data[i] = -data[i];
        ASSERT_TRUE(ComplexFFT(data, Table, n, kMaxTwiddleExp));
        double worst = 0.0;
        for (std::size_t i = 0; i < data.size(); ++i) {
            // Applies the outer conjugation and the division by N from the formula above: odd
            // entries are imaginary parts and change sign.
            const double back = (i % 2 ? -data[i] : data[i]) / static_cast<double>(count);
            worst = std::max(worst, std::fabs(back - flat[i]));
        }
        // Inputs are at most 1 in magnitude: a few float roundings per stage.
        EXPECT_LT(worst, 1e-6 * n);
    }
}

TEST_F(FFTTest, RealTransformKeepsEnergyWithTheFactorTwo)
{
    for (int a = 2; a <= 13; ++a) {
        SCOPED_TRACE(a);
        const std::size_t n = std::size_t{1} << a;
        std::vector<double> x = test::Lcg(static_cast<std::uint32_t>(90 + a), n);
        std::vector<float> data(x.begin(), x.end());
        data.resize(n + 2);
        ASSERT_TRUE(RealFFT(data, Table, a, kMaxTwiddleExp));
        double time = 0.0;
        for (double v : x)
            time += v * v;
        // X' = 2 X and sum |X|^2 over all N bins = N sum x^2; the half spectrum counts inner bins twice.
        const std::size_t half = n / 2;
        double freq = 0.0;
        for (std::size_t k = 0; k <= half; ++k) {
            const double p = static_cast<double>(data[2 * k]) * data[2 * k] +
                             static_cast<double>(data[2 * k + 1]) * data[2 * k + 1];
            // Bins 0 and N/2 have no mirror image. For N = 4 the weights 1, 2, 1 add up to the
            // four bins of the full spectrum.
            freq += (k == 0 || k == half) ? p : 2.0 * p;
        }
        // The doubled output carries four times the energy, hence 4N and not N.
        EXPECT_NEAR(freq / (4.0 * n), time, 1e-5 * time);
        // Both end bins of a real signal are purely real, and their imaginary parts must be
        // exactly zero, not just small.
        EXPECT_EQ(data[1], 0.0f);
        EXPECT_EQ(data[2 * half + 1], 0.0f);
    }
}

TEST_F(FFTTest, ImpulseAndConstantHaveTheirKnownSpectra)
{
    std::vector<float> data(16 + 2, 0.0f);
    data[0] = 1.0f;
    ASSERT_TRUE(RealFFT(data, Table, 4, kMaxTwiddleExp));
    for (int k = 0; k <= 8; ++k) {
        // A unit impulse has the value 1 in every bin, and the transform's factor makes it 2.
        EXPECT_FLOAT_EQ(data[2 * k], 2.0f) << k;
        EXPECT_FLOAT_EQ(data[2 * k + 1], 0.0f) << k;
    }
    // Only the 16 samples are set again; the last two places still hold bin 8 of the impulse,
    // which must not affect the result.
    std::fill(data.begin(), data.begin() + 16, 0.5f);
    ASSERT_TRUE(RealFFT(data, Table, 4, kMaxTwiddleExp));
    // 16 samples of 0.5 add up to 8, doubled 16.
    EXPECT_FLOAT_EQ(data[0], 16.0f);
    for (int k = 1; k <= 8; ++k)
        EXPECT_NEAR(std::hypot(data[2 * k], data[2 * k + 1]), 0.0, 1e-6) << k;
}

// DataSize counts floats, not points. TableExp is both the exponent passed and the one that sets
// the length of the table handed over.
struct TBadCall {
    const char* Name;
    int Exp;
    int TableExp;
    std::size_t DataSize;
    bool Real;
};

class FFTRejectsTest : public testing::TestWithParam<TBadCall> {};

TEST_P(FFTRejectsTest, LeavesTheDataUntouched)
{
    const TBadCall& row = GetParam();
    std::vector<TComplexF> table(kMaxTwiddleCount);
    ASSERT_TRUE(MakeTwiddles(table, kMaxTwiddleExp));
    // Hands over a table of the length TableExp calls for, 8 entries for exponent 4. The condition
    // keeps an exponent below 1 from shifting by a negative count.
    std::span<const TComplexF> used(table.data(),
                                    row.TableExp >= 1 ? (std::size_t{1} << (row.TableExp - 1)) : 0);
    std::vector<float> data(row.DataSize, 0.25f);
    const std::vector<float> before = data;
    const bool ok =
        row.Real ? RealFFT(data, used, row.Exp, row.TableExp) : ComplexFFT(data, used, row.Exp, row.TableExp);
    EXPECT_FALSE(ok);
    // An unchanged buffer shows that the arguments are checked before the first write.
    EXPECT_EQ(data, before);
}

// Sizes are chosen so that the named reason is what refuses the call. A real transform of 16
// points needs 18 floats and gets 16; one of 32 points has its 34 but too small a table; a complex
// one of 8 points needs 16 and gets 15.
const TBadCall kBadCalls[] = {
    {"real_no_room_for_last_bin", 4, 4, 16, true},
    {"real_of_two_points", 1, 4, 4, true},
    {"real_larger_than_table", 5, 4, 34, true},
    {"complex_table_too_small", 4, 4, 32, false},
    {"complex_negative_exponent", -1, 4, 32, false},
    {"complex_data_short", 3, 4, 15, false},
    {"table_exponent_too_large", 3, kMaxTwiddleExp + 1, 16, false},
};

INSTANTIATE_TEST_SUITE_P(Args, FFTRejectsTest, testing::ValuesIn(kBadCalls),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(FFTTables, TwiddlesAndPow2)
{
    std::vector<TComplexF> table(4);
    EXPECT_FALSE(MakeTwiddles(table, 4)); // needs 8 entries
    ASSERT_TRUE(MakeTwiddles(table, 3));
    EXPECT_EQ(table[0].Re, 1.0f);
    EXPECT_EQ(table[0].Im, 0.0f);
    // Entry k is e^(-2 pi i k / 8) for exponent 3, so k = 2 is a quarter turn and k = 1 an eighth,
    // with the square root of 0.5 as its real part.
    EXPECT_FLOAT_EQ(table[2].Im, -1.0f); // e^(-i pi / 2)
    EXPECT_FLOAT_EQ(table[1].Re, static_cast<float>(std::sqrt(0.5)));
    // A negative exponent gives 1, the same as exponent 0, and not a fraction.
    EXPECT_EQ(Pow2(-3), 1);
    EXPECT_EQ(Pow2(0), 1);
    EXPECT_EQ(Pow2(11), 2048);
}

} // namespace
} // namespace vk27
