// Where the epoch finder comes from: an external component when one is found, behind a guard,
// else the built-in finder.
#pragma once

#include "wave/VK27Def.h"

namespace vk27 {

/// {2EBF08C3-994E-11D8-A916-444553540000}: the class of the external epoch-finder component.
inline constexpr TGuid kClsidEpochFinder = {
    0x2EBF08C3, 0x994E, 0x11D8, {0xA9, 0x16, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
/// {2EBF08C1-994E-11D8-A916-444553540000}: the epoch-finder interface it is asked for.
inline constexpr TGuid kIidEpochFinder = {
    0x2EBF08C1, 0x994E, 0x11D8, {0xA9, 0x16, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

/// Where an external epoch-finder component comes from; platform/module implements it.
class IEpochFinderLoader {
public:
    /// The external component with one reference added, or nil when there is none.
    virtual IEpochFinder* CreateExternal() = 0;

protected:
    ~IEpochFinderLoader() = default;
};

/// The external component loader gives, behind a guard that clamps what it reports; nil when it
/// gives none.
TRef<IEpochFinder> CreateExternalEpochFinder(IEpochFinderLoader& loader);

/// The external component when loader gives one (behind a guard that clamps what it reports),
/// else the built-in finder with f0CeilingHz. The external one receives no ceiling.
TRef<IEpochFinder> CreateEpochFinder(double f0CeilingHz, IEpochFinderLoader* loader);

} // namespace vk27
