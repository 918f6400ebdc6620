// The factory through which the main plot window makes its plots' layer, the links of its
// control bar, its analysis windows and the analyses shown in them.
#pragma once

#include "timedomain/ui/AnalyserWnd.h"
#include "ui/VK27Link.h"

#include <cstdint>

namespace vk27 {

class IStrIn;
class TUpdList;

/// One instance for the whole program, made at its first request and kept until it ends. Each
/// Make answers a new object with count 0 for the caller to hold; the MakeXView operations
/// answer true and the view through their out-parameter, one reference added.
class TVK27Lib : public IUnknown {
public:
    /// The instance, one reference more for the caller.
    static TRef<TVK27Lib> Instance();

    virtual TMultiChLink* MakeMultiChLink();                                         // 3
    virtual TChSelectLink* MakeChSelectLink(std::int32_t id, IMultiCh* set);         // 4
    virtual TCursorCtlLink* MakeCursorCtlLink(std::int32_t id, IMultiCh* set);       // 5
    virtual TScaleCtlLink* MakeScaleCtlLink(std::int32_t id, IMultiCh* set);         // 6
    virtual TScrollCtlLink* MakeScrollCtlLink(std::int32_t id, TMultiChLink& layer); // 7
    virtual TZoomCtlLink* MakeZoomCtlLink(std::int32_t id, IMultiCh* set);           // 8
    /// 9: a window for analyses over layer's set; windowsChanged hears it close itself.
    virtual TAnalyserWndLink* MakeAnalyserWndLink(TMultiChLink& layer, ENotify* windowsChanged);
    /// 10: a pitch trace reading settings (the lines of an "F0Wnd" section; nil: none); the two
    /// integers have no effect (callers pass 0).
    virtual bool MakeF0View(IStrIn* settings, std::int32_t, std::int32_t, TGenView** view);
    /// 11: an RMS trace reading settings (the lines of an "RMSWnd" section; nil: none).
    virtual bool MakeRMSView(IStrIn* settings, TGenView** view);

protected:
    TVK27Lib() = default;
    ~TVK27Lib() = default;
};

} // namespace vk27
