#include "shell/ViewWalk.h"

#include <algorithm>

namespace vk27 {

bool TViewVisits::Enter(IStrInList& views, std::int32_t index, TRef<IStrIn>& reader)
{
    if (std::find(InProgress.begin(), InProgress.end(), index) != InProgress.end())
        return false;
    if (++Visits > kMaxViewVisits)
        return false;
    if (!views.GetItem(index, reader.Out()))
        return false;
    InProgress.push_back(index);
    return true;
}

} // namespace vk27
