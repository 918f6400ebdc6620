#include "ui/framework/Invoke.h"

#include "ui/framework/GenDef.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace vk27 {

namespace {

// Objects are made and destroyed on several threads (a compute thread's owner, its worker), and
// looked up on the user-interface thread, so the table has a lock.
struct TRegistry {
    std::mutex Lock;
    std::unordered_map<std::uint64_t, EInvoke*> Objects;
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

std::atomic<std::uint64_t> gNextId{1};

std::uint64_t Register(EInvoke* object)
{
    const std::uint64_t id = gNextId.fetch_add(1, std::memory_order_relaxed);
    TRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    registry.Objects.emplace(id, object);
    return id;
}

} // namespace

EInvoke::EInvoke() : Id(Register(this)) {}

EInvoke::~EInvoke()
{
    TRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    registry.Objects.erase(Id);
}

EInvoke* FindInvocable(std::uint64_t id)
{
    TRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Lock);
    const auto found = registry.Objects.find(id);
    return found == registry.Objects.end() ? nullptr : found->second;
}

bool InvokeById(std::uint64_t id)
{
    // The lock is not held during the call: Invoke may make or destroy invocables.
    EInvoke* object = FindInvocable(id);
    if (object == nullptr)
        return false;
    object->Invoke();
    return true;
}

void PostInvoke(TWndHandle window, const EInvoke& invocable)
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr || window.IsNone())
        return;
    adapter->PostMessage(window, WM_INVOKE, 0, static_cast<std::int64_t>(invocable.InvokeId()));
}

} // namespace vk27
