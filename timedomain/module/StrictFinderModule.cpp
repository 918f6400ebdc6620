// The strict epoch finder as a finder module: loaded by name ("vk27-finder-strict.so") from the
// plug-in folders, it answers the external epoch-finder class and interface.
#include "platform/module/ModuleAbi.h"
#include "timedomain/EpchFindFactory.h"
#include "timedomain/EpchFindStrict.h"

namespace {

/// E_OUTOFMEMORY.
constexpr vk27::THResult kEOutOfMemory = static_cast<vk27::THResult>(0x8007000Eu);

} // namespace

extern "C" __attribute__((visibility("default"))) vk27::THResult
VK27CreateInstance(const vk27::TGuid* clsid, const vk27::TGuid* iid, void** object)
{
    using namespace vk27;
    if (object == nullptr)
        return kEPointer;
    *object = nullptr;
    if (clsid == nullptr || iid == nullptr || !(*clsid == kClsidEpochFinder) || !(*iid == kIidEpochFinder))
        return kENoInterface;
    // A module must not throw across its boundary.
    TEpochStrict* finder = nullptr;
    try {
        finder = New<TEpochStrict>();
    } catch (...) {
        return kEOutOfMemory;
    }
    finder->AddRef();
    *object = static_cast<IEpochFinder*>(finder);
    return kSOk;
}
