// Plain (uncounted) event sinks with one operation each, and their forms that call a handler.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace vk27 {

/// A notification with a code. Owned by whoever made it.
class ENotify {
public:
    virtual void Notify(std::int32_t code) = 0; // 0

protected:
    ~ENotify() = default;
};

/// Calls its handler with itself and the code; without a handler it does nothing.
class TNotify final : public ENotify {
public:
    using THandler = std::function<void(ENotify& sender, std::int32_t code)>;

    TNotify() = default;
    explicit TNotify(THandler handler) : Handler(std::move(handler)) {}

    void Notify(std::int32_t code) override
    {
        if (Handler)
            Handler(*this, code);
    }
    void SetHandler(THandler handler) { Handler = std::move(handler); }

private:
    THandler Handler;
};

/// An update event: one step of work run from an update list, or a change to react to.
class EUpdateEvent {
public:
    virtual void Update(std::int32_t code) = 0; // 0

protected:
    ~EUpdateEvent() = default;
};

/// Calls its handler with itself and the code; without a handler it does nothing.
class TUpdateEvent final : public EUpdateEvent {
public:
    using THandler = std::function<void(EUpdateEvent& sender, std::int32_t code)>;

    TUpdateEvent() = default;
    explicit TUpdateEvent(THandler handler) : Handler(std::move(handler)) {}

    void Update(std::int32_t code) override
    {
        if (Handler)
            Handler(*this, code);
    }
    void SetHandler(THandler handler) { Handler = std::move(handler); }

private:
    THandler Handler;
};

} // namespace vk27
