/*
 * Computes spectrogram columns as rows of grey values. DeriveSpecParams turns bandwidth, sample
 * period and plot size into frame lengths, weights and a column hop; RunColumns then drives a
 * TTFSpec along the plot and hands finished columns to a sink. LoadFrame fills FrameBuf and
 * FrameSpectrum transforms it in place into a column. From there columns go through AlignPhase and
 * InterpolateColumns at hop 2 or 4, or are summed as power in AverageColumn, before the conversion
 * to grey. SetWindow reads the levels set by SetLevels, so it comes after it and before the first
 * LoadFrame.
 */
#include "spectral/TFSpec.h"

#include "wave/WaveDef.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace vk27 {
namespace {

// The half-band midpoint taps: a four-point interpolator whose taps sum to 1.
constexpr float kTapOuter = -0.10355339f;
constexpr float kTapInner = 0.6035534f;

constexpr int kMinFrameExp = 8;
constexpr int kMinDisplayExp = 8;
constexpr int kMaxDisplayExp = 12;

std::int32_t ClampToInt32(double value)
{
    // The comparisons are negated so that NaN ends at the lower limit; casting NaN or an
    // out-of-range double to an integer is undefined.
    if (!(value > std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (!(value < std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

TComplexF Conj(TComplexF z)
{
    return {z.Re, -z.Im};
}

} // namespace

std::optional<TSpecParams> DeriveSpecParams(const TSpecSettings& settings)
{
    const double bw = settings.BandwidthHz;
    const double ts = settings.SamplePeriodMs;
    const double samples = settings.SamplesPerColumn;
    if (!std::isfinite(bw) || !(bw > 0.0) || !std::isfinite(ts) || !(ts > 0.0) || !std::isfinite(samples))
        return std::nullopt;
    const int e = settings.DisplayExp;
    if (e < kMinDisplayExp || e > kMaxDisplayExp)
        return std::nullopt;

    TSpecParams p;
    // Limited before the conversion: a tiny bandwidth times period gives a length past any int.
    const double half = std::nearbyint(1000.0 / (bw * ts));
    p.HalfLen = static_cast<std::int32_t>(
        std::clamp(std::isfinite(half) ? half : double{kMaxHalfLen}, 1.0, double{kMaxHalfLen}));
    const std::int64_t c = p.HalfLen;

    // The schedule exponent is the least one from 8 with 2 * 2^exp >= 3 HalfLen, limited by the
    // display, and restricts the hop below. The frame exponent is the least one whose 2^exp points
    // take the window of 2 HalfLen + 1. A half window of 150 gives 8 for the first (512 >= 450)
    // and 9 for the second (512 >= 301).
    int schedule = kMinFrameExp;
    while (schedule < std::min(e, kSpecTwiddleExp) && (std::int64_t{2} << schedule) < 3 * c)
        ++schedule;
    p.ScheduleExp = schedule;
    int frame = kMinFrameExp;
    while (frame < kSpecTwiddleExp && (std::int64_t{1} << frame) < 2 * c + 1)
        ++frame;
    p.FrameExp = frame;

    p.RowCount = std::max<std::int32_t>(0, std::min({settings.HeightPx, Pow2(e - 1), kMaxRowCount}));
    p.RowsPerKHz = static_cast<double>(Pow2(e)) * ts;
    p.SamplesPerColumn = samples;

    // Averaged frames stand half a window apart. All but the last weigh 1, and the last weight
    // brings the sum to the number of half windows in a column. With 100 samples per column and a
    // half window of 33 the ratio is 3.03: three frames, the last weighted 1.03.
    const double perHalf = samples / static_cast<double>(c);
    const double count = std::trunc(0.7 * perHalf) + 1.0;
    if (count > kMaxAverageCount) {
        p.AverageCount = kMaxAverageCount;
        p.LastWeight = 1.0;
    } else {
        // A negative S (a plot run backwards) still averages one frame.
        p.AverageCount = static_cast<std::int32_t>(std::max(count, 1.0));
        p.LastWeight = (1.0 - p.AverageCount) + perHalf;
    }

    // The quotient is half window over column spacing: 222 / 40 gives 5 and hop 4, 222 / 60 gives
    // 3 and hop 2, while 1 and 0 stay and lead to averaging in RunColumns. The schedule limits
    // below can still lower the result.
    std::int64_t hop = 4;
    const double roundS = std::nearbyint(samples);
    if (roundS > 0.0)
        hop = roundS > static_cast<double>(c) ? 0 : c / static_cast<std::int64_t>(roundS);
    // Each rule looks at the quotient itself: more than 4 samples of half window per column
    // interpolates by 4, 3 or 4 by 2.
    if (hop > 4)
        hop = 4;
    else if (hop >= 3)
        hop = 2;
    p.Hop = static_cast<std::int32_t>(hop);
    if (schedule <= 8)
        p.Hop = 1;
    else if (schedule <= 9 && p.Hop > 2)
        p.Hop = 2;
    return p;
}

TTFSpec::TTFSpec(int twiddleExp)
    : Plan(std::clamp(twiddleExp, kMinFrameExp, kSpecTwiddleExp)),
      FrameBuf(static_cast<std::size_t>(Pow2(kSpecTwiddleExp)) + 2), Samples(2 * kMaxHalfLen + 2),
      PhaseTable(static_cast<std::size_t>(Pow2(kMaxDisplayExp))), Window(2 * kMaxHalfLen + 2),
      Storage(static_cast<std::size_t>(kColumnBufferCount + 1) * (kColumnGuard + kColumnEntries))
{
    // Each buffer is a slice of Storage with kColumnGuard entries in front, and the pointer kept
    // is row 0 after them. FrameSpectrum writes at negative rows, so the guard has to cover two of
    // its coarsest steps. Resizing Storage would leave the pointers dangling.
    for (int j = 0; j <= kColumnBufferCount; ++j) {
        TComplexF* row0 =
            Storage.data() + static_cast<std::size_t>(j) * (kColumnGuard + kColumnEntries) + kColumnGuard;
        if (j < kColumnBufferCount)
            Columns[static_cast<std::size_t>(j)] = row0;
        else
            Scratch = row0;
    }
    (void)SetLevels(8);
}

bool TTFSpec::SetLevels(int levelsPerOctave)
{
    if (levelsPerOctave != 6 && levelsPerOctave != 8 && levelsPerOctave != 12)
        return false;
    Levels = levelsPerOctave;
    LevelScale = static_cast<float>(levelsPerOctave / std::numbers::ln2);
    // Levels times log2(1 + i / 256), the share of the grey that comes from the top eight mantissa
    // bits: at 8 levels entry 128 is round(4.68) = 5.
    for (int i = 0; i < 256; ++i)
        LogTable[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(std::nearbyint(std::log1p(i / 256.0) * LevelScale));
    return true;
}

bool TTFSpec::SetWindow(std::int32_t halfLen, double range, double floorLevel)
{
    if (!std::isfinite(floorLevel))
        return false;
    Half = std::clamp(halfLen, 1, kMaxHalfLen);
    const double a = std::isfinite(range) && range != 0.0 ? std::fabs(range) : 1.0;
    // Gives 48 at 8 levels, 64 at 6 and 32 at 12. The taps built here depend on it, so a change of
    // levels needs a new SetWindow. A floor 6 higher halves the taps.
    const int dynamicRange = 384 / Levels;
    const double g = std::exp2((-dynamicRange - floorLevel) / 6.0);
    // 0.54 (2 Half + 1) is about the sum of the Hamming taps, so the level of a steady tone hardly
    // changes with the window length.
    const double v = std::numbers::sqrt2 * g / (0.5 * a * (2.0 * Half + 1.0) * 0.54);
    for (std::int32_t k = -Half; k <= Half; ++k)
        Window[static_cast<std::size_t>(k + Half)] =
            static_cast<float>((0.54 + 0.46 * std::cos(std::numbers::pi * k / Half)) * v);
    return true;
}

bool TTFSpec::LoadFrame(IWaveImg& image, std::int32_t t, float alpha, int frameExp)
{
    const int f = std::clamp(frameExp, 2, Plan.TwiddleExp());
    const std::int32_t n = Pow2(f);
    const std::int64_t c = Half;
    const std::int64_t first = std::int64_t{t} - c - 1; // the pre-emphasis needs one more on the left
    const std::int64_t last = std::int64_t{t} + c;
    const std::int64_t imageCount = std::max(0, image.GetCount());

    // A recording delivers only what its buffers hold: a fill that brings nothing while the pipe
    // is still held means the samples are not there yet, and asking again would spin.
    const std::int64_t target = std::min(last + 1, imageCount);
    std::int64_t filled = image.GetFilled();
    while (filled < target) {
        const bool held = image.Fill(static_cast<std::int32_t>(target - filled));
        const std::int64_t now = image.GetFilled();
        if (now <= filled) {
            if (held)
                return false;
            break;
        }
        filled = now;
    }

    const std::int64_t count = 2 * c + 2;
    float* __restrict__ x = Samples.data();
    std::fill_n(x, count, 0.0f);
    const std::int64_t lo = std::max<std::int64_t>(first, 0);
    const std::int64_t hi = std::min<std::int64_t>(last, imageCount - 1);
    if (lo <= hi)
        image.ReadValues(x + (lo - first), static_cast<std::int32_t>(lo),
                         static_cast<std::int32_t>(hi - lo + 1));

    float* __restrict__ frame = FrameBuf.data();
    std::fill_n(frame, n + 2, 0.0f);
    const float* __restrict__ w = Window.data();
    // Adding rather than assigning folds a window longer than the frame onto itself. With the
    // centre at index 0 the phase turns slowly from bin to bin, which the row interpolation in
    // FrameSpectrum relies on.
    const std::int32_t mask = n - 1;
    // k & mask is k mod N for negative k too: the window centre lands on index 0.
    for (std::int32_t i = 0, k = -Half; k <= Half; ++i, ++k)
        frame[k & mask] += (x[i + 1] - alpha * x[i]) * w[i];
    return true;
}

void TTFSpec::FrameSpectrum(TComplexF* column, std::int32_t rows, int frameExp, int displayExp)
{
    const int f = std::clamp(frameExp, 2, Plan.TwiddleExp());
    const int e = std::clamp(displayExp, kMinDisplayExp, kMaxDisplayExp);
    rows = std::min({rows, kMaxRowCount, Pow2(e - 1)});
    if (rows < 1)
        return;
    // The transform overwrites FrameBuf, so each call needs a LoadFrame before it with the same
    // exponent.
    if (!Plan.RealFFT(std::span<float>(FrameBuf.data(), static_cast<std::size_t>(Pow2(f)) + 2), f))
        return;
    const std::int32_t n = Pow2(f);
    const std::int32_t m = n / 2;
    const float* bins = FrameBuf.data();
    // Bins past n / 2 are the conjugates of their mirror images, and the interpolation below reads
    // a few of them.
    auto bin = [bins, n, m](std::int32_t i) -> TComplexF {
        if (i <= m)
            return {bins[2 * i], bins[2 * i + 1]};
        return {bins[2 * (n - i)], -bins[2 * (n - i) + 1]};
    };

    if (f >= e) {
        // The transform is finer than the row grid: every row is an exact bin.
        const std::int32_t step = Pow2(f - e);
        for (std::int32_t r = 0; r < rows; ++r)
            column[r] = bin(r * step);
        return;
    }

    std::int32_t step = Pow2(e - f);
    // Exact bins go to each step-th row, and the gaps are then halved until step is 1. With 256
    // points on a 1024 grid and 512 rows, step is 4 and bins 0 ... 130 fill rows 0 ... 520, the
    // last being the outer point of the first pass.
    const std::int32_t copies = (rows + step - 4) / step + 3;
    for (std::int32_t i = 0; i < copies; ++i)
        column[i * step] = bin(i);
    // Outer points on the left: a real signal has conjugate bins at negative frequencies.
    column[-step] = Conj(column[step]);
    column[-2 * step] = Conj(column[2 * step]);
    while (step > 1) {
        const std::int32_t f2 = (rows + step - 4) / step;
        const std::int32_t h = step / 2;
        // Starts one step below row 0 and runs to the upper edge, because points made there are
        // the outer neighbours of the next, finer pass.
        for (std::int32_t p = -step; p <= f2 * step; p += step) {
            const TComplexF a = column[p - step], b = column[p], c = column[p + step],
                            d = column[p + 2 * step];
            column[p + h] = {kTapOuter * (a.Re + d.Re) + kTapInner * (b.Re + c.Re),
                             kTapOuter * (a.Im + d.Im) + kTapInner * (b.Im + c.Im)};
        }
        step = h;
    }
}

// LoadFrame puts each frame's centre at index 0, so the phases refer to that centre. Multiplying
// row r by exp(-2 pi i r t / D) refers them to sample 0 instead; without this InterpolateColumns
// would mix columns of unrelated phase. Averaging works on power and does without it.
void TTFSpec::AlignPhase(TComplexF* column, std::int32_t t, int displayExp, std::int32_t rows)
{
    const int e = std::clamp(displayExp, kMinDisplayExp, kMaxDisplayExp);
    const std::int32_t d = Pow2(e);
    rows = std::min(rows, kMaxRowCount);
    if (PhaseExp != e) {
        for (std::int32_t j = 0; j < d; ++j) {
            const double angle = 2.0 * std::numbers::pi * j / d;
            PhaseTable[static_cast<std::size_t>(j)] = {static_cast<float>(std::cos(angle)),
                                                       static_cast<float>(-std::sin(angle))};
        }
        PhaseExp = e;
    }
    // t mod D taken into 0 ... D-1 first: a frame left of sample 0 has a negative centre.
    const std::int32_t mask = d - 1;
    // With D = 1024, t = -1 gives 1023. Stepping the index by it modulo D yields r t mod D without
    // a product that could overflow.
    const std::int32_t a = t & mask;
    const TComplexF* __restrict__ table = PhaseTable.data();
    std::int32_t index = 0;
    for (std::int32_t r = 0; r < rows; ++r) {
        const TComplexF z = column[r], w = table[index];
        column[r] = {z.Re * w.Re - z.Im * w.Im, z.Re * w.Im + z.Im * w.Re};
        index = (index + a) & mask;
    }
}

namespace {

// a and b are the outer columns, c and d the inner ones, so the arguments do not run in time
// order. out must be none of the inputs.
void Midpoint(TComplexF* __restrict__ out, const TComplexF* a, const TComplexF* b, const TComplexF* c,
              const TComplexF* d, std::int32_t rows)
{
    for (std::int32_t r = 0; r < rows; ++r) {
        out[r].Re = kTapOuter * (a[r].Re + b[r].Re) + kTapInner * (c[r].Re + d[r].Re);
        out[r].Im = kTapOuter * (a[r].Im + b[r].Im) + kTapInner * (c[r].Im + d[r].Im);
    }
}

} // namespace

void TTFSpec::InterpolateColumns(std::int32_t hop, std::int32_t rows)
{
    rows = std::min(rows, kMaxRowCount);
    if (rows < 1 || (hop != 2 && hop != 4))
        return;
    TComplexF* const* b = Columns.data();
    // B6 comes first because B3 and B5 read it at hop 4. At hop 2 B6 is a loaded column and only
    // B3 is missing.
    if (hop == 4)
        Midpoint(b[6], b[0], b[12], b[4], b[8], rows);
    Midpoint(b[3], b[0], b[6], b[2], b[4], rows);
    if (hop == 4)
        Midpoint(b[5], b[2], b[8], b[4], b[6], rows);
}

void TTFSpec::RotateColumns(std::int32_t hop)
{
    if (hop < 1 || hop >= kColumnBufferCount)
        return;
    std::rotate(Columns.begin(), Columns.begin() + hop, Columns.end());
}

bool TTFSpec::AverageColumn(IWaveImg& image, std::int32_t t, double lastWeight, float alpha, int frameExp,
                            int displayExp, std::int32_t rows, float* power, std::int32_t averageCount)
{
    rows = std::min({rows, kMaxRowCount, Pow2(std::clamp(displayExp, kMinDisplayExp, kMaxDisplayExp) - 1)});
    if (rows < 1)
        return true;
    std::fill_n(power, rows, 0.0f);
    const std::int32_t count = std::clamp(averageCount, 1, kMaxAverageCount);
    const double last = std::isfinite(lastWeight) && lastWeight >= 0.0 ? lastWeight : 1.0;
    // Scales the weights to a sum of 1: three frames with a last weight of 1.03 get 0.33, 0.33 and
    // 0.34. A single frame ignores lastWeight.
    const double weight = count == 1 ? 1.0 : 1.0 / ((count - 1) + last);
    for (std::int32_t g = 0; g < count; ++g) {
        if (!LoadFrame(image, ClampToInt32(static_cast<double>(t) + static_cast<double>(g) * Half), alpha,
                       frameExp))
            return false;
        FrameSpectrum(Scratch, rows, frameExp, displayExp);
        const float w = static_cast<float>(count > 1 && g == count - 1 ? weight * last : weight);
        const TComplexF* __restrict__ z = Scratch;
        float* __restrict__ out = power;
        for (std::int32_t r = 0; r < rows; ++r)
            out[r] += w * (z[r].Re * z[r].Re + z[r].Im * z[r].Im);
    }
    return true;
}

namespace {

std::int32_t Grey(float power, std::int32_t levels, const std::int32_t* logTable)
{
    // Worked on the bits without a branch, so that a column's rows go through in one stream.
    // Positive powers (infinity too) lie in 1 ... 0x7F800000; zero, NaN and negative powers
    // show as silence, never outside the map.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(power);
    // Taking 1 away wraps zero to the largest unsigned value, so one comparison rejects zero, NaN
    // and negative powers.
    const bool positive = bits - 1u < 0x7F800000u;
    const std::int32_t exponent = static_cast<std::int32_t>(bits >> 23);
    const std::int32_t mantissa = static_cast<std::int32_t>((bits >> 15) & 255u);
    // Power 1 has exponent 127 and gives black. At 8 levels 0.5 lies 8 above it and 0.75 lies 8 -
    // 5 = 3 above it.
    const std::int32_t grey = kGreyBlack + levels * (127 - exponent) - logTable[mantissa];
    return positive ? std::min(std::max(grey, kGreyBlack), kGreyWhite) : kGreyWhite;
}

} // namespace

void TTFSpec::MarkKHz(std::int32_t rows, std::int32_t* out, double rowsPerKHz)
{
    if (!std::isfinite(rowsPerKHz) || !(rowsPerKHz > 0.0))
        return;
    if (rowsPerKHz != MarkRowsPerKHz) {
        MarkCount = 0;
        if (rowsPerKHz < 1.0) {
            // Marks less than a row apart leave no row out from the first one on; counting
            // them one by one would take time in proportion to the rate (1e11 marks at 1e14 Hz).
            for (std::int32_t r = static_cast<std::int32_t>(std::nearbyint(rowsPerKHz)); r < kMaxRowCount;
                 ++r)
                MarkRows[static_cast<std::size_t>(MarkCount++)] = static_cast<std::int16_t>(r);
        } else {
            // At most one mark a row even when several kilohertz fall on it.
            for (std::int64_t k = 1;; ++k) {
                // At 102.4 rows per kHz the first marks fall on rows 102, 205 and 307.
                const double row = std::nearbyint(static_cast<double>(k) * rowsPerKHz);
                if (!(row < kMaxRowCount))
                    break;
                const auto r = static_cast<std::int16_t>(row);
                if (MarkCount == 0 || MarkRows[static_cast<std::size_t>(MarkCount - 1)] != r)
                    MarkRows[static_cast<std::size_t>(MarkCount++)] = r;
            }
        }
        MarkRowsPerKHz = rowsPerKHz;
    }
    // The marked rows in rising order: a column visits only those.
    for (std::int32_t i = 0; i < MarkCount && MarkRows[static_cast<std::size_t>(i)] < rows; ++i) {
        std::int32_t& grey = out[MarkRows[static_cast<std::size_t>(i)]];
        grey += grey < 128 ? 16 : -16;
    }
}

void TTFSpec::PowerToGray(const float* power, std::int32_t rows, std::int32_t* out, double rowsPerKHz)
{
    rows = std::min(rows, kMaxRowCount);
    for (std::int32_t r = 0; r < rows; ++r)
        out[r] = Grey(power[r], Levels, LogTable.data());
    MarkKHz(rows, out, rowsPerKHz);
}

void TTFSpec::ColumnToGray(const TComplexF* column, std::int32_t rows, std::int32_t* out, double rowsPerKHz)
{
    rows = std::min(rows, kMaxRowCount);
    for (std::int32_t r = 0; r < rows; ++r)
        out[r] = Grey(column[r].Re * column[r].Re + column[r].Im * column[r].Im, Levels, LogTable.data());
    MarkKHz(rows, out, rowsPerKHz);
}

// Returns how many columns, counted from 0, went to the sink; fewer than a positive Width means
// that samples were not there yet or that there are no rows. The window of spec is not set here
// and has to match params.HalfLen already.
std::int32_t RunColumns(TTFSpec& spec, IWaveImg& image, const TSpecParams& params, int displayExp,
                        const TSpecRun& run, ESpecColumnSink& sink)
{
    const std::int32_t rows = std::min(params.RowCount, kMaxRowCount);
    if (rows < 1 || run.Width < 1)
        return 0;
    auto sampleOf = [&](std::int64_t x) {
        return ClampToInt32(
            std::nearbyint(run.FirstSample + static_cast<double>(x) * params.SamplesPerColumn));
    };
    std::vector<std::int32_t> grey(static_cast<std::size_t>(rows));
    const int f = params.FrameExp;

    if (params.Hop != 2 && params.Hop != 4) {
        std::vector<float> power(static_cast<std::size_t>(rows));
        for (std::int32_t x = 0; x < run.Width; ++x) {
            if (!spec.AverageColumn(image, sampleOf(x), params.LastWeight, run.Alpha, f, displayExp, rows,
                                    power.data(), params.AverageCount))
                return x;
            spec.PowerToGray(power.data(), rows, grey.data(), params.RowsPerKHz);
            sink.Column(x, grey.data(), rows);
        }
        return run.Width;
    }

    const std::int32_t hop = params.Hop;
    std::int64_t base = 0;    // plot column of B0
    std::int64_t nextOut = 0; // first plot column not yet handed out
    std::int32_t j = 0;       // next buffer to load
    while (nextOut < run.Width) {
        // The first turn at hop 4 loads buffers 0, 1, 2, 4, 8 and 12, at hop 2 buffers 0, 1, 2, 4
        // and 6. Later turns load only the last of these, one frame for hop columns, because the
        // rotation carries the others over.
        for (; j <= 3 * hop; ++j) {
            if (j % hop != 0 && j > 2)
                continue;
            const std::int32_t t = sampleOf(base + j);
            if (!spec.LoadFrame(image, t, run.Alpha, f))
                return static_cast<std::int32_t>(nextOut);
            spec.FrameSpectrum(spec.ColumnBuffer(j), rows, f, displayExp);
            spec.AlignPhase(spec.ColumnBuffer(j), t, displayExp, rows);
        }
        spec.InterpolateColumns(hop, rows);
        // At hop 4 the first turn hands out columns 0 ... 6 and the next, with base 4, columns 7
        // ... 10.
        const std::int64_t lastOut = std::min<std::int64_t>(base + hop + 2, run.Width - 1);
        for (; nextOut <= lastOut; ++nextOut) {
            spec.ColumnToGray(spec.ColumnBuffer(static_cast<int>(nextOut - base)), rows, grey.data(),
                              params.RowsPerKHz);
            sink.Column(static_cast<std::int32_t>(nextOut), grey.data(), rows);
        }
        spec.RotateColumns(hop);
        base += hop;
        j -= hop;
    }
    return run.Width;
}

} // namespace vk27
