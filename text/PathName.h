// The system's path-name helpers. Stored names (lists, presets, headers written elsewhere) may
// use `\` as well as `/` between components; both count as separators here.
#pragma once

#include <string>
#include <string_view>

namespace vk27 {

[[nodiscard]] constexpr bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

/// The directory part with its trailing separator; empty when name has no directory.
[[nodiscard]] std::string DirectoryOf(std::string_view name);
/// The part after the last separator.
[[nodiscard]] std::string FileNameOf(std::string_view name);
/// The file name without its extension.
[[nodiscard]] std::string StemOf(std::string_view name);
/// The file name's extension with its dot; empty when it has none (a leading dot, as in
/// ".profile", is part of the name).
[[nodiscard]] std::string ExtensionOf(std::string_view name);
/// name with its extension replaced by ext (given with its dot, or empty to drop it).
[[nodiscard]] std::string WithExtension(std::string_view name, std::string_view ext);
/// The last component of a directory (with or without trailing separator): "data" for
/// "/x/data/"; empty for "/" or "".
[[nodiscard]] std::string LastComponentOf(std::string_view directory);
/// A stored name in this platform's form: every `\` becomes `/`.
[[nodiscard]] std::string ToPlatformSeparators(std::string_view name);
/// name as a full path: a relative name is put under the current directory. Empty stays
/// empty; a name when the current directory cannot be found stays as it is.
[[nodiscard]] std::string FullPathOf(std::string_view name);
/// The current directory without a trailing separator; empty when it cannot be found.
[[nodiscard]] std::string CurrentDirectory();
/// Byte comparison ignoring the case of ASCII letters.
[[nodiscard]] bool EqualNoCase(std::string_view a, std::string_view b);
/// An existing file for name: name itself when it exists, else a file in the same directory
/// whose name differs only in letter case (files made on case-blind systems), else empty.
[[nodiscard]] std::string FindExistingName(const std::string& name);

} // namespace vk27
