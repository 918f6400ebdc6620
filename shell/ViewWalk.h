// The walk through view presets that name other views ("view=" n, "view_name=" name): which
// views are being walked, so that views naming each other end, and how many sections one walk
// has visited, so that views naming many others by name end too. The plot window's tests and
// applies of views and vk27-cli measure's reading of a view walk alike.
#pragma once

#include "text/StrDef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk27 {

/// Sections one top-level walk visits at most, as many as a list holds.
inline constexpr std::int32_t kMaxViewVisits = TStrInList::kMaxEntries;

struct TViewVisits {
    /// The views being walked now, innermost last.
    std::vector<std::int32_t> InProgress;
    /// Sections visited in this walk so far.
    std::int32_t Visits = 0;

    /// Enters view index of views: false, and nothing entered, when it is being walked already,
    /// the walk has visited kMaxViewVisits sections or views has no such entry; otherwise reader
    /// is over the view's lines and the view is in progress until Leave.
    bool Enter(IStrInList& views, std::int32_t index, TRef<IStrIn>& reader);
    void Leave() { InProgress.pop_back(); }
};

/// The views a line of a view names: "view=" n names view n, "view_name=" name every view of
/// that name, in list order. False (named left empty) for any other line.
bool NamedViews(const char* line, IStrInList& views, std::vector<std::int32_t>& named);

} // namespace vk27
