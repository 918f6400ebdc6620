// The spectrum slice: frames, bins, dB, bands and the cosine coefficients against numpy, the
// long-term average against scipy's welch, the moments against praat, the moment fit, the
// stretch rules and the faults of the frame, band and predictor arithmetic.
#include "spectral/SpecSlice.h"

#include "tests/spectral/SpectralTestUtil.h"
#include "tests/spectral/VowelImage.h"
#include "text/Numbers.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <numbers>

namespace vk27 {
namespace {

using test::ImageOf;

constexpr double kPeriodMs = 0.1; // 10 kHz

/// The signal of make_slice.py, on a grid of 2^-14 so that every image stores it exactly.
std::vector<float> SliceSignal()
{
    const std::vector<double> noise = test::Lcg(7, 4000);
    std::vector<float> x(4000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / 10000.0;
        const double v = 0.3 * std::sin(2 * std::numbers::pi * 440 * t) +
                         0.1 * std::sin(2 * std::numbers::pi * 2300 * t) + 0.05 * noise[i];
        // A multiple of 2^-14 with magnitude below 1 needs at most 14 significant bits, so the
        // cast to float loses nothing and the references can be compared closely.
        x[i] = static_cast<float>(std::nearbyint(v * 16384.0) / 16384.0);
    }
    return x;
}

TRef<TWaveImg> FilledImage(const std::vector<float>& x, double periodMs = kPeriodMs)
{
    TRef<TWaveImg> image = ImageOf(x, periodMs);
    image->Fill(static_cast<std::int32_t>(x.size()));
    return image;
}

// Maps each tag of the fixture to the numbers on its line. Lines without a tag are skipped, and a
// repeated tag keeps its last line. Callers use at(), so a tag absent from the fixture throws and
// fails the test instead of comparing against an empty vector.
std::map<std::string, std::vector<double>> Reference()
{
    // Static, so the fixture is read once for all callers, and the text outlives the views of it
    // used in the loop; the map itself is rebuilt on each call.
    static const std::string text = test::ReadFixture("slice.txt");
    std::map<std::string, std::vector<double>> out;
    for (std::string_view line : test::Lines(text)) {
        std::string_view tag;
        std::vector<double> values = test::Numbers(line, tag);
        if (!tag.empty())
            out[std::string(tag)] = std::move(values);
    }
    return out;
}

// Compares the first want.size() values. The bound is absTol + relTol * |want|: with 1e-9 and
// 1e-5, a wanted 0.02 may be off by 2.01e-7. The ASSERTs leave only this helper, so the calling
// test runs on after a failure.
void ExpectNear(std::span<const float> got, const std::vector<double>& want, double absTol, double relTol,
                const char* what)
{
    // A longer result passes and its extra values are not looked at; where the count matters the
    // caller must check it separately.
    ASSERT_GE(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < want.size(); ++k)
        ASSERT_NEAR(got[k], want[k], absTol + relTol * std::abs(want[k])) << what << " at " << k;
}

TEST(SpecCalc, HammingAndRectangularFramesMatchNumpy)
{
    const auto ref = Reference();
    TRef<TWaveImg> image = FilledImage(SliceSignal());
    TSpecCalc calc;
    TPowerSums sums;
    TSpectrum spectrum;

    // Sums are cleared before the first frame of each average, here and again before the
    // rectangular frame, so that neither spectrum contains the other's power.
    calc.ClearSums(sums);
    ASSERT_TRUE(calc.HammingFrame(*image, 700, 1000, 1.0));
    ExpectNear(calc.Frame(), ref.at("hamming_frame"), 1e-9, 1e-5, "frame");
    EXPECT_NEAR(calc.FramePower(), ref.at("hamming_power_measure")[0], 1e-6);
    EXPECT_NEAR(calc.FrameMeasure(), ref.at("hamming_power_measure")[1], 1e-6);
    calc.AccumulateFrame(sums);
    calc.AverageSums(sums, spectrum);
    ExpectNear(spectrum, ref.at("hamming_bins"), 1e-12, 1e-4, "bins");
    EXPECT_NEAR(calc.LevelDbOf(), 10 * std::log10(ref.at("hamming_power_measure")[0]), 1e-5);

    // ToDb converts in place, so it works on a copy: the linear powers are needed again for the
    // bands below.
    TSpectrum db = spectrum;
    ToDb(db, +1);
    ExpectNear(db, ref.at("hamming_db"), 1e-3, 0.0, "dB");
    const auto dct = DctCoefs(db);
    ExpectNear(dct, ref.at("hamming_dct"), 1e-3, 0.0, "DCT");
    // BandLevels overwrites the spectrum it is given as well as returning the levels, hence
    // another copy.
    TSpectrum banded = spectrum;
    const std::vector<float> bands = BandLevels(banded, 700, 10000.0);
    ExpectNear(bands, ref.at("hamming_bands"), 1e-4, 0.0, "bands");
    // ExpectNear would accept surplus bands, so the count is compared exactly here.
    ASSERT_EQ(bands.size(), ref.at("hamming_bands").size());

    calc.ClearSums(sums);
    ASSERT_TRUE(calc.RectFrame(*image, 300, 2000, 0.0));
    EXPECT_NEAR(calc.FramePower(), ref.at("rect_power_measure")[0], 1e-6);
    EXPECT_NEAR(calc.FrameMeasure(), ref.at("rect_power_measure")[1], 1e-4);
    calc.AccumulateFrame(sums);
    calc.AverageSums(sums, spectrum);
    ToDb(spectrum, +1);
    // The rectangular frame's leakage leaves bins far under its peaks: float rounding shows more.
    ExpectNear(spectrum, ref.at("rect_db"), 5e-3, 0.0, "rectangular dB");
}

TEST(SpecCalc, LongTermAverageIsWelchTimesSixteenOverRangeSquared)
{
    // The frames are scaled so that a full-scale sine reads near 0 dB: bins 1 ... 511 are welch's
    // one-sided power spectrum times 16 / R^2 (R = 1 here).
    const std::vector<double> welch = Reference().at("welch_spectrum");
    TRef<TWaveImg> image = FilledImage(SliceSignal());
    TSpecSliceSettings s;
    s.LtaOn = true;
    s.Alpha = 0.0;
    TSpecSlice slice;
    slice.Start(*image, s, 1000, 3999);
    ASSERT_TRUE(slice.Step(*image, 1000));
    const TSpecResult& r = slice.Result();
    // Samples 1000 to 3999 are 3000 samples. With 200-sample frames every 100 samples, that gives
    // (3000 - 200) / 100 + 1 = 29 frames.
    EXPECT_EQ(r.Frames, 29);
    EXPECT_EQ(r.FrameLen, 200);
    // Bins 0 and 512 are left out because a one-sided spectrum doubles the bins between them but
    // not these two, so one common factor would not fit.
    for (int k = 1; k < 512; ++k) {
        const double want = 10 * std::log10(16.0 * welch[k]);
        // The curve stops at -100 dB, so the reference is limited the same way: a welch value of
        // 6.25e-12 times 16 is 1e-10, which is exactly -100 dB, and smaller values must read the
        // same.
        ASSERT_NEAR(r.Curve[k], std::max(want, -100.0), 1e-3) << "bin " << k;
    }
}

TEST(SpecCalc, MomentsEqualPraatOnTheSameFrame)
{
    std::string_view tag;
    const std::vector<double> praat =
        test::Numbers(test::Lines(test::ReadFixture("praat_moments.txt"))[0], tag);
    ASSERT_EQ(praat.size(), 4u);
    TRef<TWaveImg> image = FilledImage(SliceSignal());
    TSpecCalc calc;
    TPowerSums sums;
    TSpectrum spectrum;
    calc.ClearSums(sums);
    ASSERT_TRUE(calc.HammingFrame(*image, 700, 1000, 1.0));
    calc.AccumulateFrame(sums);
    calc.AverageSums(sums, spectrum);
    const TSpecMoments m = SpectralMoments(spectrum, kPeriodMs);
    // Our mean and deviation are in kHz and praat's in Hz, hence the factor 1000; their tolerances
    // are relative, one part in a million. Skewness and kurtosis have no unit and are compared
    // directly.
    EXPECT_NEAR(m.Mean * 1000.0, praat[0], 1e-6 * praat[0]);
    EXPECT_NEAR(m.Std * 1000.0, praat[1], 1e-6 * praat[1]);
    EXPECT_NEAR(m.Skew, praat[2], 1e-6);
    EXPECT_NEAR(m.Kurt, praat[3], 1e-6);
}

/// A smooth test spectrum over bins 1 ... 511 peaking near bin `centre`, `width` bins wide, skewed
/// by `shape`.
TSpectrum SkewedSpectrum(double centre, double width, double shape)
{
    // Zero-initialised because the loop leaves bin 0 and the bins from 512 up untouched.
    TSpectrum s{};
    for (int k = 1; k < 512; ++k) {
        const double z = (k - centre) / width;
        // The quartic term keeps the tails falling when the cubic one is large. For centre 150,
        // width 50 and shape 0.4, bin 511 has z = 7.22: the first two terms nearly cancel (-26.1 +
        // 25.1), and only the quartic's -27.2 keeps the far end from rising back towards the peak.
        s[k] = static_cast<float>(1e-3 *
                                  std::exp(-0.5 * z * z + shape * z * z * z / 6.0 - 0.01 * z * z * z * z));
    }
    return s;
}

TEST(SpecCalc, FitReproducesItsTargetMoments)
{
    struct TCase {
        double Centre, Width, Shape;
    };
    // Each case goes round a loop: moments of a known spectrum, a fit to them, a curve drawn from
    // the fit, and the moments of that curve. The curve need not match the spectrum bin by bin;
    // only its moments are compared.
    for (const TCase c :
         {TCase{200, 60, 0.0}, TCase{150, 50, 0.4}, TCase{300, 80, -0.3}, TCase{256, 120, 0.1}}) {
        const TSpectrum spectrum = SkewedSpectrum(c.Centre, c.Width, c.Shape);
        const TSpecMoments target = SpectralMoments(spectrum, kPeriodMs);
        const TMomentFit fit = FitMoments(target, kPeriodMs);
        TSpectrum curve = spectrum;
        MomentCurve(curve, target, fit, kPeriodMs);
        const TSpecMoments got = SpectralMoments(curve, kPeriodMs);
        SCOPED_TRACE(testing::Message() << "centre " << c.Centre << " shape " << c.Shape);
        EXPECT_LE(fit.Error, 1e-6);
        EXPECT_NEAR(got.Power / target.Power, 1.0, 1e-3);
        // The error of the mean is measured in standard deviations, so one tolerance serves narrow
        // and wide spectra. At 10 kHz a deviation of 60 bins is about 586 Hz, and 1e-3 of it about
        // 0.6 Hz.
        EXPECT_NEAR((got.Mean - target.Mean) / target.Std, 0.0, 1e-3);
        EXPECT_NEAR(got.Std / target.Std, 1.0, 1e-3);
        EXPECT_NEAR(got.Skew, target.Skew, 1e-3);
        EXPECT_NEAR(got.Kurt, target.Kurt, 1e-3);
    }
}

TEST(SpecCalc, FitOfADegenerateSpectrumStaysFiniteAndUnderFullScale)
{
    // One bin holds all the power: the moments are extreme and the Newton steps overshoot.
    TSpectrum spike{};
    spike[3] = 0.5f;
    // This bin has only 2e-9 of the power but lies 397 bins from the other. The deviation is then
    // about 0.018 bin, the skewness about 1 / sqrt(2e-9), or 22000, and the kurtosis about 5e8.
    spike[400] = 1e-9f;
    const TSpecMoments m = SpectralMoments(spike, kPeriodMs);
    const TMomentFit fit = FitMoments(m, kPeriodMs);
    TSpectrum curve = spike;
    MomentCurve(curve, m, fit, kPeriodMs);
    for (int k = 0; k < kSpecBins; ++k) {
        ASSERT_TRUE(std::isfinite(curve[k])) << k;
        // The small margin over 1 allows for float rounding of a value held at full scale.
        ASSERT_LE(curve[k], 1.0f + 1e-6f) << k;
    }
}

TEST(SpecCalc, FramesRefuseLengthsOutsideOneTo1024)
{
    TRef<TWaveImg> image = FilledImage(SliceSignal());
    TSpecCalc calc;
    for (const std::int32_t n : {0, -5, 1025}) {
        EXPECT_FALSE(calc.HammingFrame(*image, n, 100, 1.0)) << n;
        EXPECT_FALSE(calc.RectFrame(*image, n, 100, 1.0)) << n;
        // The predictor takes its length as the fourth argument, after the start and the order.
        // Those two are ordinary values here, so it is the length that must cause the refusal.
        EXPECT_FALSE(calc.LpcFrame(*image, 100, 10, n, 1.0)) << n;
    }
    // One sample is the shortest frame accepted. A window formula that divides by n - 1 would give
    // 0 / 0 here, so the measure is checked to be finite.
    EXPECT_TRUE(calc.HammingFrame(*image, 1, 100, 1.0));
    EXPECT_TRUE(std::isfinite(calc.FrameMeasure()));
}

TEST(SpecCalc, RangeZeroIsTakenAsOne)
{
    const std::vector<float> x = SliceSignal();
    // The second argument is the range, here 0. Powers scale with 1 / R^2, so a zero used as it
    // stands would make them infinite; both images hold the same samples and must give the same
    // power and measure.
    TRef<TWaveDescriptorC> d = test::Describe(4000, 0.0, 0.0, kPeriodMs);
    TRef<test::TVectorPipe> pipe = New<test::TVectorPipe>(x, d.Get());
    TRef<TWaveImg> zero = TWaveImg::Create(pipe.Get(), nullptr, 0);
    zero->Fill(4000);
    TRef<TWaveImg> one = FilledImage(x);
    TSpecCalc a, b;
    ASSERT_TRUE(a.HammingFrame(*zero, 500, 1000, 1.0));
    ASSERT_TRUE(b.HammingFrame(*one, 500, 1000, 1.0));
    EXPECT_DOUBLE_EQ(a.FramePower(), b.FramePower());
    EXPECT_TRUE(std::isfinite(a.FrameMeasure()));
    EXPECT_DOUBLE_EQ(a.FrameMeasure(), b.FrameMeasure());
}

TEST(SpecCalc, BandCountFollowsTheSamplingRate)
{
    struct TCase {
        double FsHz;
        std::size_t Count;
        double LastEdgeKHz;
    };
    // Bands are 1 kHz wide and the last may be cut short. 22050 Hz ends at 11.025 kHz: the
    // remaining 0.025 kHz makes no band and the last edge stays at 11. 21600 Hz ends at 10.8 kHz:
    // the remaining 0.8 kHz does make one, the eleventh.
    for (const TCase c : {TCase{10000, 5, 5.0}, TCase{22050, 11, 11.0}, TCase{21600, 11, 10.8},
                          TCase{48000, 24, 24.0}, TCase{96000, 48, 48.0}}) {
        TSpectrum flat;
        flat.fill(1e-6f);
        const std::vector<float> bands = BandLevels(flat, 512, c.FsHz);
        SCOPED_TRACE(c.FsHz);
        EXPECT_EQ(bands.size(), c.Count);
        // The first bin above the last edge and every later one is -100.
        const double binKHz = c.FsHz / 2000.0 / 512.0;
        // The 1e-9 keeps a quotient that rounding left just under a whole number from losing a
        // bin. At 22050 Hz, 11 / 0.021533 is 510.8, so bin 510 is the last in a band.
        const auto lastBin = static_cast<int>(std::floor(c.LastEdgeKHz / binKHz + 1e-9));
        // BandLevels leaves each band's level in the spectrum's own bins, so the last bin inside
        // the last edge must equal the last returned level.
        EXPECT_EQ(flat[lastBin], bands.back());
        for (int k = lastBin + 1; k < kSpecBins; ++k)
            ASSERT_EQ(flat[k], kSpecFloorDb) << k;
    }
}

TEST(SpecCalc, PowerUnder100HzEntersNoBand)
{
    // At 10 kHz the bins 0 ... 9 lie under 100 Hz (round(512 * 0.1 / 5) = 10).
    TSpectrum s{};
    for (int k = 0; k < 10; ++k)
        s[k] = 1.0f;
    const std::vector<float> onlyLow = BandLevels(s, 512, 10000.0);
    // A first band with no power must report the floor, not the logarithm of zero.
    EXPECT_EQ(onlyLow[0], kSpecFloorDb);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(s[k], kSpecFloorDb);

    TSpectrum t{};
    t[10] = 1e-3f;
    for (int k = 0; k < 10; ++k)
        t[k] = 5.0f;
    TSpectrum u{};
    u[10] = 1e-3f;
    // The two spectra differ only in bins 0 to 9, so the first band must agree exactly, not just
    // closely.
    EXPECT_EQ(BandLevels(t, 512, 10000.0)[0], BandLevels(u, 512, 10000.0)[0]);
}

TEST(SpecCalc, LpcOrderIsClampedAndItsGainSaturatesAt30Db)
{
    TRef<TWaveImg> image = FilledImage(SliceSignal());
    TSpecCalc a, b;
    ASSERT_TRUE(a.LpcFrame(*image, 2000, 300, 800, 1.0));
    ASSERT_TRUE(b.LpcFrame(*image, 2000, 256, 800, 1.0));
    // Both tolerances are zero: order 300 must run as order 256 and give the identical frame.
    ExpectNear(a.Frame(), std::vector<double>(b.Frame().begin(), b.Frame().end()), 0.0, 0.0, "order 300");
    // A pure sine is predicted almost exactly; the ridge keeps E at r(0)/1000 at least.
    std::vector<float> sine(2000);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(0.5 * std::sin(0.3 * i));
    TRef<TWaveImg> pure = FilledImage(sine);
    TSpecCalc c;
    ASSERT_TRUE(c.LpcFrame(*pure, 500, 12, 400, 0.0));
    EXPECT_GT(c.FrameMeasure(), 100.0);
    // The gain is r(0) / E, so the ridge limits it to 1000, which is 30 dB.
    EXPECT_LE(c.FrameMeasure(), 1000.0 + 1e-9);
    // A silent frame leaves the envelope at -100 dB and the gain 1.
    TRef<TWaveImg> silent = FilledImage(std::vector<float>(2000, 0.0f));
    TSpecCalc d;
    ASSERT_TRUE(d.LpcFrame(*silent, 500, 12, 400, 1.0));
    EXPECT_EQ(d.FrameMeasure(), 1.0);
    TPowerSums sums;
    TSpectrum spectrum;
    d.ClearSums(sums);
    d.AccumulateFrame(sums);
    d.AverageSums(sums, spectrum);
    // Predictor frames are converted with sign -1 where the windowed frames above use +1; silence
    // must still come out at the floor in each bin, not at its mirror image.
    ToDb(spectrum, -1);
    for (float v : spectrum)
        ASSERT_EQ(v, kSpecFloorDb);
}

TEST(SpecSlice, StretchFollowsTheCursorsAndTheSettings)
{
    TRef<TWaveImg> image = FilledImage(SliceSignal());
    struct TCase {
        const char* Name;
        TSpecSliceSettings Settings;
        std::int32_t Initial, Final;
        std::int32_t First, Frames, FrameLen;
    };
    TSpecSliceSettings initl;
    initl.AlignOn = true;
    TSpecSliceSettings final = initl;
    final.AlignFinal = true;
    TSpecSliceSettings tiny = initl;
    tiny.WindowMs = 0.5;
    TSpecSliceSettings huge = initl;
    huge.WindowMs = 500.0;
    TSpecSliceSettings lta;
    lta.LtaOn = true;
    // At 10 kHz the default 20 ms window is 200 samples. Alignment centres it on the cursor: 1000
    // - 100 = 900. A window of 0.5 ms would be 5 samples and is raised to 16, starting at 1000 - 8
    // = 992; 500 ms would be 5000 and is cut to 1024, starting at 2000 - 512 = 1488. Cursors are
    // inclusive, so 1000 to 1699 is 700 samples and gives (700 - 200) / 100 + 1 = 6 frames.
    const TCase cases[] = {
        {"selection", {}, 1000, 1499, 1000, 1, 500},
        {"longer than 1024", {}, 100, 3000, 100, 1, 1024},
        {"aligned at the initial cursor", initl, 1000, 3000, 900, 1, 200},
        {"aligned at the final cursor", final, 1000, 3000, 2900, 1, 200},
        {"window under 16 samples", tiny, 1000, 3000, 992, 1, 16},
        {"window over 1024 samples", huge, 2000, 3000, 1488, 1, 1024},
        {"3.5 windows averaged", lta, 1000, 1699, 1000, 6, 200},
        {"reversed cursors", {}, 1500, 1000, 1500, 0, 0},
    };
    for (const TCase& c : cases) {
        TSpecSlice slice;
        const TSpecResult& r = slice.Compute(*image, c.Settings, c.Initial, c.Final);
        SCOPED_TRACE(c.Name);
        EXPECT_TRUE(r.Computed);
        EXPECT_EQ(slice.FirstSample(), c.First);
        EXPECT_EQ(r.Frames, c.Frames);
        EXPECT_EQ(r.FrameLen, c.FrameLen);
    }
}

TEST(SpecSlice, ReversedCursorsGiveNoFrameAndSilence)
{
    TRef<TWaveImg> image = FilledImage(SliceSignal());
    TSpecSlice slice;
    const TSpecResult& r = slice.Compute(*image, {}, 2000, 1000);
    // With no frame, the level and measure read 0.0 although the curve lies at the floor; the
    // frame count of 0 is what tells this from a real level of 0 dB.
    EXPECT_EQ(r.LevelDb, 0.0);
    EXPECT_EQ(r.MeasureDb, 0.0);
    for (float v : r.Curve)
        ASSERT_EQ(v, kSpecFloorDb);
    EXPECT_EQ(slice.ResultText(), "Spec:dB\t0.0\tpwr\t0.0\tTw\t20.000\r\n\r\n");
}

TEST(SpecSlice, LongAverageOfIdenticalFramesKeepsTheSingleFrame)
{
    // 100000 frames of a signal with period 8: every frame is the same, so the average must be
    // the single frame; sums in float drift by parts in ten thousand.
    std::vector<float> x(800016);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] =
            static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * (i % 8) / 8.0) + 0.1 * ((i % 8) == 3));
    TRef<TWaveImg> image = FilledImage(x);
    TSpecSliceSettings lta;
    lta.LtaOn = true;
    lta.WindowMs = 1.6; // 16 samples, hop 8
    TSpecSlice slice;
    // Samples 8 to 800015 are 800008 samples, so (800008 - 16) / 8 + 1 = 100000 frames.
    const TSpecResult& avg = slice.Compute(*image, lta, 8, static_cast<std::int32_t>(x.size()) - 1);
    ASSERT_EQ(avg.Frames, 100000);
    TSpecSliceSettings one = lta;
    one.LtaOn = false;
    one.AlignOn = true;
    TSpecSlice single;
    // Aligned at 16, the 16-sample window starts at 8. That is the same phase of the 8-sample
    // period as each averaged frame, so the two curves are comparable.
    const TSpecResult& frame = single.Compute(*image, one, 16, 16);
    for (int k = 0; k < kSpecBins; ++k)
        ASSERT_NEAR(avg.Curve[k], frame.Curve[k], 1e-4) << k;
}

TEST(SpecSlice, CursorReadoutGivesAPeakOnlyAtALocalMaximum)
{
    TRef<TWaveImg> image = FilledImage(SliceSignal());
    TSpecSlice slice;
    (void)slice.Compute(*image, {}, 1000, 2023);
    const TSpectrum& c = slice.Result().Curve;
    // 440 Hz lies at bin 45.06 at 10 kHz.
    int peak = 40;
    for (int k = 40; k < 50; ++k)
        if (c[k] > c[peak])
            peak = k;
    slice.SetCursorBin(peak);
    // Bins are 9.77 Hz apart, so 0.005 kHz is about half a bin.
    EXPECT_NEAR(slice.Result().PeakKHz, 0.440, 0.005);
    // The peak is placed between bins, so its level may exceed the highest bin but must not fall
    // below it.
    EXPECT_GE(slice.Result().PeakDb, c[peak]);
    slice.SetCursorBin(peak + 3);
    EXPECT_NEAR(slice.Result().CursorKHz, (peak + 3) / 102.4, 1e-12);
    // A negative frequency marks that there is no peak at the cursor.
    EXPECT_LT(slice.Result().PeakKHz, 0.0);
}

TEST(SpecSlice, ResultTextOfAnAlignedWindowWithItsCursorReadout)
{
    TRef<TWaveImg> image = FilledImage(SliceSignal());
    TSpecSliceSettings s;
    s.AlignOn = true;
    s.AlignFinal = true;
    s.Kind = ESpecKind::Rect;
    TSpecSlice slice;
    EXPECT_EQ(slice.ResultText(), "");
    (void)slice.Compute(*image, s, 500, 2100);
    // The Rect kind is labelled enr where the default kind has pwr, and its Tw of 19.900 ms is 199
    // sample periods. The levels are taken from the result, so this pins the layout and labels
    // rather than the values.
    const std::string head = "Spec:dB\t" + FormatReal(slice.Result().LevelDb, 0, 1) + "\tenr\t" +
                             FormatReal(slice.Result().MeasureDb, 0, 1) + "\tTw\t19.900\talign_final\r\n\r\n";
    EXPECT_EQ(slice.ResultText(), head);
    slice.SetCursorBin(20); // 195.3 Hz: on a slope of the 440 Hz peak
    const std::string cursor = "kHz\t0.195\tdB\t" + FormatReal(slice.Result().Curve[20], 0, 1);
    // Exact equality also shows that no pkHz field is added when the cursor is on a slope.
    EXPECT_EQ(slice.ResultText(), head + cursor);
    int peak = 40;
    for (int k = 40; k < 50; ++k)
        if (slice.Result().Curve[k] > slice.Result().Curve[peak])
            peak = k;
    slice.SetCursorBin(peak);
    EXPECT_NE(slice.ResultText().find("\tpkHz\t0.4"), std::string::npos) << slice.ResultText();
}

TEST(SpecSlice, MemKeepsACurveAndClrForgetsItThenTheReadout)
{
    TRef<TWaveImg> image = FilledImage(SliceSignal());
    TSpecSlice slice;
    slice.Remember();
    // The state is 0 with nothing computed, 1 with a result but no remembered curve, and 2 with a
    // remembered curve as well. Remember before the first Compute changes nothing.
    EXPECT_EQ(slice.MemoryState(), 0) << "nothing to remember yet";
    (void)slice.Compute(*image, {}, 1000, 1699);
    EXPECT_EQ(slice.MemoryState(), 1);
    slice.Remember();
    // Taken as a copy, because the next Compute replaces the slice's result.
    const TSpectrum first = slice.Result().Curve;
    (void)slice.Compute(*image, {}, 2000, 2699);
    // The state is asserted first because Remembered() is dereferenced on the next line.
    ASSERT_EQ(slice.MemoryState(), 2);
    EXPECT_EQ(*slice.Remembered(), first);
    EXPECT_NE(slice.Result().Curve, first);
    slice.SetCursorBin(45);
    slice.ClearMemory();
    EXPECT_EQ(slice.MemoryState(), 1);
    EXPECT_GE(slice.Result().CursorKHz, 0.0) << "the first Clr forgets the copy only";
    // With no remembered curve left, this second call drops the cursor readout; a negative
    // CursorKHz means no cursor, and its fields leave the text.
    slice.ClearMemory();
    EXPECT_LT(slice.Result().CursorKHz, 0.0);
    EXPECT_EQ(slice.ResultText().find("kHz\t"), std::string::npos);
}

} // namespace
} // namespace vk27
