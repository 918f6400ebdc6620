// Programs started with QProcess and an argument list: never through a shell.
#pragma once

#include "platform/Process.h"

namespace vk27 {

class TQtProcessLauncher final : public IProcessLauncher {
public:
    std::unique_ptr<IProcess> Start(const std::string& program,
                                    const std::vector<std::string>& arguments) override;
};

} // namespace vk27
