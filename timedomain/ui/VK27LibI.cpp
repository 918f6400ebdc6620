/*
 * Creates the plot layer, control links, analysis windows and views for the main plot window. The
 * link operations return a bare new object that the caller must take hold of, while the view
 * operations add a reference that the caller must later release.
 */
#include "timedomain/ui/VK27LibI.h"

#include "platform/module/ModuleLoader.h"
#include "timedomain/ui/F0View.h"
#include "timedomain/ui/RMSView.h"

namespace vk27 {

TRef<TVK27Lib> TVK27Lib::Instance()
{
    // Made on the first request, before any window asks for a link, and kept to the end.
    static const TRef<TVK27Lib> instance(New<TVK27Lib>());
    // Returns a copy, so the caller's reference is separate from the one the static keeps.
    return instance;
}

TMultiChLink* TVK27Lib::MakeMultiChLink()
{
    return New<TMultiChLink>();
}

TChSelectLink* TVK27Lib::MakeChSelectLink(std::int32_t id, IMultiCh* set)
{
    return New<TChSelectLink>(id, set);
}

TCursorCtlLink* TVK27Lib::MakeCursorCtlLink(std::int32_t id, IMultiCh* set)
{
    return New<TCursorCtlLink>(id, set);
}

TScaleCtlLink* TVK27Lib::MakeScaleCtlLink(std::int32_t id, IMultiCh* set)
{
    return New<TScaleCtlLink>(id, set);
}

TScrollCtlLink* TVK27Lib::MakeScrollCtlLink(std::int32_t id, TMultiChLink& layer)
{
    // Takes the layer instead of a set because the link also needs the layer's update list.
    return New<TScrollCtlLink>(id, layer.GetMultiCh(), &layer.GetUpdList());
}

TZoomCtlLink* TVK27Lib::MakeZoomCtlLink(std::int32_t id, IMultiCh* set)
{
    return New<TZoomCtlLink>(id, set);
}

TAnalyserWndLink* TVK27Lib::MakeAnalyserWndLink(TMultiChLink& layer, ENotify* windowsChanged)
{
    return New<TAnalyserWndLink>(layer, windowsChanged);
}

bool TVK27Lib::MakeF0View(IStrIn* settings, std::int32_t, std::int32_t, TGenView** view)
{
    if (view == nullptr)
        return false;
    // The external epoch-finder component, when the plug-in folders hold one; kept to the end.
    static TModuleEpochLoader finders;
    // All pitch views share the one loader; being static, it stays valid for the pointer handed
    // over below.
    TF0View* made = New<TF0View>(settings);
    made->SetFinderLoader(&finders);
    made->AddRef();
    *view = made;
    return true;
}

bool TVK27Lib::MakeRMSView(IStrIn* settings, TGenView** view)
{
    // Tested before anything is made, so a refused call leaves no object behind.
    if (view == nullptr)
        return false;
    TGenView* made = New<TRMSView>(settings);
    made->AddRef();
    *view = made;
    return true;
}

} // namespace vk27
