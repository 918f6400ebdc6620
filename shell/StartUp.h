// Program entry steps that need no window: settling the start mode and the registration.
#pragma once

#include "shell/StartMode.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vk27 {

/// Where the registration goes and which program it starts.
struct TRegistrationPlace {
    std::string Folder;      ///< folder of the activation file; empty when none is known
    std::string ProgramPath; ///< absolute path of the program the bus is to start
};

/// The place for this process: ActivationFolder() and RunningProgramPath().
[[nodiscard]] TRegistrationPlace CurrentRegistrationPlace();

/// Writes the registration (removes it for Unregister), as on every start. Answers whether the
/// program goes on; when it does not, exitCode is set: 0 after a successful register or
/// unregister, 1 when that write or removal failed. On a start that goes on a failed write stays
/// silent: the window works without automation.
[[nodiscard]] bool InitAutomation(TStartMode mode, const TRegistrationPlace& place, int& exitCode);

/// Whether a display is there for the window: DISPLAY or WAYLAND_DISPLAY is set, or
/// QT_QPA_PLATFORM names a platform that needs none. The arguments are the variables' values,
/// nullptr when unset.
[[nodiscard]] bool HasDisplay(const char* display, const char* waylandDisplay, const char* qpaPlatform);

/// The steps that need no window: the start mode from args (argv without the program name) and
/// the registration. Answers whether the window is to be made; when not, exitCode is set.
[[nodiscard]] bool PrepareStart(std::span<const std::string_view> args, std::int32_t& exitCode);

} // namespace vk27
