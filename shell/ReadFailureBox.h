// Files whose data fails while they are read, after they opened (a FLAC cut short, a share that
// went away): the samples past the failure read as zeros, and the user is told once per channel.
#pragma once

#include "ui/framework/GenClss.h"
#include "wavefile/GetWave.h"

#include <string>
#include <vector>

namespace vk27 {

/// The program's read-failure sink while it lives. A failure arrives inside a plot's step; the
/// box ("Open") comes from window's message loop, one for all failures told meanwhile.
class TReadFailureBox final : public EReadFailure {
public:
    explicit TReadFailureBox(TGenWnd& window);
    ~TReadFailureBox();
    TReadFailureBox(const TReadFailureBox&) = delete;
    TReadFailureBox& operator=(const TReadFailureBox&) = delete;

    void ReadFailed(const std::string& fileName, std::int32_t channel, std::int32_t readSamples) override;

private:
    TGenWnd& Window;
    std::vector<std::string> Pending;
    TInvokeTimer Show;
};

} // namespace vk27
