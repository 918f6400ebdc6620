// A process launcher for tests: records what would be started; the processes end when told.
#pragma once

#include "platform/Process.h"

#include <memory>
#include <string>
#include <vector>

namespace vk27 {

class TFakeProcessLauncher final : public IProcessLauncher {
public:
    struct TStarted {
        std::string Program;
        std::vector<std::string> Arguments;
    };

    class TFakeProcess final : public IProcess {
    public:
        explicit TFakeProcess(std::shared_ptr<bool> ended);
        bool HasEnded() override;

    private:
        std::shared_ptr<bool> Ended;
    };

    /// Start fails while false.
    bool CanStart = true;
    /// Processes started from now on have ended at once while true.
    bool EndAtOnce = true;
    std::vector<TStarted> Started;
    /// Set to true to end the last process started.
    std::shared_ptr<bool> LastEnded;

    std::unique_ptr<IProcess> Start(const std::string& program,
                                    const std::vector<std::string>& arguments) override;
};

} // namespace vk27
