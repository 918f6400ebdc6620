/*
 * Keeps the process-wide pointers to the window adapter, the prompter and the process launcher,
 * which the rest of the framework fetches here; none of them is owned or freed.
 */
#include "ui/framework/GenDef.h"

#include <atomic>

namespace vk27 {

void InstallFrameworkHooks(IWindowAdapter& adapter); // GenClss.cpp

namespace {

// Set once at start-up and read from other threads by PostInvoke.
std::atomic<IWindowAdapter*> gAdapter{nullptr};
IPrompter* gPrompter = nullptr;
IProcessLauncher* gLauncher = nullptr;

} // namespace

void InstallPlatform(IWindowAdapter* adapter, IPrompter* prompter, IProcessLauncher* launcher)
{
    gPrompter = prompter;
    gLauncher = launcher;
    if (adapter != nullptr)
        InstallFrameworkHooks(*adapter);
    // The adapter is published last: a thread whose acquire load sees it also sees the hooks,
    // prompter and launcher set up before it.
    gAdapter.store(adapter, std::memory_order_release);
}

IWindowAdapter* WindowAdapter()
{
    return gAdapter.load(std::memory_order_acquire);
}

IPrompter* SetPrompter(IPrompter* prompter)
{
    IPrompter* old = gPrompter;
    gPrompter = prompter;
    return old;
}

IPrompter* Prompter()
{
    return gPrompter;
}

IProcessLauncher* SetProcessLauncher(IProcessLauncher* launcher)
{
    IProcessLauncher* old = gLauncher;
    gLauncher = launcher;
    return old;
}

IProcessLauncher* ProcessLauncher()
{
    return gLauncher;
}

} // namespace vk27
