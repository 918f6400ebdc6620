// A module built on its own, as a filter module's author would build one: it calls the objects
// it is given through their table slots by number, not through the program's class layout.
#include <cstdint>

namespace {

using TSlot = void*;

TSlot* Slots(void* object)
{
    return *static_cast<TSlot**>(object);
}

template <class TFn>
TFn SlotAt(void* object, int slot)
{
    return reinterpret_cast<TFn>(Slots(object)[slot]);
}

} // namespace

/// Reads and writes a descriptor and reads a source through their slots. results[0..5]:
/// count (slot 3), sample period (5), log2Range (13), units read back (15) into a 4-character
/// buffer (its length), the first sample read (source slot 4), AtEnd (source slot 6).
extern "C" std::int32_t vk27_slot_probe(void* descriptor, void* source, double* results)
{
    const auto getCount = SlotAt<std::int32_t (*)(void*)>(descriptor, 3);
    const auto setCount = SlotAt<void (*)(void*, std::int32_t)>(descriptor, 4);
    const auto getPeriod = SlotAt<void (*)(void*, double*)>(descriptor, 5);
    const auto setRange = SlotAt<void (*)(void*, double)>(descriptor, 10);
    const auto getLog2 = SlotAt<std::int32_t (*)(void*)>(descriptor, 13);
    const auto getUnits = SlotAt<void (*)(void*, char*, std::int32_t)>(descriptor, 15);
    const auto setUnits = SlotAt<void (*)(void*, const char*)>(descriptor, 16);
    const auto setPreset = SlotAt<void (*)(void*, const char*)>(descriptor, 22);
    const auto addRef = SlotAt<std::int32_t (*)(void*)>(descriptor, 1);
    const auto release = SlotAt<std::int32_t (*)(void*)>(descriptor, 2);

    addRef(descriptor);
    results[0] = getCount(descriptor);
    double period = 0.0;
    getPeriod(descriptor, &period);
    results[1] = period;
    results[2] = getLog2(descriptor);
    setCount(descriptor, 4242);
    setRange(descriptor, 5.0);
    setUnits(descriptor, "Pascal");
    setPreset(descriptor, "module");
    char units[4] = {'x', 'x', 'x', 'x'};
    getUnits(descriptor, units, 4);
    int length = 0;
    while (length < 4 && units[length] != '\0')
        ++length;
    results[3] = length;
    release(descriptor);

    const auto read = SlotAt<void (*)(void*, float*, std::int32_t, std::int32_t*)>(source, 4);
    const auto atEnd = SlotAt<std::int32_t (*)(void*)>(source, 6);
    const auto setHold = SlotAt<void (*)(void*, std::int32_t)>(source, 7);
    setHold(source, 1);
    float sample = 0.0f;
    std::int32_t got = 0;
    read(source, &sample, 1, &got);
    results[4] = got == 1 ? sample : -1.0;
    results[5] = atEnd(source);
    setHold(source, 0);
    return 1;
}
