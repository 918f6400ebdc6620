#include "ui/WaveSup.h"

#include "timedomain/WReadout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vk27 {

namespace {

constexpr TColour kInRange = vk27::RGB(192, 192, 192);
constexpr TColour kOutRange = vk27::RGB(128, 128, 128);
constexpr TColour kMidGrey = vk27::RGB(160, 160, 164);
constexpr TColour kDarkGrey = vk27::RGB(128, 128, 128);
constexpr TColour kYellow = vk27::RGB(255, 255, 0);
constexpr std::int32_t kReadoutDelayMs = 200;
constexpr std::int32_t kPopupAction = 10001;
constexpr std::int32_t kScaleUp = 10002;
constexpr std::int32_t kScaleDown = 10003;

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

/// Round to nearest (ties to even) into a clamped 64-bit value; NaN is 0.
std::int64_t Round64(double v)
{
    if (!(v == v))
        return 0;
    constexpr double kLimit = 4.0e18;
    return static_cast<std::int64_t>(std::nearbyint(std::clamp(v, -kLimit, kLimit)));
}

} // namespace

std::int32_t TStripScale::RowOf(std::int32_t count) const
{
    return Clamp32((static_cast<std::int64_t>(OffsetZero) - static_cast<std::int64_t>(H1) * count) / S);
}

TStripScale MakeStripScale(std::int32_t height, std::int32_t scaleExp, std::int32_t resolutionBits,
                           double range, double offset, std::int32_t pan16, double yTic, bool refOn,
                           double refLevel)
{
    TStripScale s;
    const std::int32_t exp = std::clamp(scaleExp, 3, 14);
    const std::int32_t res = std::clamp(resolutionBits, 1, 16);
    s.S = 1 << (exp + 2);
    s.H1 = std::max(0, height - 1);
    double r = std::fabs(range);
    if (!(r > 0.0) || !std::isfinite(r))
        r = 1.0;
    std::int64_t pan = pan16;
    if (res < 16)
        pan /= (std::int64_t{1} << (16 - res));
    const std::int64_t full = std::int64_t{1} << res;
    const std::int64_t half = full / 2;
    const std::int64_t h1 = s.H1;
    const std::int64_t zero = (h1 - ((half + pan) * h1) / full) * s.S;
    s.Zero = Clamp32(zero);
    const std::int64_t offsetZero =
        Round64(offset * static_cast<double>(h1) * static_cast<double>(full) / r) + zero;
    s.OffsetZero = Clamp32(offsetZero);
    s.TopRow = Clamp32((offsetZero - half * h1) / s.S);
    s.BottomRow = Clamp32((offsetZero + half * h1) / s.S);
    s.RefRow = -1;
    if (refOn) {
        const std::int64_t level = Round64(static_cast<double>(full) * refLevel / r);
        // Clamped so that the product stays far inside 64 bits.
        const std::int64_t clampedLevel =
            std::clamp<std::int64_t>(level, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
        s.RefRow = Clamp32((zero - h1 * clampedLevel) / s.S);
        if (s.RefRow < 0)
            s.RefRow = -1;
    }
    if (yTic > 0.0 && std::isfinite(yTic)) {
        const std::int64_t tic =
            std::clamp<std::int64_t>(Round64(yTic * static_cast<double>(full) / r), 0, std::int64_t{1} << 40);
        const double step = static_cast<double>(h1 * tic);
        s.GridStep = static_cast<float>(std::max(step, static_cast<double>(s.S)));
    }
    return s;
}

std::int32_t TWaveObjSup::GetPixelCount()
{
    return Plot != nullptr ? Plot->GetPixView().ColumnCount() : 1024;
}

std::int32_t TWaveObjSup::SampleToPixel(std::int32_t index)
{
    return Plot != nullptr ? Plot->GetPixView().ColumnOf(index) : TWaveObj::SampleToPixel(index);
}

std::int32_t TWaveObjSup::PixelToSample(std::int32_t pixel)
{
    return Plot != nullptr ? Plot->GetPixView().SampleAt(pixel) : TWaveObj::PixelToSample(pixel);
}

void TWaveSup::TLink::Detach()
{
    TWaveView::Detach();
    Owner.ChannelGone();
}

TWaveSup::TWaveSup() : Link(*this), ReadoutTimer([this](TInvokeTimer&) { ReadoutStep(); })
{
    PixView.SetColumnCount(1024);
}

TWaveSup::~TWaveSup()
{
    ReadoutTimer.Stop();
    AttachChannel(nullptr);
}

void TWaveSup::AttachChannel(TWaveObjSup* channel)
{
    if (channel == Channel.Get())
        return;
    if (Channel) {
        Link.Watch(nullptr);
        if (Channel->GetPlot() == this)
            Channel->SetPlot(nullptr);
    }
    Channel.Reset(channel);
    if (!Channel)
        return;
    Channel->SetPlot(this);
    Link.Watch(Channel.Get());
    PixView.SetRange(Channel->GetViewFirst(), Channel->GetViewLast());
    Readout.Reset(nullptr);
    if (!ReadoutKind.empty())
        Readout.Reset(NewReadoutByName(ReadoutKind, TReadoutHost::MainPlot, ReadoutChannel));
    FullRecompute();
    PostponeReadout();
}

void TWaveSup::ChannelGone()
{
    if (Channel && Channel->GetPlot() == this)
        Channel->SetPlot(nullptr);
    Channel.Reset(nullptr);
    ComputedColumns = 0;
    RedrawBitmap();
    InvalidateAll();
}

void TWaveSup::SetReadoutKind(const std::string& kind, std::int32_t channelNumber)
{
    ReadoutKind = kind;
    ReadoutChannel = channelNumber;
    Readout.Reset(NewReadoutByName(kind, TReadoutHost::MainPlot, channelNumber));
    if (!Readout)
        ShowReadoutText("");
    PostponeReadout();
}

void TWaveSup::SetPopup(const std::string& text, std::function<void(TWaveSup&)> action)
{
    PopupText = text;
    PopupAction = std::move(action);
}

void TWaveSup::WindowCreated()
{
    Resized();
}

void TWaveSup::WindowDestroyed()
{
    ReadoutTimer.Stop();
}

void TWaveSup::Resized()
{
    const TRect client = GetClientRect();
    // A client area smaller than nothing (a parent squeezed below its margins) counts as empty.
    const std::int32_t w = std::max(0, client.Right - client.Left);
    const std::int32_t h = std::max(0, client.Bottom - client.Top);
    Height = h;
    Width = h == 0 ? 0 : std::min(w, kMaxWidth);
    PixView.SetColumnCount(Width);
    if (Width > 0 && Height > 0)
        Bitmap.Resize(Width, Height);
    FullRecompute();
    InvalidateAll();
}

std::int32_t TWaveSup::Conv(std::int32_t sample) const
{
    if (!Channel)
        return sample;
    double ratio = 1.0;
    IWaveImg* image = Channel->GetImage();
    const double own = Channel->GetSamplePeriod();
    const double imagePeriod = image != nullptr ? image->GetSamplePeriod() : 0.0;
    if (own > 0.0 && imagePeriod > 0.0 && std::isfinite(own / imagePeriod))
        ratio = own / imagePeriod;
    return Clamp32(
        static_cast<std::int64_t>(std::trunc(std::clamp(ratio * sample, -2147483648.0, 2147483647.0))));
}

void TWaveSup::SetupScale()
{
    if (!Channel)
        return;
    IWaveImg* image = Channel->GetImage();
    char name[64] = {};
    image->GetChannelName(name, sizeof name);
    NotF0 = std::strcmp(name, "F0") != 0;
    CursorFlags = !Channel->IsLinked();
    const std::int32_t kind = Channel->GetDrawMode();
    TraceColour = kind == 3   ? vk27::RGB(128, 128, 0)
                  : kind == 6 ? vk27::RGB(0, 128, 128)
                              : vk27::RGB(0, 128, 0);
    Scale = MakeStripScale(Height, Channel->GetYExp(), image->GetLog2Range(), image->GetRange(),
                           image->GetOffset(), Channel->GetYShift(), Channel->GetYTic(),
                           Channel->GetShowRefLevel(), Channel->GetRefLevel());
    UpdateLabel();
}

void TWaveSup::UpdateLabel()
{
    LabelText.clear();
    if (!Channel)
        return;
    char name[64] = {};
    char units[32] = {};
    Channel->GetImage()->GetChannelName(name, sizeof name);
    Channel->GetImage()->GetUnits(units, sizeof units);
    LabelText = name;
    if (units[0] == '\0')
        return;
    if (LabelText.empty()) {
        LabelText = units;
        return;
    }
    LabelText.append(" (").append(units).append(")");
}

void TWaveSup::ComputeColumns(std::int32_t from, std::int32_t to)
{
    if (!Channel || Width <= 0)
        return;
    to = std::min(to, Width);
    IWaveImg* image = Channel->GetImage();
    // Columns are computed in one go here: the image is pulled up to the last shown sample.
    const std::int32_t want = std::min(Conv(PixView.SampleAt(to)), image->GetCount()) - image->GetFilled();
    if (want > 0)
        image->Fill(want);
    const bool inverted = image->GetRange() < 0.0;
    for (std::int32_t c = std::max(0, from); c < to; ++c) {
        const std::int32_t first = Conv(PixView.SampleAt(c));
        const std::int32_t end = Conv(PixView.SampleAt(c + 1));
        std::int16_t lo = std::numeric_limits<std::int16_t>::max();
        std::int16_t hi = std::numeric_limits<std::int16_t>::min();
        // A column narrower than a sample still shows the sample it lies in.
        const std::int32_t n = image->MinMax(lo, hi, first, std::max(end - 1, first));
        ColumnsScanned += 1;
        std::int32_t mn = n > 0 ? lo : std::numeric_limits<std::int32_t>::max();
        std::int32_t mx = n > 0 ? hi : std::numeric_limits<std::int32_t>::min();
        if (inverted && n > 0) {
            const std::int32_t t = mn;
            mn = -mx;
            mx = -t;
        }
        ColumnMin[static_cast<std::size_t>(c)] = mn;
        ColumnMax[static_cast<std::size_t>(c)] = mx;
    }
    ComputedColumns = std::max(ComputedColumns, to);
}

void TWaveSup::FullRecompute()
{
    ComputedColumns = 0;
    ColumnsScanned = 0;
    SetupScale();
    ComputeColumns(0, Width);
    UpdateCursorColumns();
    RedrawBitmap();
}

void TWaveSup::RedrawBitmap()
{
    TWndDraw* draw = nullptr;
    if (Width <= 0 || Height <= 0 || !BeginBitmapDraw(Bitmap, draw))
        return;
    const TStripScale& s = Scale;
    const std::int32_t top = std::clamp(s.TopRow, 0, Height);
    const std::int32_t bottom = std::clamp(s.BottomRow + 1, 0, Height);
    draw->FillRect(TRect{0, 0, Width, Height}, TBrush{kOutRange});
    if (bottom > top)
        draw->FillRect(TRect{0, top, Width, bottom}, TBrush{kInRange});
    if (Channel && s.GridStep > 0.0f) {
        draw->SetPen(1, kMidGrey);
        float acc = s.GridStep;
        for (std::int32_t k = 1; k < Height; ++k, acc += s.GridStep) {
            const std::int64_t d = static_cast<std::int64_t>(std::nearbyint(acc));
            const std::int32_t up = Clamp32((s.Zero - d) / s.S);
            const std::int32_t down = Clamp32((s.Zero + d) / s.S);
            const bool upOk = up >= 0 && up >= s.TopRow;
            const bool downOk = down < Height && down <= s.BottomRow;
            if (!upOk && !downOk)
                break;
            if (upOk)
                draw->Line(0, up, Width, up);
            if (downOk)
                draw->Line(0, down, Width, down);
        }
    }
    if (s.RefRow >= 0) {
        draw->SetPen(1, kYellow);
        for (std::int32_t row : {s.RefRow - 1, s.RefRow + 1, s.RefRow})
            draw->Line(0, row, Width, row);
    }
    const std::int32_t zeroRow = s.Zero / s.S;
    draw->SetPen(1, kDarkGrey);
    draw->Line(0, zeroRow, Width, zeroRow);
    draw->SetPen(1, TraceColour);
    const std::int32_t n = std::min(ComputedColumns, Width);
    for (std::int32_t c = 0; c < n; ++c) {
        const std::int32_t mn = ColumnMin[static_cast<std::size_t>(c)];
        const std::int32_t mx = ColumnMax[static_cast<std::size_t>(c)];
        if (mx < mn)
            continue;
        // In an F0 channel -32768 marks a missing value; a column that mixes both stays empty.
        if (!NotF0 && ((mn == -32768) != (mx == -32768)))
            continue;
        if (!NotF0 && mn == -32768)
            continue;
        const std::int32_t y1 = std::clamp(s.RowOf(mx), -1, Height);
        const std::int32_t y2 = std::clamp(s.RowOf(mn), -1, Height);
        draw->Line(c, y1, c, y2 + 1);
    }
    EndDraw(draw);
}

void TWaveSup::UpdateCursorColumns()
{
    if (!Channel) {
        InitialColumn = FinalColumn = MarkerColumn = -1;
        return;
    }
    InitialColumn = PixView.ColumnOf(Channel->GetCursor1());
    FinalColumn = PixView.ColumnOf(Channel->GetCursor2());
    MarkerColumn = PixView.ColumnOf(Channel->GetScrollPos());
}

void TWaveSup::DrawCursorsAndMarker(TWndDraw& draw)
{
    if (!Channel)
        return;
    draw.SetPen(1, vk27::RGB(0, 0, 0));
    if (MarkerColumn > 0 && MarkerColumn < Width && Channel->GetScrollPos() < Channel->GetCount())
        draw.Line(MarkerColumn, 0, MarkerColumn, Height);
    const auto drawCursor = [&](std::int32_t column, std::int32_t flagDirection) {
        if (column < 0 || column >= Width)
            return;
        draw.Line(column, 0, column, Height);
        if (CursorFlags)
            draw.Line(column, 0, column + flagDirection * kFlagWidth, 0);
    };
    drawCursor(InitialColumn, -1);
    drawCursor(FinalColumn, 1);
}

void TWaveSup::Paint(TWndDraw& draw, const TRect& rect)
{
    if (Width <= 0 || Height <= 0) {
        draw.FillRect(rect, TBrush{kOutRange});
        return;
    }
    draw.CopyFrom(Bitmap, 0, 0, Width, Height, 0, 0);
    draw.UseStandardFont();
    draw.SetBkColour(kInRange);
    draw.SetTextColour(vk27::RGB(0, 0, 0));
    if (!ReadoutText.empty())
        draw.TextOut(ReadoutText, 0, 1);
    if (!LabelText.empty()) {
        const std::int32_t textWidth = draw.TextWidth(LabelText);
        draw.TextOut(LabelText, std::max(0, Width - textWidth - 4), 1);
    }
    DrawCursorsAndMarker(draw);
}

void TWaveSup::ViewChanged()
{
    if (!Channel)
        return;
    bool changed = false;
    bool redraw = false;
    std::int32_t shift = 0;
    PixView.UpdateRange(Channel->GetCount(), Channel->GetViewFirst(), Channel->GetViewLast(), changed, redraw,
                        shift);
    if (redraw || (shift == 0 && changed)) {
        FullRecompute();
    } else if (shift != 0) {
        // Whole columns moved: keep the ones still shown, scan only those uncovered.
        const std::int32_t k = std::clamp(shift, -Width, Width);
        ColumnsScanned = 0;
        if (k < 0) {
            std::copy(ColumnMin.begin() - k, ColumnMin.begin() + Width, ColumnMin.begin());
            std::copy(ColumnMax.begin() - k, ColumnMax.begin() + Width, ColumnMax.begin());
            ComputedColumns = std::max(0, ComputedColumns + k);
            ComputeColumns(ComputedColumns, Width);
        } else {
            std::copy_backward(ColumnMin.begin(), ColumnMin.begin() + Width - k, ColumnMin.begin() + Width);
            std::copy_backward(ColumnMax.begin(), ColumnMax.begin() + Width - k, ColumnMax.begin() + Width);
            const std::int32_t kept = std::min(Width, ComputedColumns + k);
            ComputeColumns(0, k);
            ComputedColumns = kept;
        }
        UpdateCursorColumns();
        RedrawBitmap();
    }
    PixView.AllowOutside = true;
    UpdateCursorColumns();
    ReadoutText.clear();
    PostponeReadout();
    InvalidateAll();
}

void TWaveSup::ScrollChanged()
{
    UpdateCursorColumns();
    InvalidateAll();
}

void TWaveSup::Cursor1Changed()
{
    if (!Channel)
        return;
    UpdateCursorColumns();
    if (InitialColumn >= FinalColumn && FinalColumn >= 0 && InitialColumn < Width) {
        Channel->SetCursor2(Channel->GetViewLast());
        UpdateCursorColumns();
    }
    PixView.AllowOutside = true;
    PostponeReadout();
    InvalidateAll();
}

void TWaveSup::Cursor2Changed()
{
    if (!Channel)
        return;
    UpdateCursorColumns();
    if (InitialColumn >= FinalColumn && InitialColumn >= 0 && FinalColumn < Width) {
        Channel->SetCursor1(Channel->GetViewFirst());
        UpdateCursorColumns();
    }
    PixView.AllowOutside = false;
    PostponeReadout();
    InvalidateAll();
}

void TWaveSup::DisplayChanged()
{
    if (!Channel)
        return;
    PixView.SetRange(Channel->GetViewFirst(), Channel->GetViewLast());
    FullRecompute();
    InvalidateAll();
}

void TWaveSup::PostponeReadout()
{
    if (!Readout || !Channel) {
        ReadoutTimer.Stop();
        return;
    }
    Readout->Start(Channel.Get());
    // Restarted on every move: the text is asked for once the cursors rest for the delay.
    ReadoutTimer.Stop();
    if (GetWindow() != nullptr && HasWindow())
        ReadoutTimer.Start(GetWindow(), kReadoutDelayMs);
}

void TWaveSup::ReadoutStep()
{
    if (!Readout || !Channel) {
        ReadoutTimer.Stop();
        ShowReadoutText("");
        return;
    }
    char buffer[256] = {};
    if (!Readout->GetText(Channel.Get(), buffer, sizeof buffer))
        return;
    ReadoutTimer.Stop();
    ShowReadoutText(buffer);
}

void TWaveSup::ShowReadoutText(const char* text)
{
    std::string shown(text, strnlen(text, 255));
    for (char& ch : shown) {
        if (ch == '\t' || ch == '\n' || ch == '\r')
            ch = ' ';
    }
    ReadoutText = std::move(shown);
    InvalidateAll();
}

void TWaveSup::MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind)
{
    if (kind == 3) {
        ContextMenu(x, y);
        return;
    }
    if (kind != 1 || !Channel)
        return;
    PixView.CursorMouseDown(*Channel, x);
    SetCursorAt(x, y);
}

void TWaveSup::MouseDrag(std::int32_t x, std::int32_t)
{
    if (Channel)
        PixView.CursorMouseMove(*Channel, x);
}

void TWaveSup::MouseReleased()
{
    PixView.Release();
}

bool TWaveSup::SetCursorAt(std::int32_t x, std::int32_t)
{
    if (PopupActive || !Channel)
        return false;
    if (!PixView.NearInitial(*Channel, x) && !PixView.NearFinal(*Channel, x))
        return false;
    if (GetWindow() != nullptr)
        GetWindow()->SetCursorShape(1);
    return true;
}

void TWaveSup::ContextMenu(std::int32_t x, std::int32_t y)
{
    if (GetWindow() == nullptr)
        return;
    std::unique_ptr<TGenPopup> popup = GetWindow()->NewPopup();
    if (!PopupText.empty()) {
        popup->AddItem(kPopupAction, PopupText);
        popup->AddSeparator();
    }
    popup->AddItem(kScaleUp, "Scale up");
    popup->AddItem(kScaleDown, "Scale down");
    PopupActive = true;
    const std::int32_t chosen = popup->Track(x, y);
    PopupActive = false;
    if (chosen == kPopupAction && PopupAction)
        PopupAction(*this);
    else if (chosen == kScaleUp && Channel)
        Channel->SetYExp(Channel->GetYExp() - 1);
    else if (chosen == kScaleDown && Channel)
        Channel->SetYExp(Channel->GetYExp() + 1);
}

} // namespace vk27
