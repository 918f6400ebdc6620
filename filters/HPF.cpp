/*
 * Sizes the base class's buffering to the kernel, b + 1 samples of history and b of look-ahead,
 * then delegates the arithmetic.
 */
#include "filters/HPF.h"

namespace vk27 {

void THPF::Design(double dtMs)
{
    Kernel.Design(THPFKernel::HalfWidthFor(WindowMs, dtMs));
    HistoryCount = Kernel.HalfWidth() + 1;
    TailCount = Kernel.HalfWidth();
}

void THPF::Process(const float* buffer, std::int32_t last, float* destination, std::int32_t outLast)
{
    Kernel.Process(buffer, last, destination, outLast);
}

} // namespace vk27
