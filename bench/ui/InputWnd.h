// What the user-interface benchmarks measure input latency with: a window that takes WM_NULL
// as a user input posted at the time in its lParam, and keeps how long the inputs waited.
#pragma once

#include "ui/framework/GenClss.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace vk27 {

inline std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class TInputWnd : public TGenWnd {
public:
    void HandleMessage(TMessage& message) override
    {
        if (message.Id == WM_NULL && message.LParam != 0) {
            const double ns = static_cast<double>(NowNs() - message.LParam);
            TotalNs += ns;
            WorstNs = std::max(WorstNs, ns);
            ++Inputs;
            return;
        }
        TGenWnd::HandleMessage(message);
    }
    std::int64_t Inputs = 0;
    double TotalNs = 0.0;
    double WorstNs = 0.0;

protected:
    ~TInputWnd() = default;
};

} // namespace vk27
