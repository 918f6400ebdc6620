// Where a file added to one wave is found for the next wave.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vk27 {

/// Whether a folder exists; the default asks the file system.
using TFolderExists = std::function<bool(const std::string& folder)>;

/// Maps addedName, added to oldMain, to newMain. Same folder for both main waves: the added
/// file keeps its folder and extension and takes newMain's base name. Otherwise the added file's
/// folder must have oldMain's folder name and a sibling folder named like newMain's folder must
/// exist: that sibling + newMain's base name + the added extension. Names compare exactly
/// (Linux names are case-sensitive). Nothing when the mapping fails.
std::optional<std::string> MapAddedFile(const std::string& addedName, const std::string& oldMain,
                                        const std::string& newMain, const TFolderExists& exists = {});

} // namespace vk27
