#include "wave/CurList.h"

#include <algorithm>

namespace vk27 {
namespace {

// Clear keeps room for this many positions; a larger list gives its memory back.
constexpr std::size_t kRetainedCapacity = 1024;

} // namespace

TCurList::TCurList(std::int32_t rowCount) : Rows(std::clamp(rowCount, 1, 2)) {}

std::int32_t TCurList::Get(std::int32_t index, std::int32_t row)
{
    if (index < 1 || index > Count())
        return 0;
    const auto i = static_cast<std::size_t>(index - 1);
    return row == 2 && Rows == 2 ? Values[i] : Positions[i];
}

std::int32_t TCurList::Find(std::int32_t position)
{
    const auto below = std::lower_bound(Positions.begin(), Positions.end(), position);
    return static_cast<std::int32_t>(below - Positions.begin());
}

void TCurList::Add(std::int32_t position, std::int32_t value)
{
    // Geometric growth: std::vector doubles, so a long epoch list is not copied per entry.
    const auto at = std::upper_bound(Positions.begin(), Positions.end(), position);
    const auto offset = at - Positions.begin();
    Positions.insert(at, position);
    if (Rows == 2)
        Values.insert(Values.begin() + offset, value);
}

void TCurList::Clear()
{
    Positions.clear();
    Values.clear();
    if (Positions.capacity() > kRetainedCapacity) {
        Positions.shrink_to_fit();
        Values.shrink_to_fit();
        Positions.reserve(kRetainedCapacity);
        if (Rows == 2)
            Values.reserve(kRetainedCapacity);
    }
}

} // namespace vk27
