// Fuzz target over the pitch-file reader: any bytes give runs in order, one per sample at most,
// from sample 0 and inside the trace, with values that are numbers of at least 0; the runs
// written again as a pitch file read back to the same samples.
#include "text/StrDef.h"
#include "timedomain/F0File.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace vk27;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<TF0Run> Read(std::string_view bytes, double dtMs, std::int32_t count)
{
    TRef<TStrBlock> block(New<TStrBlock>(bytes));
    TRef<TStrIn> reader(New<TStrIn>(block.Get()));
    return ReadF0Runs(*reader, dtMs, count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The finder's grid at 44.1 kHz (4 input samples), which 3 decimals never hit exactly.
    const double dtMs = 4000.0 / 44100.0;
    const std::int32_t count = 50000;
    const std::vector<TF0Run> runs = Read(bytes, dtMs, count);
    Check(!runs.empty() && runs.front().Start == 0);
    std::string text;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Check(runs[i].Start >= 0 && runs[i].Start < count);
        Check(i == 0 || runs[i].Start > runs[i - 1].Start);
        Check(!std::isnan(runs[i].Hz) && runs[i].Hz >= 0.0f);
        text += F0Line(runs[i], dtMs) + "\r\n";
    }
    const std::vector<TF0Run> again = Read(text, dtMs, count);
    Check(again.size() == runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i)
        Check(again[i].Start == runs[i].Start);
    return 0;
}
