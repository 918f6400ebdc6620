/*
 * Sorts command-line arguments into start switches and file names. SwitchMode alone decides what a
 * switch is; the mode parser and the file list both rely on it, so no argument can count as both.
 */
#include "shell/StartMode.h"

#include <optional>

namespace vk27 {
namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // ASCII only: the switch words are ASCII, and a locale must not change what matches.
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

std::optional<TStartMode> SwitchMode(std::string_view arg)
{
    // A lone "-" or "/" has no word after it and is left to be a file name.
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-'))
        return std::nullopt;
    const std::string_view word = arg.substr(1);
    if (EqualIgnoringCase(word, "AUTOMATION") || EqualIgnoringCase(word, "EMBEDDING"))
        return TStartMode::Automation;
    if (EqualIgnoringCase(word, "REGSERVER"))
        return TStartMode::Register;
    if (EqualIgnoringCase(word, "UNREGSERVER"))
        return TStartMode::Unregister;
    return std::nullopt;
}

} // namespace

bool IsStartSwitch(std::string_view arg)
{
    return SwitchMode(arg).has_value();
}

TStartMode ParseStartMode(std::span<const std::string_view> args)
{
    TStartMode mode = TStartMode::StandAlone;
    // Arguments that are no switch leave the mode alone, and a later switch replaces an earlier
    // one: "-REGSERVER a.wav -AUTOMATION" gives Automation.
    for (std::string_view arg : args)
        if (std::optional<TStartMode> found = SwitchMode(arg))
            mode = *found;
    return mode;
}

std::vector<std::string> CommandLineFiles(std::span<const std::string_view> args)
{
    std::vector<std::string> files;
    // Empty arguments are dropped as well. The names are copied into strings, so the result does
    // not depend on the argument views.
    for (std::string_view arg : args)
        if (!arg.empty() && !IsStartSwitch(arg))
            files.emplace_back(arg);
    return files;
}

} // namespace vk27
