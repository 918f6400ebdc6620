// The channel selector of dialogs: "Ch", the channel number and a vertical up-down whose up
// arrow goes to lower channel numbers.
#pragma once

#include "ui/framework/GenClss.h"
#include "wave/Notify.h"

#include <cstdint>
#include <string>

namespace vk27 {

/// A channel selector 56 x 22. Shown only for two channels or more. A change by the up-down
/// calls Notify(0) on the sink given at creation, or without one sends WM_COMMAND with the
/// selector's id to its parent.
class TChSelectSup : public TGenSup {
public:
    static constexpr std::int32_t kWidth = 56;
    static constexpr std::int32_t kHeight = 22;
    static constexpr std::int32_t kSpinWidth = 16;

    /// notify: not owned; it outlives the selector's window.
    explicit TChSelectSup(ENotify* notify = nullptr) : Notify(notify) {}

    /// The selector's window at (x, y) of parent, visible, with that id; false when it could not
    /// be made.
    bool CreateSelector(std::int32_t x, std::int32_t y, std::int32_t id, TWndHandle parent);
    /// Channels 1..n; below 1 nothing changes. Hidden below 2.
    void SetChannelCount(std::int32_t n);
    std::int32_t ChannelCount();
    /// Selects channel n (limited to the channels) without notifying.
    void SetCurrent(std::int32_t n);
    std::int32_t GetCurrent();
    void EnableSelector(bool on);
    TWndHandle GetSpin() const { return Spin; }
    TWndHandle GetEdit() const { return Edit; }

    void WindowCreated() override;
    void VerticalScroll(std::int32_t code, std::int32_t position, TWndHandle bar) override;
    void TypeName(std::string& text) override { text = "TChSelectSup"; }

protected:
    ~TChSelectSup() = default;

private:
    ENotify* Notify;
    std::int32_t Id = 0;
    std::int32_t Current = 1;
    std::int32_t Count = 1;
    TWndHandle Label;
    TWndHandle Edit;
    TWndHandle Spin;
};

} // namespace vk27
