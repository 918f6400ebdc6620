// A stand-in for the external epoch-finder component: one epoch of 100 samples at 123 Hz per
// call over its source's length. Built as its own shared library, as a real component would be.
#include "platform/module/ModuleAbi.h"
#include "wave/VK27Def.h"

#include <new>

namespace {

using namespace vk27;

// The same identifier as in the module's file name, 2ebf08c3 and so on; the interface identifier
// below differs only in its first field.
constexpr TGuid kClsid = {0x2EBF08C3, 0x994E, 0x11D8, {0xA9, 0x16, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr TGuid kIid = {0x2EBF08C1, 0x994E, 0x11D8, {0xA9, 0x16, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// Holds a reference to the source's descriptor and a position that moves on by 100 samples a call.
class TModuleFinder final : public IEpochFinder {
public:
    // The object deletes itself here, so it is freed by the same library that allocated it.
    std::int32_t Release() override
    {
        // Kept in a local, since RefCount is gone after the delete.
        const std::int32_t count = --RefCount;
        if (count <= 0)
            delete this;
        return count;
    }
    void GetDescriptor(IWaveDescriptorC** descriptor) override
    {
        *descriptor = Descriptor;
        if (Descriptor != nullptr)
            Descriptor->AddRef();
    }
    void Connect(IWaveSourceC* source) override
    {
        // Connecting again lets go of the former descriptor and starts from sample 0; a null
        // source leaves Count at 0, so FindNext finds nothing.
        if (Descriptor != nullptr)
            Descriptor->Release();
        Descriptor = nullptr;
        Count = 0;
        Next = 0;
        if (source == nullptr)
            return;
        // The reference obtained here is given back by the next Connect or by the destructor.
        source->GetDescriptor(&Descriptor);
        Count = Descriptor != nullptr ? Descriptor->GetCount() : 0;
    }
    bool FindNext(std::int32_t* start, std::int32_t* length, double* f0, std::int32_t* segStart,
                  std::int32_t* segLength) override
    {
        // A last part shorter than 100 samples gives no epoch: with 250 samples, epochs start at 0
        // and 100, then 200 + 100 exceeds 250 and the outputs stay unwritten.
        if (Next + 100 > Count)
            return false;
        *start = Next;
        *length = 100;
        *f0 = 123.0;
        *segStart = Next;
        *segLength = 100;
        Next += 100;
        return true;
    }
    bool AtEnd() override { return Next + 100 > Count; }

    ~TModuleFinder()
    {
        if (Descriptor != nullptr)
            Descriptor->Release();
    }

private:
    IWaveDescriptorC* Descriptor = nullptr;
    std::int32_t Count = 0;
    std::int32_t Next = 0;
};

} // namespace

// C linkage and default visibility keep the entry point findable by its plain name in the shared
// library.
extern "C" __attribute__((visibility("default"))) vk27::THResult
VK27CreateInstance(const vk27::TGuid* clsid, const vk27::TGuid* iid, void** object)
{
    if (object == nullptr)
        return vk27::kEPointer;
    *object = nullptr;
    if (clsid == nullptr || iid == nullptr || !(*clsid == kClsid) || !(*iid == kIid))
        return vk27::kENoInterface;
    // A failed allocation becomes a result code, so no exception crosses the C interface.
    auto* finder = new (std::nothrow) TModuleFinder;
    if (finder == nullptr)
        return vk27::kENoInterface;
    // This reference belongs to the caller, who ends it with Release.
    finder->AddRef();
    *object = static_cast<vk27::IEpochFinder*>(finder);
    return vk27::kSOk;
}
