/*
 * Splits, joins and looks up path names as plain byte strings. The splitting functions rest on two
 * positions, the start of the file part and the extension's dot, so they agree on where a name
 * divides. The file system is consulted only for the current directory, on which full paths build,
 * and for the search for an existing name; both give an empty string when they find nothing.
 */
#include "text/PathName.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vk27 {

namespace {

// Index just past the last separator, 0 without one; it equals the size when name ends in a
// separator, which leaves an empty file part.
std::size_t FilePartStart(std::string_view name)
{
    for (std::size_t i = name.size(); i > 0; --i)
        if (IsPathSeparator(name[i - 1]))
            return i;
    return 0;
}

// Position of the extension's dot inside name, or npos.
std::size_t ExtensionStart(std::string_view name)
{
    const std::size_t start = FilePartStart(name);
    const std::size_t dot = name.rfind('.');
    // A dot before start belongs to a directory, as in "a.b/c", and one at start opens a name like
    // ".profile". Of several dots the last counts: "x.tar.gz" has the extension ".gz".
    if (dot == std::string_view::npos || dot <= start)
        return std::string_view::npos;
    return dot;
}

// Bytes outside A to Z pass unchanged, so accented letters in UTF-8 must match exactly.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string DirectoryOf(std::string_view name)
{
    return std::string(name.substr(0, FilePartStart(name)));
}

std::string FileNameOf(std::string_view name)
{
    return std::string(name.substr(FilePartStart(name)));
}

std::string StemOf(std::string_view name)
{
    const std::size_t start = FilePartStart(name);
    const std::size_t dot = ExtensionStart(name);
    return std::string(
        name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
}

std::string ExtensionOf(std::string_view name)
{
    const std::size_t dot = ExtensionStart(name);
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string WithExtension(std::string_view name, std::string_view ext)
{
    // Without an extension the position is npos, so substr keeps the whole name and ext is simply
    // added.
    std::string result(name.substr(0, ExtensionStart(name)));
    result += ext;
    return result;
}

std::string LastComponentOf(std::string_view directory)
{
    // Without this, "/x/data/" would give an empty file part instead of "data".
    while (!directory.empty() && IsPathSeparator(directory.back()))
        directory.remove_suffix(1);
    return FileNameOf(directory);
}

std::string ToPlatformSeparators(std::string_view name)
{
    std::string result(name);
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string CurrentDirectory()
{
    std::error_code error;
    std::string dir = std::filesystem::current_path(error).string();
    if (error)
        return {};
    // The size test keeps the root directory as "/", since an empty result means failure.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

std::string FullPathOf(std::string_view name)
{
    if (name.empty() || IsPathSeparator(name.front()))
        return std::string(name);
    std::string dir = CurrentDirectory();
    if (dir.empty())
        return std::string(name);
    // Only the root still ends in a slash here.
    if (dir.back() != '/')
        dir += '/';
    // Leading "./" parts are dropped, so "./a.txt" under "/home" becomes "/home/a.txt"; a leading
    // "../" is kept as written.
    std::string_view rest = name;
    while (rest.size() >= 2 && rest[0] == '.' && IsPathSeparator(rest[1]))
        rest.remove_prefix(2);
    return dir + std::string(rest);
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

std::string FindExistingName(const std::string& name)
{
    if (name.empty())
        return {};
    std::error_code error;
    // An exact match wins before any directory is read.
    if (std::filesystem::exists(name, error))
        return name;
    const std::string dir = DirectoryOf(name);
    const std::string file = FileNameOf(name);
    // A bare name has an empty directory part, so "." is searched, but the result is still built
    // from dir and stays bare.
    std::filesystem::directory_iterator it(dir.empty() ? std::string(".") : dir, error);
    if (error)
        return {};
    // The first match in byte order, so that the answer does not depend on the directory's order.
    std::string best;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const std::string found = it->path().filename().string();
        if (EqualNoCase(found, file) && (best.empty() || found < best))
            best = found;
    }
    return best.empty() ? std::string() : dir + best;
}

} // namespace vk27
