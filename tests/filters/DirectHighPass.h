// The reference for the high-pass tests: the convolution the running-sum filter stands for.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vk27::test {

/// y[n] = x[n] - sum_k h[k] x[n + k] over k = -b..b, x = 0 outside the signal, with the
/// window's kernel h straight from its definition.
inline std::vector<double> DirectHighPass(const std::vector<float>& x, std::int32_t b)
{
    const double n = 2.0 * b + 1.0;
    const double g[3] = {0.989, 0.69, 0.09};
    std::vector<double> h(2 * b + 1);
    for (std::int32_t k = -b; k <= b; ++k) {
        double sum = 1.0;
        for (int j = 0; j < 3; ++j)
            sum += 2.0 * g[j] * std::cos(2.0 * std::numbers::pi * (j + 1) * k / n);
        h[k + b] = sum / n;
    }
    const auto size = static_cast<std::int64_t>(x.size());
    std::vector<double> y(x.size());
    for (std::int64_t i = 0; i < size; ++i) {
        double low = 0.0;
        const std::int64_t from = std::max<std::int64_t>(-b, -i),
                           to = std::min<std::int64_t>(b, size - 1 - i);
        for (std::int64_t k = from; k <= to; ++k)
            low += h[k + b] * x[i + k];
        y[i] = x[i] - low;
    }
    return y;
}

} // namespace vk27::test
