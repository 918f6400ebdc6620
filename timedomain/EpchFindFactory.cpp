#include "timedomain/EpchFindFactory.h"

#include "timedomain/EpchFind.h"
#include "timedomain/EpchFindChecked.h"

namespace vk27 {

TRef<IEpochFinder> CreateEpochFinder(double f0CeilingHz, IEpochFinderLoader* loader)
{
    if (loader != nullptr) {
        TRef<IEpochFinder> external = TRef<IEpochFinder>::Adopt(loader->CreateExternal());
        if (external)
            return TRef<IEpochFinder>(New<TCheckedEpochFinder>(external.Get()));
    }
    return TRef<IEpochFinder>(New<TEpochACF>(f0CeilingHz));
}

} // namespace vk27
