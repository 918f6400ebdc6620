// Registration of the automation server: a D-Bus activation file, so that a client asking the
// session bus for VK27.Application starts this program with the automation switch.
#pragma once

#include <optional>
#include <string>

namespace vk27 {

inline constexpr const char* kActivationFileName = "VK27.Application.service";

/// The folder that holds the activation file: $XDG_DATA_HOME/dbus-1/services, where an unset,
/// empty or relative XDG_DATA_HOME means $HOME/.local/share. Empty when neither gives an
/// absolute folder. The arguments are the variables' values, nullptr when unset.
[[nodiscard]] std::string ActivationFolder(const char* xdgDataHome, const char* home);

/// The same from this process's environment.
[[nodiscard]] std::string ActivationFolder();

/// The absolute path of the running program (from /proc/self/exe); empty when unknown.
[[nodiscard]] std::string RunningProgramPath();

/// The text of the activation file for the program at programPath. Nothing when the path is not
/// absolute or holds a control character (it would end the Exec line or add lines of its own).
/// A path with characters the bus's command-line parser treats specially is single-quoted.
[[nodiscard]] std::optional<std::string> ActivationFileText(const std::string& programPath);

/// Writes the activation file into folder (made when missing): a temporary file in the same
/// folder renamed over the old one, so a reader never sees half a file. False when anything fails;
/// the old file then stays as it was.
[[nodiscard]] bool WriteActivationFile(const std::string& folder, const std::string& programPath);

/// Removes the activation file from folder. True when it is gone afterwards (also when there was
/// none); false when it could not be removed.
[[nodiscard]] bool RemoveActivationFile(const std::string& folder);

} // namespace vk27
