#include "shell/StartUp.h"

#include "shell/Registration.h"

namespace vk27 {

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

} // namespace vk27
