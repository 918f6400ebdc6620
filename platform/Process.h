// Starting programs: always a program and an argument list, never a shell command line.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace vk27 {

class IProcess {
public:
    virtual ~IProcess() = default;
    virtual bool HasEnded() = 0;
};

class IProcessLauncher {
public:
    virtual ~IProcessLauncher() = default;
    /// Starts program (looked up on PATH when it has no '/') with the arguments, each passed
    /// whole; null when it could not be started.
    virtual std::unique_ptr<IProcess> Start(const std::string& program,
                                            const std::vector<std::string>& arguments) = 0;
};

} // namespace vk27
