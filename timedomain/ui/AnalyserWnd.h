// The window of one analysis: a trace plot under the main window's wave plots that follows their
// time axis and cursors, reached by the main window through its link.
#pragma once

#include "timedomain/ui/GenView.h"
#include "ui/VK27Link.h"
#include "wave/Notify.h"

#include <cstdint>
#include <string>

namespace vk27 {

class TWndDraw;

/// The link operations of an analysis window.
class IWaveWnd : public IWndLink {
public:
    /// 8: the plot's readout text (asked at once when it waits for the cursors to rest).
    virtual void GetReadoutText(char* buffer, std::int32_t length) = 0;
    /// 9: the trace strip for copying and printing at integer scale from y top; the next top.
    virtual std::int32_t Draw(TWndDraw& draw, std::int32_t top, std::int32_t scale) = 0;
    /// 10: after the set was rebuilt: the analysis on the window's channel again.
    virtual void Rerun() = 0;
    virtual void GetAnalyserName(char* buffer, std::int32_t length) = 0; // 11
    /// 12: whether the plot still computes its columns or waits for its readout.
    virtual bool IsBusy() = 0;
    virtual bool SameAnalyser(IWaveAnalyser* other) = 0;              // 13
    virtual void Refresh() = 0;                                       // 14
    virtual bool Save(const char* fileName, std::int32_t format) = 0; // 15

protected:
    ~IWaveWnd() = default;
};

class TAnalyserWndLink : public TWndLinkOf<IWaveWnd> {
public:
    /// layer: the main window's plots, whose set the analysis reads and whose update list paces
    /// the trace plot (it outlives the link). windowsChanged: told when the window closes
    /// itself (not owned; nil: none).
    TAnalyserWndLink(TMultiChLink& layer, ENotify* windowsChanged);

    /// The trace plot as a child of parent (an own-DC child, like the wave plots).
    bool Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                TWndHandle parent) override;
    /// Shows view in the window. interactive: the view binds and asks the user (its settings
    /// dialog); otherwise it binds as its settings say. False when the user cancelled: the
    /// window then shows nothing.
    bool Give(TGenView* view, bool interactive);
    /// The view's settings dialog with its Close button and actions.
    void OpenSettings();

    void GetReadoutText(char* buffer, std::int32_t length) override;
    std::int32_t Draw(TWndDraw& draw, std::int32_t top, std::int32_t scale) override;
    void Rerun() override;
    void GetAnalyserName(char* buffer, std::int32_t length) override;
    bool IsBusy() override;
    bool SameAnalyser(IWaveAnalyser* other) override;
    void Refresh() override;
    bool Save(const char* fileName, std::int32_t format) override;

    std::string ReadoutText();
    std::string Name();
    TGenView* GetView() const { return View.Get(); }
    TWaveSup& GetPlot() const { return *Plot; }
    TWaveObjSup& GetTrace() const { return *Trace; }

protected:
    ~TAnalyserWndLink();

private:
    TMultiChLink& Layer;
    ENotify* WindowsChanged;
    TRef<TWaveSup> Plot; // also the link's window-support object
    TRef<TWaveObjSup> Trace;
    TRef<TGenView> View;
};

} // namespace vk27
