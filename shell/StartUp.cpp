#include "shell/StartUp.h"

#include "shell/Registration.h"

namespace vk27 {
namespace {

bool IsSet(const char* value)
{
    return value != nullptr && value[0] != '\0';
}

} // namespace

TRegistrationPlace CurrentRegistrationPlace()
{
    return {ActivationFolder(), RunningProgramPath()};
}

bool InitAutomation(TStartMode mode, const TRegistrationPlace& place, int& exitCode)
{
    // The class factory of the application object is put on the bus by the automation server
    // itself; here only the registration is settled.
    const bool written = mode == TStartMode::Unregister
                             ? RemoveActivationFile(place.Folder)
                             : WriteActivationFile(place.Folder, place.ProgramPath);
    if (mode == TStartMode::Register || mode == TStartMode::Unregister) {
        exitCode = written ? 0 : 1;
        return false;
    }
    return true;
}

bool HasDisplay(const char* display, const char* waylandDisplay, const char* qpaPlatform)
{
    return IsSet(display) || IsSet(waylandDisplay) || IsSet(qpaPlatform);
}

bool PrepareStart(std::span<const std::string_view> args, std::int32_t& exitCode)
{
    int code = 0;
    if (InitAutomation(ParseStartMode(args), CurrentRegistrationPlace(), code))
        return true;
    exitCode = code;
    return false;
}

} // namespace vk27
