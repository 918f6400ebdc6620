// The framework's link to the platform: the window adapter, the prompter and the process
// launcher in use, and the plain window types the whole framework shares.
#pragma once

#include "platform/Process.h"
#include "platform/Prompter.h"
#include "platform/WindowAdapter.h"
#include "platform/WindowTypes.h"

namespace vk27 {

/// Installs the platform for the framework: sets the framework's window procedure and key hook
/// on the adapter. The objects stay the caller's; InstallPlatform(nullptr, nullptr, nullptr)
/// before they go.
void InstallPlatform(IWindowAdapter* adapter, IPrompter* prompter, IProcessLauncher* launcher);

/// The adapter in use; null before InstallPlatform (then every window operation does nothing).
IWindowAdapter* WindowAdapter();

/// The prompter in use (null: every box answers IDCANCEL, popups choose nothing). Returns the
/// previous one, so that a test can put a scripted prompter in and the old one back.
IPrompter* SetPrompter(IPrompter* prompter);
IPrompter* Prompter();

IProcessLauncher* SetProcessLauncher(IProcessLauncher* launcher);
IProcessLauncher* ProcessLauncher();

} // namespace vk27
