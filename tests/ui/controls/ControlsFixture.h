// The fixture of the plot-control tests: the fake adapter (timers fire when a test says so), a
// parent window, and channels over synthetic values.
#pragma once

#include "tests/support/FakeWindowAdapter.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/wave/WaveTestUtil.h"
#include "ui/framework/GenClss.h"
#include "ui/framework/GenCtl.h"
#include "ui/framework/GenDef.h"
#include "wave/WaveDescriptor.h"
#include "wave/WaveObj.h"
#include "wave/WavePipe.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace vk27 {

/// A channel of range 20 V at 15 bits (full scale +-10 V) over values; nothing filled yet.
inline TRef<TWaveObj> MakeWave(const std::vector<float>& values, const char* name = "Mic",
                               double periodMs = 0.1)
{
    TRef<TWaveDescriptorC> d(New<TWaveDescriptorC>());
    d->SetCount(static_cast<std::int32_t>(values.size()));
    d->SetRange(20.0);
    d->SetSamplePeriod(periodMs);
    d->SetChannelName(name);
    d->SetUnits("V");
    TRef<test::TVectorPipe> pipe(New<test::TVectorPipe>(values, d.Get()));
    TRef<TWaveObj> wave(New<TWaveObj>());
    wave->SetSource(pipe.Get(), 0, true);
    return wave;
}

/// A parent window that keeps the commands it receives.
class TParentWnd : public TGenWnd {
public:
    void HandleMessage(TMessage& message) override
    {
        if (message.Id == WM_COMMAND)
            Commands.push_back({LowWord(message.WParam), TWndHandle::Unpack(message.LParam)});
        TGenWnd::HandleMessage(message);
    }
    struct TCommand {
        std::uint32_t Id;
        TWndHandle From;
    };
    std::vector<TCommand> Commands;

protected:
    ~TParentWnd() = default;
};

class ControlsTest : public testing::Test {
protected:
    ControlsTest()
    {
        InstallPlatform(&Fake, &Prompter, nullptr);
        Parent = New<TParentWnd>();
        Parent->Create("controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 200, {});
    }
    ~ControlsTest() override
    {
        Parent->DestroyPlatformWindow();
        Parent = TRef<TParentWnd>();
        InstallPlatform(nullptr, nullptr, nullptr);
    }

    /// The panel as a child of width x 22 of the parent.
    template <class T>
    TRef<T> Place(T* panel, std::int32_t width, bool ownDC = false)
    {
        TRef<T> ref(panel);
        const bool made = ownDC ? ref->CreateOwnDCChild(0, 0, width, 22, Parent->GetHandle())
                                : ref->CreateChild(0, 0, width, 22, Parent->GetHandle());
        EXPECT_TRUE(made);
        return ref;
    }
    TUpDown& UpDown(TWndHandle handle)
    {
        auto* control = static_cast<TUpDown*>(static_cast<TGenWnd*>(Fake.GetWindowObject(handle)));
        EXPECT_NE(control, nullptr);
        return *control;
    }
    bool Visible(TWndHandle handle) { return Fake.IsWindowVisible(handle); }
    bool Enabled(TWndHandle handle) { return Fake.IsWindowEnabled(handle); }
    std::string TextOf(TWndHandle handle) { return Fake.GetWindowText(handle); }

    TFakeWindowAdapter Fake;
    TScriptedPrompter Prompter;
    TRef<TParentWnd> Parent;
};

} // namespace vk27
