// Runs playback without windows (vk27-cli play): waits on the device's descriptors, hands the
// player its buffers back and runs its update-list step, until playback ends.
#pragma once

#include "acquisition/PlayImg.h"

#include <string>
#include <vector>

namespace vk27 {

class TPlayLoop final : public IPlayHost {
public:
    void AddUpdate(EUpdateEvent* event) override { Updates.push_back(event); }
    void RemoveUpdate(EUpdateEvent* event) override { std::erase(Updates, event); }
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void Watch(const std::vector<pollfd>& descriptors) override { Descriptors = descriptors; }
    void Unwatch() override { Descriptors.clear(); }

    /// Returns when player has finished.
    void Run(TPlayImg& player);

    /// The messages shown, as "caption: text".
    const std::vector<std::string>& Shown() const { return Messages; }

private:
    std::vector<EUpdateEvent*> Updates;
    std::vector<pollfd> Descriptors;
    std::vector<std::string> Messages;
};

} // namespace vk27
