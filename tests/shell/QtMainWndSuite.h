// The main window on the real toolkit, 900 x 640 at the top left, with the prompter scripted:
// the base of the suites that walk or grab it.
#pragma once

#include "platform/qt/QtAdapter.h"
#include "shell/MWndVK27.h"
#include "tests/shell/QtSuite.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/framework/GenDef.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace vk27 {

class TQtMainWndSuite : public TQtSuite {
protected:
    /// Makes and shows the window with startDir as its folder; false when it could not.
    bool OpenMainWindow(const std::string& startDir)
    {
        OldPrompter = SetPrompter(&Prompter);
        Toolkit = dynamic_cast<TQtWindowAdapter*>(WindowAdapter());
        if (Toolkit == nullptr)
            return false;
        Window = TRef<TMWndVK27>(New<TMWndVK27>(startDir));
        Window->SetEndsMessageLoop(false);
        if (!Window->CreateMainWindow())
            return false;
        Toolkit->MoveWindow(Window->GetHandle(), 0, 0, 900, 640, true);
        Window->Show(true);
        return true;
    }
    void TearDown() override
    {
        if (Window && Window->HasWindow())
            Window->DestroyPlatformWindow();
        Window.Reset();
        SetPrompter(OldPrompter);
    }

    /// Runs the toolkit's events until done, at most rounds times 5 ms.
    static bool RunUntil(const std::function<bool()>& done, int rounds = 2000)
    {
        for (int round = 0; round < rounds; ++round) {
            if (done())
                return true;
            QTest::qWait(5);
        }
        return done();
    }

    TQtWindowAdapter* Toolkit = nullptr;
    TScriptedPrompter Prompter;
    IPrompter* OldPrompter = nullptr;
    TRef<TMWndVK27> Window;
};

} // namespace vk27
