#include "ui/ZoomSup.h"

#include "text/Numbers.h"
#include "ui/framework/DlgCtl.h"

#include <algorithm>

namespace vk27 {

TZoomSup::TZoomSup() : Link(*this) {}

TZoomSup::~TZoomSup()
{
    Link.Watch(nullptr);
}

void TZoomSup::Attach(IWaveObj* wave)
{
    if (wave == Link.Watched())
        return;
    Depth = 0;
    Link.Watch(wave);
    UpdateText();
}

void TZoomSup::WindowCreated()
{
    const TRect client = GetClientRect();
    const std::int32_t width = std::max(0, client.Right - client.Left);
    Label = CreateLabel("", 0, 3, std::max(0, width - 34), 19, GetHandle());
    OutButton = CreateButton("-", std::max(0, width - 34), 0, 17, 22, GetHandle(), kZoomOut);
    InButton = CreateButton("+", std::max(0, width - 17), 0, 17, 22, GetHandle(), kZoomIn);
    Depth = 0;
    UpdateText();
}

void TZoomSup::CommandFrom(std::int32_t id, TWndHandle)
{
    if (id == kZoomIn)
        ZoomIn();
    else if (id == kZoomOut)
        ZoomOut();
}

void TZoomSup::ZoomIn()
{
    IWaveObj* wave = Link.Watched();
    if (wave == nullptr || Depth >= kMaxDepth || wave->GetCount() <= 0)
        return;
    const std::int32_t first = wave->GetViewFirst();
    const std::int32_t last = wave->GetViewLast();
    const std::int32_t c1 = wave->GetCursor1();
    const std::int32_t c2 = wave->GetCursor2();
    if (c1 >= c2 || (first >= c1 && c2 >= last))
        return;
    ZoomFirst[static_cast<std::size_t>(Depth)] = first;
    ZoomLast[static_cast<std::size_t>(Depth)] = last;
    ++Depth;
    Zooming = true;
    wave->SetView(c1, c2, c1, c2);
    Zooming = false;
}

void TZoomSup::ZoomOut()
{
    IWaveObj* wave = Link.Watched();
    if (wave == nullptr)
        return;
    const std::int32_t a = wave->GetViewFirst();
    const std::int32_t b = wave->GetViewLast();
    if (Depth == 0) {
        // Nothing to go back to: the cursors go to the edges of what is shown.
        wave->SetView(a, b, a, b);
        return;
    }
    --Depth;
    const std::int32_t e = ZoomFirst[static_cast<std::size_t>(Depth)];
    const std::int32_t d =
        std::min(ZoomLast[static_cast<std::size_t>(Depth)], std::max(0, wave->GetCount() - 1));
    const std::int32_t c = e < d ? e : 0;
    Zooming = true;
    wave->SetView(c, d, a, b);
    Zooming = false;
}

void TZoomSup::ViewChanged()
{
    IWaveObj* wave = Link.Watched();
    if (wave != nullptr && !Zooming) {
        const bool whole = wave->GetViewFirst() <= 0 && wave->GetViewLast() >= wave->GetCount() - 1;
        // A view set from elsewhere (a preset, a scroll) counts as one level back to the whole.
        if (Depth == 0 && !whole) {
            ZoomFirst[0] = 0;
            ZoomLast[0] = std::max(0, wave->GetCount() - 1);
            Depth = 1;
        } else if (Depth > 0 && whole) {
            Depth = 0;
        }
    }
    UpdateText();
}

void TZoomSup::UpdateText()
{
    IWaveObj* wave = Link.Watched();
    Text.clear();
    if (wave != nullptr) {
        const double ms =
            (static_cast<double>(wave->GetCursor2()) - wave->GetCursor1()) * wave->GetSamplePeriod();
        Text = FormatReal(ms, 0, 1) + " ms";
    }
    if (!Label.IsNone())
        SetControlText(Label, Text);
}

} // namespace vk27
