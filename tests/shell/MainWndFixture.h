// The main window on the fake adapter, shown and active, in a scratch folder of its own: the
// fixture of the shell's window tests.
#pragma once

#include "shell/MWndVK27.h"
#include "tests/ScratchFolder.h"
#include "tests/support/FakeProcess.h"
#include "tests/support/FakeWindowAdapter.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/MsgLoop.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace vk27 {

class TMainWndFixture : public testing::Test {
protected:
    TMainWndFixture()
    {
        InstallPlatform(&Fake, &Prompter, &Launcher);
        Window = New<TMWndVK27>(Folder.Path.string());
        Window->SetEndsMessageLoop(false);
        EXPECT_TRUE(Window->CreateMainWindow());
        Window->Show(true);
        Fake.SetActiveWindow(Window->GetHandle());
    }
    ~TMainWndFixture() override
    {
        if (Window->HasWindow())
            Window->DestroyPlatformWindow();
        Window.Reset();
        InstallAccelerators({}, nullptr);
        InstallPlatform(nullptr, nullptr, nullptr);
    }

    /// Writes bytes to name in the folder; its path.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = Folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TScratchFolder Folder;
    TFakeWindowAdapter Fake;
    TScriptedPrompter Prompter;
    TFakeProcessLauncher Launcher;
    TRef<TMWndVK27> Window;
};

} // namespace vk27
