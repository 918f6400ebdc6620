// The Delay dialog of the Play menu: the silences playback leaves before and after the sound.
#pragma once

#include "ui/framework/GenDlg.h"

#include <cstdint>

namespace vk27 {

class TDelayDlg : public TGenDlg {
public:
    static constexpr std::int32_t kPreId = 101;
    static constexpr std::int32_t kPostId = 102;

    TDelayDlg(std::int32_t preMs, std::int32_t postMs) : PreMs(preMs), PostMs(postMs) {}

    bool CreateControls() override;
    bool OkPressed() override;

    std::int32_t GetPreMs() const { return PreMs; }
    std::int32_t GetPostMs() const { return PostMs; }
    TWndHandle GetPreField() const { return PreField; }
    TWndHandle GetPostField() const { return PostField; }

protected:
    ~TDelayDlg() = default;

private:
    std::int32_t PreMs;
    std::int32_t PostMs;
    TWndHandle PreField;
    TWndHandle PostField;
};

/// Runs the dialog; on OK the two values are stored and true is answered.
bool RunDelayDialog(std::int32_t& preMs, std::int32_t& postMs);

} // namespace vk27
