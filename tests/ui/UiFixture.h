// The fixture of the framework tests: the real Qt adapter offscreen, with a scripted prompter and
// a fake process launcher put in for each test.
#pragma once

#include "platform/qt/QtAdapter.h"
#include "platform/qt/QtPlatform.h"
#include "tests/support/FakeProcess.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/framework/GenClss.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace vk27 {

class UiTest : public testing::Test {
protected:
    UiTest() : OldPrompter(SetPrompter(&Prompter)), OldLauncher(SetProcessLauncher(&Launcher)) {}
    ~UiTest() override
    {
        SetPrompter(OldPrompter);
        SetProcessLauncher(OldLauncher);
    }

    TQtWindowAdapter& Adapter() { return static_cast<TQtWindowAdapter&>(Platform.Adapter()); }

    /// Handles events until done() holds; false if it never did (a generous bound, not a timing).
    static bool RunUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 2000; ++round) {
            if (done())
                return true;
            QTest::qWait(5);
        }
        return done();
    }

    /// Runs f from the event loop, after the caller has entered its loop.
    static void Later(std::function<void()> f) { QTimer::singleShot(0, qApp, std::move(f)); }

    TQtPlatform Platform;
    TScriptedPrompter Prompter;
    TFakeProcessLauncher Launcher;
    IPrompter* OldPrompter;
    IProcessLauncher* OldLauncher;
};

/// What a logging window saw: the messages whose order matters, and its end.
struct TLog {
    std::vector<std::uint32_t> Ids;
    int Destroyed = 0;
};

/// A window that logs its messages; WM_CREATE answers CreateAnswer.
class TLogWnd : public TGenWnd {
public:
    explicit TLogWnd(TLog& log, std::int64_t createAnswer = 0) : Log(log), CreateAnswer(createAnswer) {}

    void HandleMessage(TMessage& message) override
    {
        switch (message.Id) {
        case WM_CREATE:
        case WM_DESTROY:
        case WM_SIZE:
        case WM_CLOSE:
        case WM_COMMAND:
            Log.Ids.push_back(message.Id);
            break;
        default:
            break;
        }
        if (message.Id == WM_COMMAND)
            Commands.push_back(message.WParam);
        if (message.Id == WM_CREATE && CreateAnswer != 0) {
            message.Result = CreateAnswer;
            return;
        }
        TGenWnd::HandleMessage(message);
    }

    std::int32_t Count() const { return RefCount; }
    std::vector<std::uint64_t> Commands;

protected:
    ~TLogWnd() { ++Log.Destroyed; }

private:
    TLog& Log;
    std::int64_t CreateAnswer;
};

} // namespace vk27
