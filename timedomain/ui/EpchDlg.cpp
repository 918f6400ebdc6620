/*
 * Steps an epoch finder through a high-passed channel and draws the signals of the frame it last
 * worked on. The finder calls the Show methods of the plot during FindNext; they copy its arrays,
 * and Draw later paints from those copies. Advance repeats FindNext until a frame starts after the
 * cursor, then moves the source's cursor there and repaints. Run builds the chain from source
 * through filter to finder, finds the first frame, runs the dialog modally and finally restores
 * the cursor and takes the chain apart.
 */
#include "timedomain/ui/EpchDlg.h"

#include "filters/HPF.h"
#include "timedomain/ui/F0View.h"
#include "ui/framework/DlgCtl.h"
#include "ui/framework/GenDef.h"
#include "ui/framework/GenDraw.h"
#include "wave/WaveObj.h"

#include <algorithm>
#include <cmath>

namespace vk27 {

namespace {

// Value spans of the four plots.
constexpr double kSignalSpan = 1.25;
// A quarter of the signal's span, so the residual is drawn four times as tall for the same value.
constexpr double kResidualSpan = 0.3125;
constexpr double kCorrelationTop = 2.0;
constexpr TColour kFrameColour = RGB(128, 128, 128);
constexpr TColour kTraceColour = RGB(0, 0, 160);
constexpr TColour kSecondColour = RGB(0, 128, 0);
constexpr TColour kMarkColour = RGB(200, 0, 0);
constexpr std::int32_t kMargin = 10;
// A frame search gives up after this many frames without reaching the cursor (the finder moves
// at least a few samples per frame, so an hour of 44.1 kHz sound takes fewer).
constexpr std::int32_t kMaxFrames = 4000000;

// Joins the values by a polyline, value i standing at firstMs + i * dtMs. Times only rise, so the
// first one past the axis ends the loop: from 2 ms in steps of 0.5 ms, index 62 falls on 33 ms and
// is drawn, index 63 is not.
template <class T>
void DrawTrace(TWndDraw& draw, const TRect& rect, const std::vector<T>& values, double firstMs, double dtMs,
               double low, double high)
{
    std::vector<TPoint> points;
    points.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double ms = firstMs + static_cast<double>(i) * dtMs;
        if (ms > TEpochTracePlot::kAxisMs)
            break;
        points.push_back(
            {TEpochTracePlot::TimeX(rect, ms), TEpochTracePlot::ValueY(rect, values[i], low, high)});
    }
    draw.Polyline(points.data(), static_cast<std::int32_t>(points.size()));
}

// A mark off the time axis is dropped, whereas values are clamped to the plot's edge.
void DrawMark(TWndDraw& draw, const TRect& rect, double ms)
{
    if (ms < 0.0 || ms > TEpochTracePlot::kAxisMs)
        return;
    const std::int32_t x = TEpochTracePlot::TimeX(rect, ms);
    draw.Line(x, rect.Top, x, rect.Bottom - 1);
}

} // namespace

void TEpochTracePlot::ShowSignal(const float* s, std::int32_t last, std::int32_t frameStart, double dtMs)
{
    ++Frames;
    Start = frameStart;
    DtMs = dtMs;
    // last is the index of the final sample, so last + 1 are copied; -1 gives an empty signal.
    Signal.assign(s, s + std::max(last + 1, 0));
    // An unvoiced frame shows no residual: clear the last frame's.
    Residual.clear();
    G.clear();
    Q.clear();
}

void TEpochTracePlot::ShowResidual(const float* e, std::int32_t last, std::int32_t epoch,
                                   std::int32_t advance, std::int32_t nextHop, std::int32_t hop, double)
{
    // The copy being non-empty is also what lets Draw show the epoch, hop and advance marks.
    Residual.assign(e, e + std::max(last + 1, 0));
    Epoch = epoch;
    Advance = advance;
    NextHop = nextHop;
    Hop = hop;
}

void TEpochTracePlot::ShowCorrelation(const double* g, std::int32_t count, std::int32_t lag, double,
                                      double firstLagMs, std::int32_t count2, const double* q)
{
    G.assign(g, g + std::max(count, 0));
    Q.assign(q, q + std::max(count2, 0));
    Lag = lag;
    FirstLagMs = firstLagMs;
    MinLag = DtMs > 0.0 ? static_cast<std::int32_t>(std::nearbyint(firstLagMs / DtMs)) : 0;
}

// The plots are stacked with a gap between them: with top 0, plot 3 starts at 3 * (110 + 12) = 366
// and its exclusive bottom is 476.
TRect TEpochTracePlot::PlotRect(std::int32_t index, std::int32_t left, std::int32_t top)
{
    const std::int32_t y = top + index * (kPlotHeight + kPlotGap);
    return {left, y, left + kPlotWidth, y + kPlotHeight};
}

// Scaling by width - 1 puts 0 ms on the first column and 33 ms on the last one inside the
// rectangle, Left + 669.
std::int32_t TEpochTracePlot::TimeX(const TRect& rect, double ms)
{
    return rect.Left + static_cast<std::int32_t>(std::nearbyint(ms / kAxisMs * (rect.Width() - 1)));
}

std::int32_t TEpochTracePlot::ValueY(const TRect& rect, double value, double low, double high)
{
    // A NaN or infinite value is drawn on the bottom row, since clamping would let NaN through to
    // the integer conversion.
    const double fraction = std::isfinite(value) ? std::clamp((value - low) / (high - low), 0.0, 1.0) : 0.0;
    return rect.Bottom - 1 - static_cast<std::int32_t>(std::nearbyint(fraction * (rect.Height() - 1)));
}

void TEpochTracePlot::Draw(TWndDraw& draw, std::int32_t left, std::int32_t top) const
{
    const TRect signal = PlotRect(0, left, top);
    const TRect residual = PlotRect(1, left, top);
    const TRect correlation = PlotRect(2, left, top);
    const TRect spread = PlotRect(3, left, top);
    draw.SetPen(1, kFrameColour);
    for (const TRect& rect : {signal, residual, correlation, spread}) {
        // Right and Bottom lie just outside the rectangle, hence the - 1; the fifth point closes
        // the outline.
        const TPoint frame[] = {{rect.Left, rect.Top},
                                {rect.Right - 1, rect.Top},
                                {rect.Right - 1, rect.Bottom - 1},
                                {rect.Left, rect.Bottom - 1},
                                {rect.Left, rect.Top}};
        draw.Polyline(frame, 5);
    }
    // What each plot shows, in its top left corner.
    draw.UseStandardFont();
    draw.SetBkTransparent(true);
    draw.SetTextColour(kFrameColour);
    const char* titles[] = {"signal", "residual: epoch, hop, advance", "g (blue), q (green): lag",
                            "sqrt(q^2 - g^2)"};
    for (std::int32_t k = 0; k < 4; ++k) {
        const TRect rect = PlotRect(k, left, top);
        draw.TextOut(titles[k], rect.Left + 4, rect.Top + 2);
    }
    for (const TRect& rect : {signal, residual}) {
        // Zero is the middle of any symmetric span, so -1..1 gives the right row for both plots
        // despite their different spans.
        const std::int32_t zero = ValueY(rect, 0.0, -1.0, 1.0);
        draw.Line(rect.Left, zero, rect.Right - 1, zero);
    }
    // Before the first frame there is no sample period, and only the frames, titles and zero lines
    // are drawn.
    if (DtMs <= 0.0)
        return;
    draw.SetPen(1, kTraceColour);
    DrawTrace(draw, signal, Signal, 0.0, DtMs, -kSignalSpan, kSignalSpan);
    DrawTrace(draw, residual, Residual, 0.0, DtMs, -kResidualSpan, kResidualSpan);
    DrawTrace(draw, correlation, G, FirstLagMs, DtMs, 0.0, kCorrelationTop);
    // g and q may differ in length, so only lags present in both are used. With q = 1 and g = 0.6
    // the result is 0.8; where g exceeds q the difference is raised to 0 to keep the root real.
    std::vector<double> spreadValues(std::min(G.size(), Q.size()));
    for (std::size_t i = 0; i < spreadValues.size(); ++i)
        spreadValues[i] = std::sqrt(std::max(Q[i] * Q[i] - G[i] * G[i], 0.0));
    DrawTrace(draw, spread, spreadValues, FirstLagMs, DtMs, 0.0, kCorrelationTop);
    draw.SetPen(1, kSecondColour);
    DrawTrace(draw, correlation, Q, FirstLagMs, DtMs, 0.0, kCorrelationTop);
    draw.SetPen(1, kMarkColour);
    if (!Residual.empty()) {
        DrawMark(draw, residual, Epoch * DtMs);
        DrawMark(draw, residual, Hop * DtMs);
        DrawMark(draw, residual, Advance * DtMs);
    }
    // Lag counts samples from lag zero, not from the first entry of G, so FirstLagMs is not added.
    if (!G.empty() && Lag > 0)
        DrawMark(draw, correlation, Lag * DtMs);
}

/// The dialog's drawing area.
class TEpochDlg::TCanvas : public TGenSup {
public:
    explicit TCanvas(const TEpochTracePlot& plot) : Plot(plot) {}
    void Paint(TWndDraw& draw, const TRect& rect) override
    {
        draw.FillRect(rect, TBrush{RGB(255, 255, 255)});
        Plot.Draw(draw, 0, 0);
    }

private:
    const TEpochTracePlot& Plot;
};

TEpochDlg::TEpochDlg(TF0View& view, IWaveObj* source, std::int32_t cursor)
    : View(view), Source(source), Cursor(cursor)
{
    // View is a plain reference, so its count is held by hand until the destructor releases it.
    View.AddRef();
}

TEpochDlg::~TEpochDlg()
{
    // The finder points to Plot, a member of this dialog, and must drop it before the member goes.
    if (Finder)
        Finder->SetTracePlot(nullptr);
    View.Release();
}

bool TEpochDlg::Advance(std::int32_t frames)
{
    if (!Finder)
        return false;
    const std::int32_t seen = Plot.FrameCount();
    for (std::int32_t calls = 0; calls < kMaxFrames && !Finder->AtEnd(); ++calls) {
        std::int32_t start = 0, length = 0, segStart = 0, segLength = 0;
        double f0Hz = 0.0;
        // A false result alone does not stop the search; it does so only once the finder is at its
        // end.
        if (!Finder->FindNext(&start, &length, &f0Hz, &segStart, &segLength) && Finder->AtEnd())
            break;
        // Both conditions must hold. With the cursor at 1000, one frame wanted and frames starting
        // at 400, 800 and 1200, the loop stops at 1200. Frames are counted by the plot, not by
        // calls.
        if (Plot.FrameStart() > Cursor && Plot.FrameCount() - seen >= frames)
            break;
    }
    // When the search ran out before passing the cursor, neither the source's cursor nor the
    // canvas is touched.
    if (Plot.FrameStart() <= Cursor)
        return false;
    if (auto* source = dynamic_cast<TWaveObj*>(Source.Get()))
        source->SetCursor1(source->FromOwnIndex(Plot.FrameStart()));
    // Run calls this once before the dialog exists, when there is no canvas yet.
    if (Canvas)
        Canvas->InvalidateAll();
    return true;
}

std::int32_t TEpochDlg::Run()
{
    if (!Source)
        return 0;
    SavedCursor = Source->GetCursor1();
    TRef<IWaveSourceC> channel;
    Source->GetImage()->CreateSource(channel.Out());
    TRef<IWaveFilterC> highPass(New<THPF>(TF0View::kHighPassHz));
    IWaveSourceC* inputs[] = {channel.Detach()};
    highPass->Connect(inputs, 1);
    Finder.Reset(New<TEpochACF>(View.GetF0Range()));
    // This has to precede Advance, which learns frame starts and counts only from the plot.
    Finder->SetTracePlot(&Plot);
    Finder->Connect(highPass.Get());
    Advance(1);
    const TRect first = TEpochTracePlot::PlotRect(0, 0, 0);
    const TRect last = TEpochTracePlot::PlotRect(3, 0, 0);
    // 670 + 20 + 96 = 786 wide; the 96 leaves a column for the Next button beside the plots.
    const std::int32_t width = first.Width() + 2 * kMargin + 96;
    const std::int32_t height = last.Bottom + 2 * kMargin + 40;
    std::int32_t code = 0;
    if (Create("Epoch plots", 0, 100, 60, width, height, GetOwner())) {
        code = RunModal();
        Free();
    }
    // Reached also when the window could not be created, so the first Advance's cursor move is
    // undone either way.
    Source->SetCursor1(SavedCursor);
    Finder->SetTracePlot(nullptr);
    Finder->Connect(nullptr);
    return code;
}

bool TEpochDlg::NextFrame()
{
    // The cursor now stands at the frame shown: the next one starts after it.
    Cursor = std::max(Cursor, Plot.FrameStart());
    return Advance(1);
}

bool TEpochDlg::CreateControls()
{
    if (!TGenDlg::CreateControls())
        return false;
    Canvas.Reset(New<TCanvas>(Plot));
    const TRect last = TEpochTracePlot::PlotRect(3, 0, 0);
    Canvas->CreateChild(kMargin, kMargin, TEpochTracePlot::kPlotWidth, last.Bottom, Handle);
    CreateButton("Next", GetClientRect().Right - 84, 90, 72, 25, Handle, kNextId);
    return true;
}

void TEpochDlg::Command(std::int32_t id, std::int32_t notification, TWndHandle control)
{
    if (id == kNextId) {
        NextFrame();
        return;
    }
    TGenDlg::Command(id, notification, control);
}

} // namespace vk27
