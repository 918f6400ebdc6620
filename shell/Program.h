// The program's flow from main(): start mode and registration, the main window, the loop.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace vk27 {

/// main(): PrepareStart, then (given a display) the platform, StartMainWindow and
/// RunMessageLoop. Without a display it says how to run on a virtual one and answers 1.
std::int32_t RunProgram(int& argc, char** argv, std::ostream& err);

} // namespace vk27
