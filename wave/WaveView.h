// An observer that knows the wave object it watches.
#pragma once

#include "wave/WaveDef.h"

#include <cstdint>

namespace vk27 {

/// Watches one wave object at a time with the flags given at creation. A destroyed view has
/// detached. Not counted: owned by whoever made it.
class TWaveView : public EWaveView {
public:
    explicit TWaveView(std::int32_t flags = 0) : Flags(flags) {}
    TWaveView(const TWaveView&) = delete;
    TWaveView& operator=(const TWaveView&) = delete;

    /// Leaves the watched object, joins the new one (nil only leaves) and calls Attached.
    /// Returns false when the new object refuses the view (it then watches nothing).
    bool Watch(IWaveObj* wave);
    IWaveObj* Watched() const { return Wave; }
    std::int32_t ViewFlags() const { return Flags; }

    void Detach() override { Wave = nullptr; }   // 3
    virtual void Attached(IWaveObj* /*wave*/) {} // 11

    virtual ~TWaveView();

private:
    std::int32_t Flags;
    IWaveObj* Wave = nullptr;
};

} // namespace vk27
