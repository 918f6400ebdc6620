/*
 * Exercises the reference counting that the wave objects share, using a probe that reports its own
 * destruction through a counter in the test. Objects start with no references, so a raw pointer
 * needs an AddRef before it is owned, while a holder takes one itself. The tests compare counts
 * and destructions after each way of passing a reference on: by hand, through the helper
 * functions, and through TRef.
 */
#include "wave/COMDef.h"

#include <gtest/gtest.h>

namespace vk27 {
namespace {

// Counts destructions so a test sees when Release destroyed the object with its full type.
class TProbe : public IUnknown {
public:
    explicit TProbe(int& destroyed) : Destroyed(destroyed) {}
    ~TProbe() { ++Destroyed; }
    std::int32_t Count() const { return RefCount; }

private:
    int& Destroyed;
};

TEST(ObjectBase, ReleaseAtZeroDestroys)
{
    int destroyed = 0;
    TProbe* fresh = New<TProbe>(destroyed);
    EXPECT_EQ(fresh->Count(), 0);
    // Release on an object nobody holds goes to -1 and still destroys it, so the test for
    // destruction cannot be for exactly 0.
    EXPECT_EQ(fresh->Release(), -1);
    EXPECT_EQ(destroyed, 1);

    TProbe* held = New<TProbe>(destroyed);
    EXPECT_EQ(held->AddRef(), 1);
    EXPECT_EQ(held->AddRef(), 2);
    EXPECT_EQ(held->Release(), 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(held->Release(), 0);
    EXPECT_EQ(destroyed, 2);
}

TEST(ObjectBase, QueryInterfaceAnswersOnlyIUnknown)
{
    int destroyed = 0;
    TRef<TProbe> probe = New<TProbe>(destroyed);
    void* out = &out;
    const TGuid other = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(probe->QueryInterface(other, &out), kENoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(probe->Count(), 1);

    EXPECT_EQ(probe->QueryInterface(kIidIUnknown, &out), kSOk);
    EXPECT_EQ(out, static_cast<IUnknown*>(probe.Get()));
    EXPECT_EQ(probe->Count(), 2);
    // Gives back the reference that QueryInterface added for out; without it the holder's release
    // would leave the object alive.
    probe->Release();
    EXPECT_EQ(probe->QueryInterface(kIidIUnknown, nullptr), kEPointer);
}

TEST(ObjectBase, AssignRefToItselfKeepsTheObject)
{
    int destroyed = 0;
    TProbe* variable = nullptr;
    AssignRef(variable, New<TProbe>(destroyed));
    // The count is 1 here, so releasing the old pointer before adding to the new one would destroy
    // the object.
    AssignRef(variable, variable);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(variable->Count(), 1);
    AssignRef(variable, static_cast<TProbe*>(nullptr));
    EXPECT_EQ(destroyed, 1);
    ReleaseSafe(variable);
    AddRefSafe(variable);
}

TEST(ObjectBase, ExchangeRefMovesTheReference)
{
    int destroyed = 0;
    TProbe* first = New<TProbe>(destroyed);
    first->AddRef();
    // The old object loses its last reference, so first must not be used afterwards.
    TProbe* second = ExchangeRef(first, New<TProbe>(destroyed));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(second->Count(), 1);
    second->Release();
    EXPECT_EQ(destroyed, 2);
}

TEST(ObjectBase, HolderBalancesCounts)
{
    int destroyed = 0;
    {
        TRef<TProbe> a = New<TProbe>(destroyed);
        TRef<TProbe> b = a;
        EXPECT_EQ(a->Count(), 2);
        TRef<TProbe> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(a->Count(), 2);
        c = a;
        EXPECT_EQ(a->Count(), 2);
        TRef<IUnknown> base = a;
        EXPECT_EQ(a->Count(), 3);
    }
    EXPECT_EQ(destroyed, 1);

    // An out-parameter result already carries the caller's reference.
    TProbe* produced = New<TProbe>(destroyed);
    produced->AddRef();
    TRef<TProbe> adopted;
    *adopted.Out() = produced;
    EXPECT_EQ(adopted->Count(), 1);
    // Detach and Adopt hand the reference over without counting, so it stays 1.
    TRef<TProbe> other = TRef<TProbe>::Adopt(adopted.Detach());
    EXPECT_EQ(other->Count(), 1);
    other.Reset();
    EXPECT_EQ(destroyed, 2);
}

} // namespace
} // namespace vk27
