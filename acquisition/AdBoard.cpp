/*
 * Boards sit in a plain list searched from the front, so each lookup yields the earliest match in
 * registration order. A replaced entry keeps its place, and with it its rank in FirstOf.
 */
#include "acquisition/AdBoard.h"

#include <algorithm>

namespace vk27 {

void TAdBoardRegistry::Register(TAdBoardEntry entry)
{
    auto same =
        std::find_if(Boards.begin(), Boards.end(), [&](const auto& b) { return b.Name == entry.Name; });
    if (same != Boards.end())
        *same = std::move(entry);
    else
        Boards.push_back(std::move(entry));
}

const TAdBoardEntry* TAdBoardRegistry::Find(const std::string& name) const
{
    auto it = std::find_if(Boards.begin(), Boards.end(), [&](const auto& b) { return b.Name == name; });
    // The pointer aims into the vector: a later Register may invalidate it.
    return it != Boards.end() ? &*it : nullptr;
}

const TAdBoardEntry* TAdBoardRegistry::FirstOf(TBoardKind kind) const
{
    auto it = std::find_if(Boards.begin(), Boards.end(), [&](const auto& b) { return b.Kind == kind; });
    return it != Boards.end() ? &*it : nullptr;
}

} // namespace vk27
