// What a loadable module exports: one extern "C" factory that makes an object of a class by its
// identifier and hands back the interface asked for. Shared by the loader and the modules.
#pragma once

#include "wave/COMDef.h"

namespace vk27 {

/// Makes an object of class clsid and stores its interface iid, one reference added, in
/// *object; kSOk on success, a negative status (and *object nil) otherwise. Must not throw.
using TModuleFactory = THResult (*)(const TGuid* clsid, const TGuid* iid, void** object);

/// The exported name of the factory.
inline constexpr const char* kModuleFactoryName = "VK27CreateInstance";

} // namespace vk27
