// Loads a separately built module and lets it call a descriptor and a source by slot number.
#include "wave/WaveDef.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace vk27 {
namespace {

class TCountingSource : public IWaveSourceC {
public:
    void GetDescriptor(IWaveDescriptorC** descriptor) override
    {
        if (descriptor != nullptr)
            *descriptor = nullptr;
    }
    void Read(float* buffer, std::int32_t count, std::int32_t* got) override
    {
        for (std::int32_t i = 0; i < count; ++i)
            buffer[i] = 0.5f + static_cast<float>(Position++);
        *got = count;
    }
    void Close() override {}
    TBoolC AtEnd() override { return Position >= 1 ? 1 : 0; }
    void SetHold(TBoolC hold) override { Holds += hold != 0 ? 1 : 0; }

    std::int32_t Position = 0;
    int Holds = 0;
};

using TProbe = std::int32_t (*)(void*, void*, double*);

TEST(ModuleSlots, ModuleCallsDescriptorAndSourceBySlotNumber)
{
    void* library = dlopen(VK27_SLOT_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto probe = reinterpret_cast<TProbe>(dlsym(library, "vk27_slot_probe"));
    ASSERT_NE(probe, nullptr);

    TRef<TWaveDescriptorC> d = New<TWaveDescriptorC>();
    d->SetCount(321);
    d->SetLog2Range(12);
    TRef<TCountingSource> source = New<TCountingSource>();
    double results[6] = {};
    // The module is handed the interfaces, as the program hands them to a filter module.
    EXPECT_EQ(
        probe(static_cast<IWaveDescriptorC*>(d.Get()), static_cast<IWaveSourceC*>(source.Get()), results), 1);

    EXPECT_EQ(results[0], 321.0);
    EXPECT_DOUBLE_EQ(results[1], kDefaultSamplePeriodMs);
    EXPECT_EQ(results[2], 12.0);
    EXPECT_EQ(results[3], 3.0); // 4-character buffer: 3 characters and the terminator
    EXPECT_EQ(d->GetCount(), 4242);
    EXPECT_EQ(d->RangeValue(), 5.0);
    EXPECT_EQ(d->UnitsText(), "Pascal");
    EXPECT_EQ(d->PresetNameText(), "module");
    EXPECT_EQ(results[4], 0.5);
    EXPECT_EQ(results[5], 1.0);
    EXPECT_EQ(source->Holds, 1);
    dlclose(library);
}

} // namespace
} // namespace vk27
