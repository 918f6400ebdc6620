/*
 * Works out the name that a file added to one wave would have for another wave. Names are cut at
 * the last slash and the last point; the result joins a folder, the new wave's base name and the
 * added file's extension. The folder is the added file's own when both waves share a folder, else
 * a sibling of it, which must exist.
 */
#include "wave/AddedFileMap.h"

#include <filesystem>
#include <system_error>

namespace vk27 {
namespace {

struct TNameParts {
    std::string Folder; // with its trailing separator, empty for a bare name
    std::string Base;
    std::string Extension; // with its point, empty when there is none
};

// The name /a/b.c.wav gives /a/, b.c and .wav; the three joined are the name again.
TNameParts Split(const std::string& name)
{
    TNameParts parts;
    const std::size_t slash = name.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    parts.Folder = name.substr(0, nameStart);
    const std::string file = name.substr(nameStart);
    const std::size_t dot = file.find_last_of('.');
    // A leading point names a hidden file, not an extension.
    if (dot == std::string::npos || dot == 0) {
        parts.Base = file;
        return parts;
    }
    parts.Base = file.substr(0, dot);
    parts.Extension = file.substr(dot);
    return parts;
}

/// The last component of a folder with its trailing separator, and the folder above it.
void SplitFolder(const std::string& folder, std::string& parent, std::string& last)
{
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos) {
        parent.clear();
        last = trimmed;
        return;
    }
    parent = trimmed.substr(0, slash + 1);
    last = trimmed.substr(slash + 1);
}

bool FolderExistsOnDisk(const std::string& folder)
{
    // With an error code a failing query answers false instead of throwing.
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}

} // namespace

std::optional<std::string> MapAddedFile(const std::string& addedName, const std::string& oldMain,
                                        const std::string& newMain, const TFolderExists& exists)
{
    const TNameParts added = Split(addedName);
    const TNameParts oldParts = Split(oldMain);
    const TNameParts newParts = Split(newMain);
    if (newParts.Base.empty())
        return std::nullopt;
    // Old /d/a.wav, new /d/b.wav and added /e/a.txt give /e/b.txt; the disk is not asked.
    if (newParts.Folder == oldParts.Folder)
        return added.Folder + newParts.Base + added.Extension;

    std::string addedParent, addedLast, oldParent, oldLast, newParent, newLast;
    SplitFolder(added.Folder, addedParent, addedLast);
    SplitFolder(oldParts.Folder, oldParent, oldLast);
    SplitFolder(newParts.Folder, newParent, newLast);
    // A bare name or the root folder has no last component and cannot be mapped here.
    if (addedLast.empty() || newLast.empty() || addedLast != oldLast)
        return std::nullopt;
    // Added /x/s1/a.txt, old /w/s1/a.wav and new /w/s2/b.wav give the sibling /x/s2 and the result
    // /x/s2/b.txt.
    const std::string sibling = addedParent + newLast;
    if (!(exists ? exists(sibling) : FolderExistsOnDisk(sibling)))
        return std::nullopt;
    return sibling + "/" + newParts.Base + added.Extension;
}

} // namespace vk27
