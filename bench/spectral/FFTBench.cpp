/*
 * Times single-precision real and complex transforms of 256 to 4096 points through three routes:
 * free functions over a caller's twiddle table, a TFFTPlan, and FFTW when VK27_HAVE_FFTW is
 * defined. Tables, plans and input are made before the timed loop, so only the copy and the
 * transform are measured. Throughput is counted in points, which lets rows of equal size be
 * compared directly.
 */
#include "spectral/FFT.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#ifdef VK27_HAVE_FFTW
#include <fftw3.h>
#endif

namespace vk27 {
namespace {

// A sine whose phase grows with the square of the index, plus a steady cosine. Nothing is random,
// so every route gets the same input for the same count.
std::vector<float> Signal(std::size_t count)
{
    std::vector<float> x(count);
    for (std::size_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(std::sin(0.01 * i * i) + 0.3 * std::cos(1.7 * i));
    return x;
}

// 64-byte aligned like FFTW's own buffers: the copy's speed depends on the alignment of both ends,
// and a vector's 16-byte alignment made it cost more than the transform.
struct TAlignedFloats {
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding: 258
    // floats are 1032 bytes and become 1088. The memory starts uninitialised.
    explicit TAlignedFloats(std::size_t count)
        : Data(static_cast<float*>(std::aligned_alloc(64, (count * sizeof(float) + 63) / 64 * 64))),
          Count(count)
    {
    }
    ~TAlignedFloats() { std::free(Data); }
    // A copy would free the same block twice.
    TAlignedFloats(const TAlignedFloats&) = delete;
    TAlignedFloats& operator=(const TAlignedFloats&) = delete;
    std::span<float> Span() { return {Data, Count}; }
    float* Data;
    std::size_t Count;
};

std::unique_ptr<TAlignedFloats> AlignedSignal(std::size_t count)
{
    auto out = std::make_unique<TAlignedFloats>(count);
    const std::vector<float> x = Signal(count);
    std::copy(x.begin(), x.end(), out->Data);
    return out;
}

// The smallest a with 2^a >= n: 4096 gives 12, 1000 gives 10, and 1 or less gives 0.
int Log2(std::int64_t n)
{
    int a = 0;
    while ((std::int64_t{1} << a) < n)
        ++a;
    return a;
}

// Each iteration copies the input in and transforms it in place, as the spectrogram does with its
// frame buffer; the FFTW rows do the same so that both pay for the copy.
void BM_RealFFT(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const int a = Log2(n);
    std::vector<TComplexF> table(kMaxTwiddleCount);
    // After SkipWithError the timed loop makes no pass, so a table that failed is not used.
    if (!MakeTwiddles(table, kMaxTwiddleExp))
        state.SkipWithError("twiddles");
    const auto input = AlignedSignal(n);
    // A real transform of n points has n / 2 + 1 distinct complex bins, which take n + 2 floats:
    // 258 for n = 256.
    TAlignedFloats data(n + 2);
    for (auto _ : state) {
        // The transform overwrites its input, so without this copy each pass would work on the
        // previous pass's output.
        std::memcpy(data.Data, input->Data, n * sizeof(float));
        benchmark::DoNotOptimize(RealFFT(data.Span(), table, a, kMaxTwiddleExp));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ComplexFFT(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const int a = Log2(n);
    std::vector<TComplexF> table(kMaxTwiddleCount);
    if (!MakeTwiddles(table, kMaxTwiddleExp))
        state.SkipWithError("twiddles");
    const auto input = AlignedSignal(2 * n);
    // A complex point is two floats, so buffers and copies use 2 * n while the item count stays at
    // n.
    TAlignedFloats data(2 * n);
    for (auto _ : state) {
        std::memcpy(data.Data, input->Data, 2 * n * sizeof(float));
        benchmark::DoNotOptimize(ComplexFFT(data.Span(), table, a, kMaxTwiddleExp));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PlanRealFFT(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const int a = Log2(n);
    // One plan made for the largest exponent serves each size; the call passes the actual
    // exponent.
    const TFFTPlan plan(kMaxTwiddleExp);
    const auto input = AlignedSignal(n);
    TAlignedFloats data(n + 2);
    for (auto _ : state) {
        std::memcpy(data.Data, input->Data, n * sizeof(float));
        benchmark::DoNotOptimize(plan.RealFFT(data.Span(), a));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PlanComplexFFT(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    const int a = Log2(n);
    const TFFTPlan plan(kMaxTwiddleExp);
    const auto input = AlignedSignal(2 * n);
    TAlignedFloats data(2 * n);
    for (auto _ : state) {
        std::memcpy(data.Data, input->Data, 2 * n * sizeof(float));
        benchmark::DoNotOptimize(plan.ComplexFFT(data.Span(), a));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Sizes must be powers of two: Log2 rounds up, so 1000 would select 1024 points over buffers sized
// for 1000.
BENCHMARK(BM_PlanRealFFT)->Arg(256)->Arg(512)->Arg(1024)->Arg(4096);
BENCHMARK(BM_PlanComplexFFT)->Arg(256)->Arg(512)->Arg(1024)->Arg(4096);
BENCHMARK(BM_RealFFT)->Arg(256)->Arg(512)->Arg(1024)->Arg(4096);
BENCHMARK(BM_ComplexFFT)->Arg(256)->Arg(512)->Arg(1024)->Arg(4096);

#ifdef VK27_HAVE_FFTW
// Single precision, one thread, FFTW_MEASURE, in place.
void BM_FftwReal(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    float* data = fftwf_alloc_real(n + 2);
    // Planning with FFTW_MEASURE overwrites the array, so the input has to be copied in
    // afterwards. The plan is bound to this array, which is why each pass refills data itself.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, data, reinterpret_cast<fftwf_complex*>(data), FFTW_MEASURE);
    const auto input = AlignedSignal(n);
    for (auto _ : state) {
        std::memcpy(data, input->Data, n * sizeof(float));
        fftwf_execute(plan);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    // The plan refers to data, so it goes first; memory from fftwf_alloc_real must be released
    // with fftwf_free.
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}

void BM_FftwComplex(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    fftwf_complex* data = fftwf_alloc_complex(n);
    // Passing the same pointer as input and output makes the transform in place.
    fftwf_plan plan = fftwf_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
    const auto input = AlignedSignal(2 * n);
    for (auto _ : state) {
        std::memcpy(data, input->Data, 2 * n * sizeof(float));
        fftwf_execute(plan);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftwf_destroy_plan(plan);
    fftwf_free(data);
}

BENCHMARK(BM_FftwReal)->Arg(256)->Arg(512)->Arg(1024)->Arg(4096);
BENCHMARK(BM_FftwComplex)->Arg(256)->Arg(512)->Arg(1024)->Arg(4096);
#endif

} // namespace
} // namespace vk27
