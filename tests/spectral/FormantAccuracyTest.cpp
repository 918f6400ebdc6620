// Formant accuracy on the synthetic vowel set (tests/fixtures/spectral/make_vowel_set.py: nine
// vowels with F1 250-800 Hz at F0 100-300 Hz, 10-48 kHz), through the command line as a user runs
// it, and the bias of F1 on pulse-excited vowels at high F0 measured beside an analysis that only
// drops the ridge term of the predictor.
#include "shell/cli/CliFormants.h"
#include "spectral/FFBList.h"
#include "tests/spectral/SyntheticVowel.h"
#include "tests/spectral/VowelImage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace vk27 {
namespace {

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

struct TVowel {
    const char* Name;
    std::array<double, 3> Hz;
};

// As make_vowel_set.py writes them.
const TVowel kVowels[] = {
    {"i", {310, 2020, 2960}},     {"e", {530, 1840, 2480}},    {"ae", {660, 1720, 2410}},
    {"a", {730, 1090, 2440}},     {"o", {570, 840, 2410}},     {"u", {300, 870, 2240}},
    {"schwa", {500, 1500, 2500}}, {"high", {800, 1200, 2600}}, {"low", {250, 2200, 3000}},
};
const int kF0s[] = {100, 175, 250, 300};
const int kRatesKHz[] = {10, 16, 48};

/// The median F1-F3 (Hz) of the voiced frames between 50 and 250 ms of the command's output.
std::array<double, 3> CommandMedians(const std::string& path)
{
    const std::vector<std::string_view> args = {path};
    std::ostringstream out, err;
    EXPECT_EQ(RunFormants(args, out, err), 0) << err.str();
    std::vector<double> f[3];
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
        double v[6] = {};
        std::istringstream fields(line);
        for (double& x : v)
            fields >> x;
        if (v[5] > 0.0 && v[0] >= 50.0 && v[0] <= 250.0)
            for (int k = 0; k < 3; ++k)
                f[k].push_back(v[1 + k] * 1000.0);
    }
    return {Median(f[0]), Median(f[1]), Median(f[2])};
}

TEST(FormantAccuracy, MediansOverTheVowelSetLieWithinThreePercent)
{
    // Per F0, the median over vowels and rates of each formant's relative error; and the files
    // whose three medians all lie within 3 % (praat's Burg: 29 of 108, vowel_accuracy.txt).
    int within = 0, files = 0;
    for (const int f0 : kF0s) {
        std::vector<double> errors[3];
        for (const TVowel& vowel : kVowels) {
            for (const int rate : kRatesKHz) {
                const std::string path = std::string(VK27_SPECTRAL_FIXTURES) + "/vowels/" + vowel.Name + "_" +
                                         std::to_string(f0) + "_" + std::to_string(rate) + "k.wav";
                const std::array<double, 3> got = CommandMedians(path);
                bool all = true;
                for (int k = 0; k < 3; ++k) {
                    const double e = (got[k] - vowel.Hz[k]) / vowel.Hz[k];
                    errors[k].push_back(e);
                    all = all && std::fabs(e) <= 0.03;
                }
                within += all;
                ++files;
            }
        }
        for (int k = 0; k < 3; ++k) {
            const double e = Median(errors[k]);
            RecordProperty("F" + std::to_string(k + 1) + "_at_" + std::to_string(f0), std::to_string(e));
            // F1 at 300 Hz, where the harmonics lie as far apart as F1 from 0, is the hardest case.
            EXPECT_LE(std::fabs(e), f0 == 300 && k == 0 ? 0.035 : 0.03) << "F" << k + 1 << " at F0 " << f0;
        }
    }
    EXPECT_EQ(files, 108);
    EXPECT_GE(within, 58);
}

/// The predictor of a frame already read (history first), as the analyser computes it but
/// without the ridge term: the weighted covariance equations of the differenced frame solved by
/// Cholesky, then the same bandwidth widening.
std::vector<double> PredictorWithoutRidge(std::span<const float> buffer, int n, int p, double weight)
{
    std::vector<double> y(static_cast<std::size_t>(n + p)); // y[p + k] is sample k, differenced
    for (int k = -p; k < n; ++k)
        y[static_cast<std::size_t>(k + p)] =
            double{buffer[static_cast<std::size_t>(k + p + 2)]} - buffer[static_cast<std::size_t>(k + p + 1)];
    const int i0 = 3 * n / 8, i1 = i0 + n / 2;
    std::vector<double> c(static_cast<std::size_t>((p + 1) * (p + 1)), 0.0);
    for (int k = 0; k < n; ++k) {
        const double w = 1.0 + (k >= i0 && k <= i1 ? weight * weight : 0.0);
        for (int i = 0; i <= p; ++i)
            for (int j = 0; j <= p; ++j)
                c[static_cast<std::size_t>(i * (p + 1) + j)] +=
                    w * y[static_cast<std::size_t>(p + k - i)] * y[static_cast<std::size_t>(p + k - j)];
    }
    const auto at = [&](int i, int j) -> double& { return c[static_cast<std::size_t>(i * (p + 1) + j)]; };
    // Cholesky of rows and columns 1 ... p, then the two triangular solves against -C(., 0).
    for (int j = 1; j <= p; ++j) {
        for (int k = 1; k < j; ++k)
            at(j, j) -= at(j, k) * at(j, k);
        at(j, j) = std::sqrt(std::max(at(j, j), 1e-300));
        for (int i = j + 1; i <= p; ++i) {
            for (int k = 1; k < j; ++k)
                at(i, j) -= at(i, k) * at(j, k);
            at(i, j) /= at(j, j);
        }
    }
    std::vector<double> a(static_cast<std::size_t>(p + 1), 0.0);
    for (int i = 1; i <= p; ++i) {
        double s = -at(i, 0);
        for (int k = 1; k < i; ++k)
            s -= at(i, k) * a[static_cast<std::size_t>(k)];
        a[static_cast<std::size_t>(i)] = s / at(i, i);
    }
    for (int i = p; i >= 1; --i) {
        double s = a[static_cast<std::size_t>(i)];
        for (int k = i + 1; k <= p; ++k)
            s -= at(k, i) * a[static_cast<std::size_t>(k)];
        a[static_cast<std::size_t>(i)] = s / at(i, i);
    }
    a[0] = 1.0;
    for (int j = 1; j <= p; ++j)
        a[static_cast<std::size_t>(j)] *= std::pow(0.996, j);
    return a;
}

TEST(FormantAccuracy, PulseExcitedF1IsRaisedByTheRidgeTerm)
{
    // /i/ excited by unit pulses at 250 Hz and sampled at 10 kHz: frames of 40 samples. The ridge of
    // 0.1 % of the differenced frame's energy pulls the weak low resonance up and wide; the same
    // frames solved without it find F1 within a few percent.
    const double rate = 10000.0;
    const std::vector<double> x = test::SyntheticVowel(
        5000, rate, rate / 250.0, {{310, 60}, {2020, 90}, {2960, 120}, {3500, 180}, {4500, 250}});
    std::vector<float> v(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        v[i] = static_cast<float>(0.05 * x[i]);
    TRef<TWaveImg> channel = test::ImageOf(v, 0.1);
    TFFBList list;
    list.Attach(channel.Get());
    list.StartCompute(14);
    list.Complete();
    TFFBCalc calc(list.GetSource(), 4.0, 0.0, 14);
    TLpcRootFinder roots;
    std::array<float, kFrameBufferSize> buffer{};
    std::vector<double> part, withoutRidge;
    for (const TFFBFrame* r = list.GetFirst(); r != nullptr; r = r->Next) {
        if (r->FrameLength <= 0 || r->FrameStart < 500 || r->FrameStart > 4500)
            continue;
        part.push_back(r->F1 * 1000.0);
        const std::int32_t n = calc.ReadFrame(r->FrameStart, r->FrameLength, buffer);
        ASSERT_EQ(n, r->FrameLength);
        TFFBFrame again(14, 14);
        again.FrameLength = n;
        ASSERT_TRUE(roots.FormantsFromLpc(PredictorWithoutRidge(buffer, n, 14, 4.0), 14, 0.1, again));
        ChooseFormants(again);
        withoutRidge.push_back(again.F1 * 1000.0);
    }
    ASSERT_GT(part.size(), 80u);
    const double f1 = Median(part), f1WithoutRidge = Median(withoutRidge);
    RecordProperty("F1", std::to_string(f1));
    RecordProperty("F1_without_ridge", std::to_string(f1WithoutRidge));
    EXPECT_GT(f1, 310.0 * 1.1);
    EXPECT_NEAR(f1WithoutRidge, 310.0, 310.0 * 0.04);
}

} // namespace
} // namespace vk27
