#include "timedomain/RMS.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vk27 {

namespace {

// The three-term cosine window's weights and the constant that makes it sum to 1 over N
// samples: sum_k cos(2 pi k / (N - 1)) = -1 and sum_k cos(4 pi k / (N - 1)) = 1 for k = -b..b.
constexpr double kA0 = 0.3974;
constexpr double kA1 = 0.4968;
constexpr double kA2 = 0.1058;
constexpr double kWindowSumConstant = kA2 - kA1; // -0.391
constexpr float kNoLevelDb = -100.0f;
constexpr double kMicrosecondsPerMs = 1000.0;
// A dB trace spans -200..200 dB at 15 bits: -100 (no level) and every real level fit.
constexpr double kDbRange = 200.0;
constexpr std::int32_t kDbLog2Range = 15;

} // namespace

double RmsWindowLimitMs(double dtMs)
{
    return std::floor(kRmsMaxWindowSamples * dtMs * kMicrosecondsPerMs) / kMicrosecondsPerMs;
}

double LimitRmsWindowMs(double windowMs, double dtMs)
{
    if (!(dtMs > 0.0) || !std::isfinite(dtMs))
        return windowMs;
    if (std::nearbyint(windowMs / dtMs) > kRmsMaxWindowSamples)
        return RmsWindowLimitMs(dtMs);
    return windowMs;
}

std::int32_t RmsHalfWidth(double windowMs, double dtMs)
{
    if (!(dtMs > 0.0) || !std::isfinite(dtMs))
        return 1;
    const double halfWidth = LimitRmsWindowMs(windowMs, dtMs) / (2.0 * dtMs);
    // The negated test also catches NaN. At the limit a half sample rounds to even, which may
    // be one past it.
    if (!(halfWidth >= 1.0))
        return 1;
    return static_cast<std::int32_t>(std::min<double>(std::nearbyint(halfWidth), TRmsKernel::kMaxHalfWidth));
}

// ---- The kernel

void TRmsKernel::Design(std::int32_t halfWidth, bool windowed)
{
    Windowed = windowed;
    B = std::clamp(halfWidth, 1, kMaxHalfWidth);
    const std::int32_t n = 2 * B + 1;
    StartIndex = -B;
    Sum = 0.0;
    for (std::int32_t j = 0; j < 2; ++j) {
        const double theta = 2.0 * std::numbers::pi * (j + 1) / (n - 1);
        Re[j] = Im[j] = 0.0;
        RotCos[j] = std::cos(theta);
        RotSin[j] = std::sin(theta);
        EnterCos[j] = std::cos(-theta * B);
        EnterSin[j] = std::sin(-theta * B);
        LeaveCos[j] = std::cos(theta * (B + 1));
        LeaveSin[j] = std::sin(theta * (B + 1));
    }
    if (!windowed) {
        W0 = 1.0 / n;
        W[0] = W[1] = 0.0;
        return;
    }
    const double g = 1.0 / (kA0 * n + kWindowSumConstant);
    W0 = kA0 * g;
    W[0] = kA1 * g;
    W[1] = kA2 * g;
}

template <class TEmit>
void TRmsKernel::Process(const float* in, std::int32_t last, std::int32_t outLast, TEmit emit)
{
    outLast = std::min(outLast, last - (2 * B + 1));
    if (outLast < 0)
        return;
    if (Windowed)
        Run<true>(in, outLast, emit);
    else
        Run<false>(in, outLast, emit);
}

template <bool kWindowed, class TEmit>
void TRmsKernel::Run(const float* in, std::int32_t outLast, TEmit& emit)
{
    const std::int32_t ahead = 2 * B + 1;
    // Locals keep the sums in registers across the loop.
    double sum = Sum, re0 = Re[0], im0 = Im[0], re1 = Re[1], im1 = Im[1];
    const double ec0 = EnterCos[0], es0 = EnterSin[0], ec1 = EnterCos[1], es1 = EnterSin[1];
    const double lc0 = LeaveCos[0], ls0 = LeaveSin[0], lc1 = LeaveCos[1], ls1 = LeaveSin[1];
    const double rc0 = RotCos[0], rs0 = RotSin[0], rc1 = RotCos[1], rs1 = RotSin[1];
    const double w0 = W0, w1 = W[0], w2 = W[1];
    auto step = [&](double entering, double leaving) {
        sum += entering - leaving;
        if constexpr (kWindowed) {
            re0 += entering * ec0 - leaving * lc0;
            im0 += entering * es0 - leaving * ls0;
            re1 += entering * ec1 - leaving * lc1;
            im1 += entering * es1 - leaving * ls1;
        }
    };
    auto rotate = [&] {
        if constexpr (kWindowed) {
            const double r0 = re0 * rc0 - im0 * rs0;
            im0 = re0 * rs0 + im0 * rc0;
            re0 = r0;
            const double r1 = re1 * rc1 - im1 * rs1;
            im1 = re1 * rs1 + im1 * rc1;
            re1 = r1;
        }
    };

    // Warm-up after Design: the samples ahead of output 0 enter; the history before them is
    // zero and leaves nothing behind.
    for (std::int32_t i = StartIndex; i < 0; ++i) {
        const double x = in[i + ahead];
        step(x * x, 0.0);
        rotate();
    }
    StartIndex = 0;

    for (std::int32_t i = 0; i <= outLast; ++i) {
        // The sample b ahead of output i enters, the one b + 1 behind it leaves.
        const double entering = in[i + ahead];
        const double leaving = in[i];
        step(entering * entering, leaving * leaving);
        emit(i, kWindowed ? w0 * sum + w1 * re0 + w2 * re1 : w0 * sum);
        rotate();
    }
    Sum = sum;
    Re[0] = re0;
    Im[0] = im0;
    Re[1] = re1;
    Im[1] = im1;
}

void TRmsKernel::MeanSquares(const float* in, std::int32_t last, std::int32_t outLast, double* out)
{
    Process(in, last, outLast, [out](std::int32_t i, double y) { out[i] = y; });
}

// ---- The filter

TRMS::TRMS(bool dbMode, float dbRef, bool hamming, double windowMs)
    : WindowMs(windowMs), DbRef(dbRef), DbMode(dbMode), TermCount(hamming ? 2 : 0)
{
}

void TRMS::GetDescriptor(IWaveDescriptorC** descriptor)
{
    if (descriptor == nullptr)
        return;
    TRef<IWaveDescriptorC> source;
    SISOFilter::GetDescriptor(source.Out());
    // A copy: the source's own description is shared with its image.
    TRef<TWaveDescriptorC> own(CopyDescriptor(source.Get()));
    own->SetOffset(0.0);
    if (DbMode) {
        own->SetUnits("dB");
        own->SetLog2Range(kDbLog2Range);
        own->SetChannelName(DbRef != 0.0f ? "dB cal" : "dB");
        own->SetRange(kDbRange);
    } else {
        own->SetChannelName("RMS");
    }
    *descriptor = own.Detach();
}

void TRMS::Configure(IWaveDescriptorC* descriptor)
{
    double range = 1.0;
    double dtMs = kDefaultSamplePeriodMs;
    if (descriptor != nullptr) {
        descriptor->GetRange(&range);
        descriptor->GetSamplePeriod(&dtMs);
    }
    range = EffectiveRange(range);
    if (!std::isfinite(range))
        range = 1.0;
    DbScale = 16.0 / (range * range);
    LogFactor = 10.0 / std::numbers::ln10;
    WindowMs = LimitRmsWindowMs(WindowMs, dtMs);
    const std::int32_t b = RmsHalfWidth(WindowMs, dtMs);
    Kernel.Design(b, TermCount == 2);
    HistoryCount = b + 1;
    TailCount = b;
}

float TRMS::Level(double y) const
{
    if (!(y > 0.0))
        return DbMode ? kNoLevelDb : 0.0f;
    if (DbMode)
        return static_cast<float>(LogFactor * std::log(y * DbScale) + DbRef);
    return static_cast<float>(std::sqrt(y));
}

void TRMS::Process(const float* buffer, std::int32_t last, float* destination, std::int32_t outLast)
{
    Kernel.Process(buffer, last, outLast,
                   [this, destination](std::int32_t i, double y) { destination[i] = Level(y); });
}

} // namespace vk27
