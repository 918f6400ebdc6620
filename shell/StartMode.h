// The start mode of the program, read from the command-line switches.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

enum class TStartMode {
    StandAlone, ///< no switch: the window is shown, files on the command line are opened
    Automation, ///< AUTOMATION or EMBEDDING: started by the bus for a client; the window stays hidden
    Register,   ///< REGSERVER: write the registration and end
    Unregister, ///< UNREGSERVER: remove the registration and end
};

/// True when arg is one of the four switch words after '/' or '-', compared ignoring case and in
/// full: "-automation" is a switch, "-AUTOMATIONS" and "/regserver.wav" are file names.
[[nodiscard]] bool IsStartSwitch(std::string_view arg);

/// The mode chosen by the switches among args (argv without the program name); stand-alone
/// when there is none. When several are given the last one wins.
[[nodiscard]] TStartMode ParseStartMode(std::span<const std::string_view> args);

/// The arguments that name files, in order: every argument that is not a start switch. On
/// this platform a name starting with '/' is an absolute path, not a switch.
[[nodiscard]] std::vector<std::string> CommandLineFiles(std::span<const std::string_view> args);

} // namespace vk27
