/*
 * Turns a line of a view into the numbers of the views it names, and guards the walk that enters
 * them; each successful Enter needs one Leave.
 */
#include "shell/ViewWalk.h"

#include <algorithm>
#include <string>

namespace vk27 {

bool TViewVisits::Enter(IStrInList& views, std::int32_t index, TRef<IStrIn>& reader)
{
    if (std::find(InProgress.begin(), InProgress.end(), index) != InProgress.end())
        return false;
    // A visit is used up even if GetItem then fails, but not by the repeat refused above.
    if (++Visits > kMaxViewVisits)
        return false;
    if (!views.GetItem(index, reader.Out()))
        return false;
    InProgress.push_back(index);
    return true;
}

bool NamedViews(const char* line, IStrInList& views, std::vector<std::int32_t>& named)
{
    named.clear();
    std::int32_t n = 0;
    const char* rest = nullptr;
    if (MatchInt(line, "view=", n)) {
        named.push_back(n);
        return true;
    }
    if (!MatchKey(line, "view_name=", rest))
        return false;
    const std::string name = rest;
    for (std::int32_t k = 1; k <= views.Count(); ++k)
        if (name == views.GetName(k))
            named.push_back(k);
    return true;
}

} // namespace vk27
