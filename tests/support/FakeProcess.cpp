/*
 * Each process shares one bool with its launcher, so a test can end it through LastEnded after the
 * caller has taken ownership; a failed start is still recorded in Started.
 */
#include "tests/support/FakeProcess.h"

namespace vk27 {

TFakeProcessLauncher::TFakeProcess::TFakeProcess(std::shared_ptr<bool> ended) : Ended(std::move(ended)) {}

bool TFakeProcessLauncher::TFakeProcess::HasEnded()
{
    return *Ended;
}

std::unique_ptr<IProcess> TFakeProcessLauncher::Start(const std::string& program,
                                                      const std::vector<std::string>& arguments)
{
    Started.push_back({program, arguments});
    if (!CanStart)
        return nullptr;
    LastEnded = std::make_shared<bool>(EndAtOnce);
    return std::make_unique<TFakeProcess>(LastEnded);
}

} // namespace vk27
