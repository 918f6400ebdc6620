#include "ui/VK27Link.h"

#include <algorithm>

namespace vk27 {

TWndLink::~TWndLink()
{
    Close();
}

void TWndLink::Close()
{
    if (Sup)
        Sup->DestroyPlatformWindow();
}

void TWndLink::Show(bool visible)
{
    if (Sup)
        Sup->Show(visible);
}

bool TWndLink::IsOpen()
{
    return Sup && Sup->HasWindow();
}

void TWndLink::Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (Sup)
        Sup->Place(x, y, std::max(0, width), std::max(0, height));
}

bool TWndLink::Create(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      TWndHandle parent)
{
    return Sup && Sup->CreateChild(x, y, std::max(1, width), std::max(1, height), parent, this);
}

TMultiChLink::~TMultiChLink()
{
    UpdList.Stop();
    for (std::int32_t i = 0; i < Created; ++i)
        ReleasePane(*Panes[static_cast<std::size_t>(i)]);
}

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
        if (Created == 0)
            pane->SetUpdateThread(&UpdList);
        pane->SetReadoutKind(ReadoutKind, Created + 1);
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
    SetChannelCount(0);
    RemoveSurplus();
}

void TMultiChLink::Show(bool visible)
{
    for (std::int32_t i = 0; i < Created; ++i)
        Panes[static_cast<std::size_t>(i)]->Show(visible);
}

bool TMultiChLink::IsOpen()
{
    return Created > 0 && Panes[0]->HasWindow();
}

void TMultiChLink::Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    Rect[0] = x;
    Rect[1] = y;
    Rect[2] = width;
    Rect[3] = height;
    if (Set != nullptr)
        Set->SetPlotRect(x, y, width, height);
    const std::int32_t n = Created;
    if (n <= 0)
        return;
    const std::int64_t h = std::max(0, height);
    for (std::int32_t i = 1; i <= n; ++i) {
        // 64-bit: a tall area times 32 panes stays exact.
        const std::int32_t top = y + static_cast<std::int32_t>(h * (i - 1) / n);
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
    SetChannelCount(std::clamp(count, 0, kMaxPanes));
    RemoveSurplus();
    AttachChannels();
    Move(x, y, width, height);
}

} // namespace vk27
