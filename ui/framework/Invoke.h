// Invocable objects: what timers and posted messages call. A post or a timer carries the
// object's id, never its address: ids are never reused, and an id whose object is gone is dropped.
#pragma once

#include "platform/WindowTypes.h"

#include <cstdint>

namespace vk27 {

/// An object with one operation, slot 0 Invoke. Registered under a fresh id for its lifetime.
class EInvoke {
public:
    virtual void Invoke() = 0; // 0

    EInvoke(const EInvoke&) = delete;
    EInvoke& operator=(const EInvoke&) = delete;

    /// Never 0, never given to another object.
    std::uint64_t InvokeId() const { return Id; }

protected:
    EInvoke();
    ~EInvoke();

private:
    const std::uint64_t Id;
};

/// The living object of an id; null when it is gone. User-interface thread.
EInvoke* FindInvocable(std::uint64_t id);

/// Runs the object of an id when it still exists; answers whether it did.
bool InvokeById(std::uint64_t id);

/// Any thread: posts WM_INVOKE (wParam 0, lParam the object's id) to the window. Does nothing
/// when the window is gone; the post is dropped when the object or window is gone at delivery.
void PostInvoke(TWndHandle window, const EInvoke& invocable);

} // namespace vk27
