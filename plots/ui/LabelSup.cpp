/*
 * Draws a strip of labels aligned with the wave plots and fills it from a label file read in
 * steps. TLabelDraw paints from virtual operations that number labels from 1, and places
 * everything through Pix, which ResetPix and ViewChanged keep on the wave's view. TLabelSup
 * answers those operations from Store. A new wave or file name goes through StartReading, which
 * either lists Reader on the update list, so that ReadStep runs until Store has finished, or reads
 * everything at once. Reader is taken off the list before Store changes its file, and when the
 * strip loses its wave or window.
 */
#include "plots/ui/LabelSup.h"

#include "text/Numbers.h"
#include "ui/WaveBase.h"

#include <algorithm>

namespace vk27 {
namespace {

constexpr TColour kBlack = RGB(0, 0, 0);
constexpr TColour kLightGrey = RGB(192, 192, 192);
// Device drawing, per unit of scale: ticks, their feet, the text below them.
constexpr std::int32_t kDeviceTick = 12;
constexpr std::int32_t kDeviceFoot = 8;
constexpr std::int32_t kDeviceFont = 30;

std::string FileNameOf(IWaveObj& wave)
{
    // A wave without an image gives an empty name, which ImageChanged compares and attaches like
    // any other.
    IWaveImg* image = wave.GetImage();
    if (image == nullptr)
        return {};
    char name[1024] = {};
    image->GetFileName(name, sizeof name);
    return name;
}

} // namespace

std::int32_t TLabelDraw::ColumnOf(std::int32_t sample)
{
    return Pix.ColumnOf(sample);
}

void TLabelDraw::ResetPix()
{
    // The column count is kept at 1 or more even for a client area of no width, while Height may
    // be 0, in which case no text fits and only ticks are drawn.
    const TRect client = GetClientRect();
    Height = std::max(0, client.Bottom - client.Top);
    // The plots' own column count, so that a label sits under the samples it marks.
    Pix.SetColumnCount(std::clamp(client.Right - client.Left, 1, TWaveBase::kMaxWidth));
    if (IWaveObj* wave = GetWave())
        Pix.SetRange(wave->GetViewFirst(), wave->GetViewLast());
    else
        Pix.SetRange(0, 0);
}

void TLabelDraw::Resized()
{
    ResetPix();
    InvalidateAll();
}

void TLabelDraw::ViewChanged()
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return;
    bool changed = false;
    bool redraw = false;
    std::int32_t shift = 0;
    Pix.UpdateRange(wave->GetCount(), wave->GetViewFirst(), wave->GetViewLast(), changed, redraw, shift);
    const std::int32_t width = Pix.ColumnCount();
    // Scrolling helps only while part of the old picture stays visible: on a strip 800 columns
    // wide a shift of 799 still leaves one column, a shift of 800 leaves none and everything is
    // painted again.
    if (!redraw && shift != 0 && shift > -width && shift < width && GetWindow() != nullptr) {
        // Scrolled: only the band uncovered is painted again.
        GetWindow()->ScrollContent(shift);
        return;
    }
    if (changed || redraw)
        InvalidateAll();
}

void TLabelDraw::Detach()
{
    Pix.SetRange(0, 0);
    InvalidateAll();
}

void TLabelDraw::PaintTick(TWndDraw& draw, std::int32_t column, std::int32_t height, std::int32_t foot)
{
    // ColumnOf answers -1 or the width for a sample out of view, so this test drops those ticks
    // instead of piling them up at the edges. The sign of foot gives its direction: negative
    // points left, for a start, positive right, for an end.
    if (column < 0 || column >= Pix.ColumnCount())
        return;
    draw.Line(column, 0, column, height);
    draw.Line(column, height, column + foot, height);
}

void TLabelDraw::PaintLabel(TWndDraw& draw, std::int32_t i, std::int32_t height)
{
    const std::int32_t start = LabelStart(i);
    const std::int32_t end = LabelEnd(i);
    PaintTick(draw, ColumnOf(start), kTickHeight, -kFootWidth);
    PaintTick(draw, ColumnOf(end), kTickHeight, kFootWidth);
    std::string text;
    LabelText(i, text);
    if (text.empty())
        return;
    // The sum is taken in 64 bits because two large sample numbers could overflow 32. Samples 100
    // and 201 give 150. The middle is found in samples, not columns, so a label partly out of view
    // keeps its text at its true centre.
    const std::int32_t middle = ColumnOf(static_cast<std::int32_t>((std::int64_t{start} + end) / 2));
    const std::int32_t width = draw.TextWidth(text);
    const std::int32_t x = middle - width / 2;
    const std::int32_t y = kTickHeight + 1;
    // Only a text the strip holds whole: a cut one would read as another word.
    if (middle < 0 || x < 0 || x + width > Pix.ColumnCount() || y + draw.TextHeight(text) > height)
        return;
    draw.TextOut(text, x, y);
}

void TLabelDraw::Paint(TWndDraw& draw, const TRect& rect)
{
    draw.FillRect(rect, TBrush{kLightGrey});
    if (GetWave() == nullptr)
        return;
    draw.UseStandardFont();
    draw.SetPen(1, kBlack);
    draw.SetTextColour(kBlack);
    draw.SetBkColour(kLightGrey);
    const std::int32_t count = LabelCount();
    for (std::int32_t i = 1; i <= count; ++i)
        PaintLabel(draw, i, Height);
    // Pending marks use the taller tick, so they stand out from a finished label at the same
    // column.
    if (PendingStart() >= 0)
        PaintTick(draw, ColumnOf(PendingStart()), kPendingTickHeight, -kFootWidth);
    if (PendingEnd() >= 0)
        PaintTick(draw, ColumnOf(PendingEnd()), kPendingTickHeight, kFootWidth);
}

std::int32_t TLabelDraw::DrawLabels(TWndDraw& draw, std::int32_t top, std::int32_t scale)
{
    // Columns are found on the screen's map and then multiplied by k, so the output keeps the
    // strip's current view and needs ResetPix to have run for it.
    const std::int32_t k = std::max(1, scale);
    std::int32_t tallest = 0;
    if (GetWave() != nullptr) {
        draw.SetPen(k, kBlack);
        draw.SetTextColour(kBlack);
        draw.SetBkTransparent(true);
        draw.SetFontHeight(kDeviceFont * k);
        const std::int32_t width = Pix.ColumnCount();
        const std::int32_t tick = kDeviceTick * k;
        const std::int32_t foot = kDeviceFoot * k;
        auto line = [&](std::int32_t column, std::int32_t outward) {
            if (column < 0 || column >= width)
                return;
            const std::int32_t x = column * k;
            draw.Line(x, top, x, top + tick);
            draw.Line(x, top + tick, x + outward * foot, top + tick);
        };
        const std::int32_t count = LabelCount();
        for (std::int32_t i = 1; i <= count; ++i) {
            const std::int32_t start = LabelStart(i);
            const std::int32_t end = LabelEnd(i);
            line(ColumnOf(start), -1);
            line(ColumnOf(end), 1);
            std::string text;
            LabelText(i, text);
            const std::int32_t middle = ColumnOf(static_cast<std::int32_t>((std::int64_t{start} + end) / 2));
            // Unlike PaintLabel, this tests only the centre: a text may reach past the left or
            // right edge here.
            if (text.empty() || middle < 0 || middle >= width)
                continue;
            draw.TextOut(text, middle * k - draw.TextWidth(text) / 2, top + tick);
            tallest = std::max(tallest, draw.TextHeight(text));
        }
    }
    // The strip's scaled height is the least that is returned. With k = 2, Height 20 and text 60
    // high, the result is max(40, 60 + 24) = 84.
    return std::max(Height * k, tallest + kDeviceTick * k);
}

void TLabelDraw::ContextMenu(std::int32_t x, std::int32_t y)
{
    if (GetWindow() == nullptr)
        return;
    std::unique_ptr<TGenPopup> popup = GetWindow()->NewPopup();
    popup->AddItem(kChooseItem, "Label");
    popup->AddItem(kMarkItem, "Mark label");
    switch (popup->Track(x, y)) {
    case kChooseItem:
        ChooseFile(true);
        break;
    case kMarkItem:
        MarkLabel();
        break;
    default:
        break;
    }
}

TLabelSup::TLabelSup() : Reader(*this) {}

TLabelSup::~TLabelSup() = default;

void TLabelSup::SetUpdList(TUpdList* list)
{
    // Must be asked before RemoveFrom, which ends the membership. A waiting reading step thus
    // moves to the new list, and a finished one is not started again.
    const bool listed = Reader.List() != nullptr;
    Reader.RemoveFrom(0);
    List = list;
    if (listed && List != nullptr)
        Reader.AddTo(*List, 0);
}

void TLabelSup::StartReading()
{
    // Store must already have its file name. When it has nothing to read, the strip is still
    // repainted, so that labels of the previous file disappear.
    if (!Store.IsReading()) {
        InvalidateAll();
        return;
    }
    if (List != nullptr)
        Reader.AddTo(*List, 0);
    else
        ReadStep();
}

void TLabelSup::ReadStep()
{
    if (List == nullptr)
        Store.ReadAll();
    else
        Store.ReadMore();
    // Once Store has finished, the step leaves the list and is not run again. The repaint below
    // follows each step, so labels appear while the rest is still being read.
    if (!Store.IsReading())
        Reader.RemoveFrom(0);
    InvalidateAll();
}

void TLabelSup::ImageChanged(bool reset)
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return;
    Store.SetTimeStep(wave->GetSamplePeriod());
    ResetPix();
    const std::string name = FileNameOf(*wave);
    // An unchanged name keeps the labels already read and costs only a repaint; reset forces a new
    // read even then.
    if (reset || name != WaveName) {
        WaveName = name;
        Reader.RemoveFrom(0);
        Store.AttachWave(name);
        StartReading();
        return;
    }
    InvalidateAll();
}

void TLabelSup::Detach()
{
    Reader.RemoveFrom(0);
    // With the name forgotten, the next ImageChanged reads the file again even if the same named
    // wave returns.
    WaveName.clear();
    TLabelDraw::Detach();
}

void TLabelSup::WindowDestroyed()
{
    Reader.RemoveFrom(0);
    TLabelDraw::WindowDestroyed();
}

void TLabelSup::SetLabelFile(const std::string& name)
{
    Reader.RemoveFrom(0);
    Store.SetLabelFile(name);
    StartReading();
}

bool TLabelSup::MarkPending()
{
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return false;
    Store.SetTimeStep(wave->GetSamplePeriod());
    if (!Store.MarkLabel(wave->GetCursor1(), wave->GetCursor2()))
        return false;
    Reader.RemoveFrom(0);
    // The label just made is the last one, number GetCount(), so its End is where the first cursor
    // goes.
    wave->SetCursor1(Store.GetLabel(Store.GetCount()).End);
    InvalidateAll();
    return true;
}

std::vector<std::string> TLabelSup::ReadoutLines()
{
    std::vector<std::string> lines;
    IWaveObj* wave = GetWave();
    if (wave == nullptr)
        return lines;
    // Finishes any reading still under way, so that the lines cover the whole file and not just
    // the steps run so far.
    Store.ReadAll();
    const std::int32_t first = std::min(wave->GetCursor1(), wave->GetCursor2());
    const std::int32_t last = std::max(wave->GetCursor1(), wave->GetCursor2());
    const double step = Store.GetTimeStep();
    for (std::int32_t i = 1; i <= Store.GetCount(); ++i) {
        const TLabelStore::TLabel& label = Store.GetLabel(i);
        // Cursors and label ends may each be in either order, hence min and max. Touching counts
        // as overlap: for cursors 100 and 200, a label 50 to 100 is listed and one 50 to 99 is
        // not.
        if (std::max(label.Start, label.End) < first || std::min(label.Start, label.End) > last)
            continue;
        lines.push_back("Label\t" + FormatReal(label.Start * step, 0, 3) + "\t" +
                        FormatReal(label.End * step, 0, 3) + "\tms\t" + label.Text);
    }
    return lines;
}

} // namespace vk27
