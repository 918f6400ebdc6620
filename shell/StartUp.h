// Program entry steps that need no window: settling the start mode and the registration.
#pragma once

#include "shell/StartMode.h"

#include <string>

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

} // namespace vk27
