// The "Epoch plots" dialog: the epoch finder's intermediate signals of one frame (the analysis
// signal, the residual with the epoch, hop and advance, the correlation g and ratio q, and
// sqrt(q^2 - g^2)), drawn as four plots on a time axis of 0..33 ms.
#pragma once

#include "timedomain/EpchFind.h"
#include "ui/framework/GenDlg.h"

#include <cstdint>
#include <vector>

namespace vk27 {

class TF0View;
class TWndDraw;

/// One frame of the finder's intermediate signals, kept to be drawn.
class TEpochTracePlot : public TTracePlot {
public:
    static constexpr std::int32_t kPlotWidth = 670;
    static constexpr std::int32_t kPlotHeight = 110;
    static constexpr std::int32_t kPlotGap = 12;
    static constexpr double kAxisMs = 33.0;

    void ShowSignal(const float* s, std::int32_t last, std::int32_t frameStart, double dtMs) override;
    void ShowResidual(const float* e, std::int32_t last, std::int32_t epoch, std::int32_t advance,
                      std::int32_t nextHop, std::int32_t hop, double dtMs) override;
    void ShowCorrelation(const double* g, std::int32_t count, std::int32_t lag, double dtMs,
                         double firstLagMs, std::int32_t count2, const double* q) override;

    /// Frames seen so far; the input sample the last one starts at (-1 before the first).
    std::int32_t FrameCount() const { return Frames; }
    std::int32_t FrameStart() const { return Start; }
    bool HasResidual() const { return !Residual.empty(); }
    bool HasCorrelation() const { return !G.empty(); }

    /// The rectangle of plot 0..3 with its top-left corner at (left, top) for the first.
    static TRect PlotRect(std::int32_t index, std::int32_t left, std::int32_t top);
    /// The pixel column of a time in ms on a plot of rect (the axis runs 0..33 ms).
    static std::int32_t TimeX(const TRect& rect, double ms);
    /// The pixel row of value on a plot of rect spanning low..high, clamped to it.
    static std::int32_t ValueY(const TRect& rect, double value, double low, double high);
    /// Draws the four plots from (left, top): frames, zero lines, traces and the marks.
    void Draw(TWndDraw& draw, std::int32_t left, std::int32_t top) const;

private:
    std::vector<float> Signal;
    std::vector<float> Residual;
    std::vector<double> G;
    std::vector<double> Q;
    double DtMs = 0.0;
    double FirstLagMs = 0.0;
    std::int32_t Start = -1;
    std::int32_t Frames = 0;
    std::int32_t Epoch = 0, Advance = 0, NextHop = 0, Hop = 0, Lag = 0, MinLag = 0;
};

class TEpochDlg : public TGenDlg {
public:
    static constexpr std::int32_t kNextId = 301;

    /// cursor: the input sample (of source) at which the frames start to be shown.
    TEpochDlg(TF0View& view, IWaveObj* source, std::int32_t cursor);

    /// Runs the finder up to the first frame that starts after the cursor, moves the source's
    /// initial cursor there, shows the dialog until it closes, and puts the cursor back. The
    /// dialog's answer; 0 when it could not be made.
    std::int32_t Run();
    /// The next frame ("Next"): false when the finder has reached the end.
    bool NextFrame();

    bool CreateControls() override;
    void Command(std::int32_t id, std::int32_t notification, TWndHandle control) override;

    const TEpochTracePlot& GetPlot() const { return Plot; }

protected:
    ~TEpochDlg();

private:
    class TCanvas;
    /// Frames until one starts after the cursor (each frame after the first past it: one).
    bool Advance(std::int32_t frames);

    TF0View& View;
    TRef<IWaveObj> Source;
    std::int32_t Cursor;
    std::int32_t SavedCursor = 0;
    TRef<TEpochACF> Finder;
    TEpochTracePlot Plot;
    TRef<TCanvas> Canvas;
};

} // namespace vk27
