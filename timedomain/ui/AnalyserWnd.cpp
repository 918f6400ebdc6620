/*
 * Shows one view's analysis as a trace in a plot of its own and passes the main window's requests
 * on to either. Give attaches the view to Trace, the wave object the plot draws, and then binds it
 * to a channel of the layer's set. Rerun, Refresh and Save go to the view and do nothing without
 * one, while drawing and readouts go to the plot. When the view asks to close, the window closes
 * first and WindowsChanged is notified afterwards.
 */
#include "timedomain/ui/AnalyserWnd.h"

#include "ui/WaveSup.h"

namespace vk27 {

namespace {

TWaveSup* NewTracePlot()
{
    return New<TWaveSup>();
}

} // namespace

TAnalyserWndLink::TAnalyserWndLink(TMultiChLink& layer, ENotify* windowsChanged)
    : TWndLinkOf<IWaveWnd>(NewTracePlot()), Layer(layer), WindowsChanged(windowsChanged)
{
    // Sup holds the object NewTracePlot made, so the downcast is exact.
    Plot.Reset(static_cast<TWaveSup*>(Sup.Get()));
    Trace.Reset(New<TWaveObjSup>());
    Plot->SetUpdList(&Layer.GetUpdList());
    Plot->AttachChannel(Trace.Get());
    // Not counted: the popup runs only while the window exists, and the link destroys it.
    Plot->SetPopup("Settings", [this](TWaveSup&) { OpenSettings(); });
}

TAnalyserWndLink::~TAnalyserWndLink()
{
    // The close request captures this link, so it is cleared first: a view still referenced
    // elsewhere must not call into a destroyed link.
    if (View) {
        View->SetCloseRequest(nullptr);
        View->Attach(nullptr);
    }
    Close();
    Plot->AttachChannel(nullptr);
    Plot->SetUpdList(nullptr);
}

bool TAnalyserWndLink::Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              TWndHandle parent)
{
    // A width or height of zero or less becomes 1.
    if (!Plot->CreateOwnDCChild(x, y, std::max(1, width), std::max(1, height), parent))
        return false;
    Plot->Show(true);
    return true;
}

bool TAnalyserWndLink::Give(TGenView* view, bool interactive)
{
    if (view == nullptr)
        return false;
    // A view shown earlier lets go of the trace before the new one takes it over.
    if (View) {
        View->SetCloseRequest(nullptr);
        View->Attach(nullptr);
    }
    View.Reset(view);
    View->SetCloseRequest([this] {
        Close();
        if (WindowsChanged != nullptr)
            WindowsChanged->Notify(0);
    });
    View->Attach(Trace.Get());
    TMultiCh* set = Layer.GetMultiCh();
    const std::string title = View->Title();
    Plot->SetPopup(title.empty() ? "Settings" : title, [this](TWaveSup&) { OpenSettings(); });
    if (interactive) {
        View->Open(set, nullptr);
        // Cancelling undoes the attachment, so View is nil again and later calls find nothing to
        // run.
        if (View->Accepted())
            return true;
        View->SetCloseRequest(nullptr);
        View->Attach(nullptr);
        View.Reset();
        return false;
    }
    // A settings channel above 0 lets the view choose from the set; otherwise it takes the
    // selected channel, and without a set it stays unbound.
    if (View->GetSettingsChannel() > 0)
        View->BindFromSet(set);
    else if (set != nullptr)
        View->Bind(set, set->GetSelected());
    return true;
}

void TAnalyserWndLink::OpenSettings()
{
    if (View)
        View->ShowDialog(Layer.GetMultiCh(), false, View->GetSettingsChannel() > 0);
}

std::string TAnalyserWndLink::ReadoutText()
{
    if (Plot->IsReadoutPending())
        Plot->ReadoutStep();
    return Plot->GetReadoutFields();
}

void TAnalyserWndLink::GetReadoutText(char* buffer, std::int32_t length)
{
    CopyTextOut(ReadoutText(), buffer, length);
}

std::int32_t TAnalyserWndLink::Draw(TWndDraw& draw, std::int32_t top, std::int32_t scale)
{
    return Plot->DrawStrip(draw, top, scale);
}

void TAnalyserWndLink::Rerun()
{
    if (!View)
        return;
    // Bound channel 0 means no channel yet, so the view picks one from the set; otherwise Rebind
    // runs.
    if (View->GetBoundChannel() == 0) {
        View->BindFromSet(Layer.GetMultiCh());
        return;
    }
    View->Rebind();
}

std::string TAnalyserWndLink::Name()
{
    return View ? View->Title() : std::string();
}

void TAnalyserWndLink::GetAnalyserName(char* buffer, std::int32_t length)
{
    CopyTextOut(Name(), buffer, length);
}

bool TAnalyserWndLink::IsBusy()
{
    return Plot->IsComputing() || Plot->IsReadoutPending();
}

bool TAnalyserWndLink::SameAnalyser(IWaveAnalyser* other)
{
    return View && View->SameAs(other);
}

void TAnalyserWndLink::Refresh()
{
    if (View)
        View->Recompute();
}

bool TAnalyserWndLink::Save(const char* fileName, std::int32_t format)
{
    return View && View->Save(fileName, format);
}

} // namespace vk27
