/*
 * Takes the program from its arguments to the exit code of the message loop, giving up early when
 * registration was all that was asked, no display is found or no window could be made.
 */
#include "shell/Program.h"

#include "platform/qt/QtPlatform.h"
#include "shell/MWndVK27.h"
#include "shell/StartUp.h"

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace vk27 {

std::int32_t RunProgram(int& argc, char** argv, std::ostream& err)
{
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::int32_t exitCode = 0;
    // Comes before the display check, so registering and unregistering work without a display.
    if (!PrepareStart(args, exitCode))
        return exitCode;
    // Qt aborts the process when it finds no display; say what to do instead.
    if (!HasDisplay(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"))) {
        err << "vk27: no display found. To run VK27 on a virtual display:\n  xvfb-run -a vk27 [files...]\n";
        return 1;
    }
    const TStartMode mode = ParseStartMode(args);
    const std::vector<std::string> files = CommandLineFiles(args);

    TQtPlatform platform(argc, argv);
    // Declared after platform, so the window reference is released before the platform is
    // destroyed.
    TRef<TMWndVK27> window = StartMainWindow(false, files);
    if (!window)
        return 1;
    return RunMessageLoop(*window, mode);
}

} // namespace vk27
