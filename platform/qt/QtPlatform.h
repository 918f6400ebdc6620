// The program's platform entry: makes the Qt application (unless one exists), the window
// adapter, the prompter and the process launcher, and installs them for the window framework.
// This header includes no Qt, so that the shell's main() stays Qt-free.
#pragma once

#include <memory>

namespace vk27 {

class IWindowAdapter;
class IPrompter;
class IProcessLauncher;

class TQtPlatform {
public:
    /// argc and argv must outlive the object (Qt keeps them).
    TQtPlatform(int& argc, char** argv);
    /// Uses the application that already exists (tests).
    TQtPlatform();
    /// Uninstalls the platform; windows still open are destroyed first.
    ~TQtPlatform();
    TQtPlatform(const TQtPlatform&) = delete;
    TQtPlatform& operator=(const TQtPlatform&) = delete;

    IWindowAdapter& Adapter();
    IPrompter& Prompter();
    IProcessLauncher& Launcher();

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

} // namespace vk27
