/*
 * Forwards the main window's calls to its child windows and runs the stack of channel plots. The
 * control links are thin: each makes its support object in the constructor and passes calls on to
 * it. TMultiChLink does the real work: SetChannelCount grows the stack, RemoveSurplus shrinks it,
 * AttachChannels pairs panes with the set's channels and Move divides the area. Created counts the
 * filled slots of Panes, while Requested holds the count last asked for, so the two differ between
 * a smaller request and RemoveSurplus. Layout runs these steps in that order.
 */
#include "ui/VK27Link.h"

#include "ui/ChSelectSup.h"
#include "ui/CursorSup.h"
#include "ui/ScaleSup.h"
#include "ui/ScrollSup.h"
#include "ui/ZoomSup.h"

#include <algorithm>
#include <climits>

namespace vk27 {

// Channels count from 1 and index 0 stands for the set's selected one, so with 4 channels the
// indexes 0 to 4 pass and 5 gives null.
IWaveObj* LinkChannel(IMultiCh* set, std::int32_t index)
{
    if (set == nullptr)
        return nullptr;
    IMultiWaveObj* channels = set->GetReader();
    if (channels == nullptr || index < 0 || index > channels->GetChannelCount())
        return nullptr;
    return channels->GetChannel(index == 0 ? set->GetSelected() : index);
}

TChSelectLink::TChSelectLink(std::int32_t id, IMultiCh* set)
    : TWndLinkOf<IChSelect>(New<TChSelectSup>()), Id(id), Set(set)
{
}

// The cast needs no check because the constructor fills Sup with a TChSelectSup.
TChSelectSup& TChSelectLink::Selector() const
{
    return static_cast<TChSelectSup&>(*Sup);
}

// The size arguments are left unnamed because the selector is made from position, id and parent
// alone.
bool TChSelectLink::Create(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, TWndHandle parent)
{
    return Selector().CreateSelector(x, y, Id, parent);
}

void TChSelectLink::SetChannel(std::int32_t index)
{
    Selector().SetCurrent(index);
}

std::int32_t TChSelectLink::GetChannel()
{
    return Selector().GetCurrent();
}

void TChSelectLink::SetChannelCount(std::int32_t count)
{
    Selector().SetChannelCount(count);
}

TCursorCtlLink::TCursorCtlLink(std::int32_t id, IMultiCh* set) : TControlLink(New<TCursorSup>(), id, set) {}

// Writes back the position just read, so the cursor stays where it is; without a followed wave
// nothing happens.
void TCursorCtlLink::ReassertCursor1()
{
    if (IWaveObj* wave = Control().GetWave())
        wave->SetCursor1(wave->GetCursor1());
}

void TCursorCtlLink::ReassertCursor2()
{
    if (IWaveObj* wave = Control().GetWave())
        wave->SetCursor2(wave->GetCursor2());
}

void TCursorCtlLink::StepCursor(std::int32_t n)
{
    Control().NudgeCursor(n);
}

TScaleCtlLink::TScaleCtlLink(std::int32_t id, IMultiCh* set) : TControlLink(New<TScaleSup>(), id, set) {}

void TScaleCtlLink::AttachChannel(std::int32_t index)
{
    // An index outside the set leaves the control as it is.
    if (IWaveObj* wave = LinkChannel(Set.Get(), index))
        Control().Attach(wave);
}

void TScaleCtlLink::StepScale(std::int32_t n)
{
    Control().NudgeScale(n);
}

TScrollCtlLink::TScrollCtlLink(std::int32_t id, IMultiCh* set, TUpdList* list)
    : TControlLink(New<TScrollSup>(), id, set)
{
    Control().SetUpdList(list);
}

TZoomCtlLink::TZoomCtlLink(std::int32_t id, IMultiCh* set) : TControlLink(New<TZoomSup>(), id, set) {}

void TZoomCtlLink::ZoomIn()
{
    Control().ZoomIn();
}

void TZoomCtlLink::ZoomOut()
{
    Control().ZoomOut();
}

TRect SpectrumWindowRect(const TRect& desktop)
{
    constexpr std::int32_t kWidth = 624;
    constexpr std::int32_t kHeight = 280;
    constexpr std::int32_t kAboveBottom = 310;
    // The sums run in 64 bits so that extreme desktop edges can't overflow. For a desktop from 0
    // to 1920 with its bottom at 1080, left is (1920 - 624) / 2 = 648 and top is 1080 - 310 = 770,
    // giving 648, 770, 1272, 1050.
    const std::int64_t left = (static_cast<std::int64_t>(desktop.Left) + desktop.Right - kWidth) / 2;
    const std::int64_t top = static_cast<std::int64_t>(desktop.Bottom) - kAboveBottom;
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX - 1024));
    };
    return TRect{clamp(left), clamp(top), clamp(left + kWidth), clamp(top + kHeight)};
}

TMultiChLink::~TMultiChLink()
{
    // The list stops before the panes let go of it; the references in Panes are dropped
    // afterwards, when the members are destroyed.
    UpdList.Stop();
    for (std::int32_t i = 0; i < Created; ++i)
        ReleasePane(*Panes[static_cast<std::size_t>(i)]);
}

// Cuts the pane's ties to its channel and to UpdList before its window goes, since another holder
// may keep the pane alive longer than this link.
void TMultiChLink::ReleasePane(TWaveSup& pane)
{
    pane.AttachChannel(nullptr);
    pane.SetUpdateThread(nullptr);
    // A pane that someone else still holds goes on with a list of its own.
    pane.SetUpdList(nullptr);
    pane.DestroyPlatformWindow();
}

void TMultiChLink::SetReadoutKind(const std::string& kind)
{
    ReadoutKind = kind;
    for (std::int32_t i = 0; i < Created; ++i)
        Panes[static_cast<std::size_t>(i)]->SetReadoutKind(kind, i + 1);
}

// Only ever adds panes. A count below Created is just recorded, so asking for 2 with 4 panes
// leaves all 4 until RemoveSurplus.
void TMultiChLink::SetChannelCount(std::int32_t n)
{
    if (n > kMaxPanes || n < 0)
        return;
    while (Created < n) {
        TRef<TWaveSup> pane(New<TWaveSup>());
        pane->SetPopup("Wave plot", [this](TWaveSup& plot) {
            if (PlotDialog)
                PlotDialog(plot);
        });
        pane->SetUpdList(&UpdList);
        // Only the first pane paces the list. After a full Close the next first pane takes over
        // this role, because Created is 0 again.
        if (Created == 0)
            pane->SetUpdateThread(&UpdList);
        pane->SetReadoutKind(ReadoutKind, Created + 1);
        // Without a parent the pane exists but has no window. The 1 x 1 size is a placeholder
        // until Move places it.
        if (!Parent.IsNone()) {
            pane->CreateOwnDCChild(0, kPaneTop, 1, 1, Parent);
            pane->Show(true);
        }
        Panes[static_cast<std::size_t>(Created)] = pane;
        ++Created;
    }
    Requested = n;
}

void TMultiChLink::RemoveSurplus()
{
    // Panes go from the last to the first, so pane 1, which paces the list, outlives the others.
    // Created drops first, so the pane being released is already outside the valid range.
    while (Created > Requested) {
        --Created;
        TRef<TWaveSup>& pane = Panes[static_cast<std::size_t>(Created)];
        ReleasePane(*pane);
        pane.Reset(nullptr);
    }
}

TWaveSup* TMultiChLink::GetPane(std::int32_t i) const
{
    if (i < 1 || i > Created)
        return nullptr;
    return Panes[static_cast<std::size_t>(i - 1)].Get();
}

TWaveObjSup* TMultiChLink::GetWaveObject(std::int32_t i) const
{
    TWaveSup* pane = GetPane(i);
    return pane != nullptr ? pane->GetChannel() : nullptr;
}

// Must run again whenever panes are added or the set's channels change, since panes don't look up
// their channel themselves.
void TMultiChLink::AttachChannels()
{
    for (std::int32_t i = 1; i <= Created; ++i) {
        TWaveObj* channel = Set != nullptr ? Set->GetChannel(i) : nullptr;
        // The set's channels are made by CreateChannel; anything else is shown as no channel.
        Panes[static_cast<std::size_t>(i - 1)]->AttachChannel(dynamic_cast<TWaveObjSup*>(channel));
    }
}

void TMultiChLink::Close()
{
    // A request for 0 makes every pane surplus. Parent is kept, so a later Layout can build panes
    // with windows again.
    SetChannelCount(0);
    RemoveSurplus();
}

void TMultiChLink::Show(bool visible)
{
    for (std::int32_t i = 0; i < Created; ++i)
        Panes[static_cast<std::size_t>(i)]->Show(visible);
}

// Pane 1 stands for the whole stack, as it is made first and removed last.
bool TMultiChLink::IsOpen()
{
    return Created > 0 && Panes[0]->HasWindow();
}

void TMultiChLink::Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // Without a pane there is nothing to stack (and nothing to divide the height by).
    const std::int32_t n = Created;
    // Returns before the rectangle is stored or passed to the set, so a move of an empty stack
    // leaves no trace.
    if (n <= 0)
        return;
    Rect[0] = x;
    Rect[1] = y;
    Rect[2] = width;
    Rect[3] = height;
    if (Set != nullptr)
        Set->SetPlotRect(x, y, width, height);
    const std::int64_t h = std::max(0, height);
    for (std::int32_t i = 1; i <= n; ++i) {
        // 64-bit: a tall area times 32 panes stays exact.
        const std::int32_t top = y + static_cast<std::int32_t>(h * (i - 1) / n);
        // Each bottom uses the same formula as the next pane's top, so rounding leaves no gap or
        // overlap. A height of 100 over 3 panes gives edges 0, 33, 66, 100, and the last pane
        // takes the spare pixel.
        const std::int32_t bottom = y + static_cast<std::int32_t>(h * i / n);
        Panes[static_cast<std::size_t>(i - 1)]->Place(x, top, std::max(0, width), bottom - top);
    }
}

bool TMultiChLink::Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          TWndHandle parent)
{
    Parent = parent;
    if (!Parent.IsNone())
        SetChannelCount(1);
    AttachChannels();
    Move(x, y, width, height);
    return true;
}

std::int32_t TMultiChLink::DrawStrips(TWndDraw& draw, std::int32_t top, std::int32_t scale)
{
    // Surplus panes awaiting removal are left out: with 2 requested and 4 created, only 2 strips
    // are drawn.
    const std::int32_t n = std::min(GetChannelCount(), Created);
    for (std::int32_t i = 0; i < n; ++i) {
        TWaveSup& pane = *Panes[static_cast<std::size_t>(i)];
        // A pane whose window is hidden is not part of the picture.
        if (pane.HasWindow() && !pane.IsVisible())
            continue;
        top = pane.DrawStrip(draw, top, scale);
    }
    return top;
}

std::int32_t TMultiChLink::DrawTimeAxis(TWndDraw& draw, std::int32_t top, std::int32_t scale)
{
    if (Created <= 0)
        return top;
    return Panes[0]->DrawTimeAxis(draw, top, scale);
}

TWaveObj* TMultiChLink::CreateChannel()
{
    return New<TWaveObjSup>();
}

void TMultiChLink::Layout(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::int32_t count)
{
    // The clamp matters because SetChannelCount ignores a count out of range; 40 becomes 32 here
    // instead of leaving the old count in force.
    SetChannelCount(std::clamp(count, 0, kMaxPanes));
    RemoveSurplus();
    AttachChannels();
    Move(x, y, width, height);
}

} // namespace vk27
