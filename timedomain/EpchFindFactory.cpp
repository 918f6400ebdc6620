/*
 * Asks the loader first and falls back to TEpochACF when the loader is null or yields nothing.
 */
#include "timedomain/EpchFindFactory.h"

#include "timedomain/EpchFind.h"
#include "timedomain/EpchFindChecked.h"

namespace vk27 {

TRef<IEpochFinder> CreateExternalEpochFinder(IEpochFinderLoader& loader)
{
    // Adopt takes over the reference CreateExternal already added, so none is added here.
    TRef<IEpochFinder> external = TRef<IEpochFinder>::Adopt(loader.CreateExternal());
    if (!external)
        return {};
    return TRef<IEpochFinder>(New<TCheckedEpochFinder>(external.Get()));
}

TRef<IEpochFinder> CreateEpochFinder(double f0CeilingHz, IEpochFinderLoader* loader)
{
    if (loader != nullptr)
        if (TRef<IEpochFinder> external = CreateExternalEpochFinder(*loader))
            return external;
    return TRef<IEpochFinder>(New<TEpochACF>(f0CeilingHz));
}

} // namespace vk27
