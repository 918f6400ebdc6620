/*
 * Turns the samples between two cursors into one finished dB curve with its readouts. Start fixes
 * the stretch and the frame length and clears the sums; Step analyses frames from Next on, adds
 * their power and calls Finish once no further frame fits. Next moves only after a frame is done,
 * so a Step cut short by missing samples can be repeated. Finish fills Out, which SetCursorBin,
 * Remember and ResultText read, while Memory outlives the next Start.
 */
#include "spectral/SpecSlice.h"

#include "text/Numbers.h"
#include "wave/WaveDef.h"

#include <algorithm>
#include <cmath>

namespace vk27 {

std::int32_t WindowLenOf(double windowMs, double periodMs)
{
    const double len = windowMs / periodMs;
    // An infinite quotient gives the longest frame; NaN fails the comparison and gives the
    // shortest. In the ordinary case 20 ms at 0.1 ms is 200 samples.
    if (!std::isfinite(len))
        return len > 0.0 ? kSpecPoints : kMinWindowLen;
    return static_cast<std::int32_t>(std::clamp(std::round(len), double{kMinWindowLen}, double{kSpecPoints}));
}

void TSpecSlice::Start(IWaveImg& image, const TSpecSliceSettings& settings, std::int32_t initialSample,
                       std::int32_t finalSample)
{
    Settings = settings;
    PeriodMs = image.GetSamplePeriod();
    const std::int32_t windowLen = WindowLenOf(settings.WindowMs, PeriodMs);
    std::int64_t first = initialSample, last = finalSample;
    if (settings.AlignOn) {
        // With a window of 200 samples and the chosen cursor at 1000 the stretch becomes 900 ...
        // 1099, wherever the other cursor stands.
        first = (settings.AlignFinal ? last : first) - windowLen / 2;
        last = first + windowLen - 1;
    }
    // Averaging slides a frame of window length along the stretch; otherwise the stretch itself is
    // the frame, cut to its first 1024 samples.
    const std::int64_t frameLen =
        settings.LtaOn ? windowLen : std::min<std::int64_t>(last - first + 1, kSpecPoints);
    First = static_cast<std::int32_t>(std::clamp<std::int64_t>(first, INT32_MIN, INT32_MAX));
    Last = static_cast<std::int32_t>(std::clamp<std::int64_t>(last, INT32_MIN, INT32_MAX));
    // Reversed cursors leave no frame to analyse.
    FrameLen = static_cast<std::int32_t>(std::max<std::int64_t>(frameLen, 0));
    Next = First;
    Calc.ClearSums(Sums);
    Out = TSpecResult{};
    Done = false;
}

bool TSpecSlice::Step(IWaveImg& image, std::int32_t maxFrames)
{
    if (Done)
        return true;
    if (FrameLen <= 0) {
        Finish();
        return true;
    }
    for (std::int32_t i = 0; i < std::max(maxFrames, 1); ++i) {
        if (!NextFrame(image))
            return false;
        if (!Settings.LtaOn)
            break;
        // Frames overlap by half: 200-sample frames over samples 0 ... 999 start at 0, 100 ...
        // 800, which makes nine. The test follows the first frame, so a stretch shorter than the
        // window still gets one.
        Next += FrameLen / 2;
        if (std::int64_t{Next} + FrameLen - 1 > Last)
            break;
    }
    if (Settings.LtaOn && std::int64_t{Next} + FrameLen - 1 <= Last)
        return false;
    Finish();
    return true;
}

bool TSpecSlice::NextFrame(IWaveImg& image)
{
    const std::int64_t needed = std::min<std::int64_t>(std::int64_t{Next} + FrameLen, image.GetCount());
    while (image.GetFilled() < needed) {
        const std::int32_t before = image.GetFilled();
        const bool held = image.Fill(static_cast<std::int32_t>(needed - before));
        // No progress while Fill reports true means that samples are still to come, and the caller
        // has to try again later. No progress with false lets the frame go ahead with what there
        // is.
        if (image.GetFilled() <= before) {
            if (held)
                return false;
            break;
        }
    }
    // LpcFrame takes the start before the length, the other two the length before the start; all
    // are integers, so a swap would compile unnoticed.
    switch (Settings.Kind) {
    case ESpecKind::Hamming:
        (void)Calc.HammingFrame(image, FrameLen, Next, Settings.Alpha);
        break;
    case ESpecKind::Rect:
        (void)Calc.RectFrame(image, FrameLen, Next, Settings.Alpha);
        break;
    case ESpecKind::Lpc:
        (void)Calc.LpcFrame(image, Next, Settings.NCoef, FrameLen, Settings.Alpha);
        break;
    }
    Calc.AccumulateFrame(Sums);
    return true;
}

const TSpecResult& TSpecSlice::Compute(IWaveImg& image, const TSpecSliceSettings& settings,
                                       std::int32_t initialSample, std::int32_t finalSample)
{
    Start(image, settings, initialSample, finalSample);
    while (!Step(image, kSpecPoints)) {
        if (image.GetFilled() < std::min<std::int64_t>(std::int64_t{Next} + FrameLen, image.GetCount()))
            break; // nothing more arrives here: the stretch stays unfinished
    }
    return Out;
}

void TSpecSlice::Finish()
{
    Done = true;
    Out.Computed = true;
    Out.Frames = Calc.FrameCount();
    Out.FrameLen = Calc.FrameCount() > 0 ? FrameLen : 0;
    Out.LevelDb = Calc.LevelDbOf();
    Out.MeasureDb = Calc.MeasureDbOf();
    Calc.AverageSums(Sums, Out.Curve);
    // The moments are taken from linear power, so they come before the conversion to dB, which
    // then works on the curve made from them.
    if (Settings.MomentsOn) {
        Out.Moments = SpectralMoments(Out.Curve, PeriodMs);
        MomentCurve(Out.Curve, Out.Moments, FitMoments(Out.Moments, PeriodMs), PeriodMs);
    }
    // BandLevels takes linear power and writes dB itself, so no ToDb may follow it.
    if (Settings.BandsOn) {
        Out.Bands = BandLevels(Out.Curve, FrameLen, 1000.0 / PeriodMs);
    } else if (Settings.Kind == ESpecKind::Lpc) {
        ToDb(Out.Curve, -1);
    } else {
        ToDb(Out.Curve, +1);
        if (Settings.DctOn) {
            Out.Dct = DctCoefs(Out.Curve);
            DctCurve(Out.Curve, Out.Dct);
        }
    }
}

void TSpecSlice::SetCursorBin(std::int32_t bin)
{
    Out.CursorKHz = Out.PeakKHz = -1.0;
    if (!Out.Computed || bin < 0 || bin >= kSpecBins)
        return;
    const double binsPerKHz = PeriodMs * kSpecPoints;
    const TSpectrum& c = Out.Curve;
    Out.CursorKHz = bin / binsPerKHz;
    Out.CursorDb = c[bin];
    // Only a bin strictly above both neighbours counts. This keeps the divisor below from being
    // zero and v within half a bin.
    if (bin < 1 || bin >= kSpecBins - 1 || !(c[bin - 1] < c[bin] && c[bin] > c[bin + 1]))
        return;
    const double l = c[bin - 1], o = c[bin], u = c[bin + 1];
    // Vertex of the parabola through the three points: -20, -10 and -14 dB give v = -3 / -14 =
    // 0.214 bins and a peak of -9.68 dB.
    const double v = (l - u) * 0.5 / (l + u - 2.0 * o);
    Out.PeakKHz = Out.CursorKHz + v / binsPerKHz;
    Out.PeakDb = o + v * v * ((l + u) / 2.0 - o) + v * (u - l) / 2.0;
}

void TSpecSlice::Remember()
{
    if (Out.Computed)
        Memory = Out.Curve;
}

void TSpecSlice::ClearMemory()
{
    if (Memory)
        Memory.reset();
    else
        Out.CursorKHz = Out.PeakKHz = -1.0;
}

std::string TSpecSlice::ResultText() const
{
    if (!Out.Computed)
        return {};
    static constexpr const char* kMeasure[] = {"\tpwr\t", "\tenr\t", "\tgain\t"};
    // The duration runs from the first sample to the last, so 200 samples at 0.1 ms give 19.9 ms.
    const double frameMs = Out.Frames > 0 ? (Out.FrameLen - 1) * PeriodMs : Settings.WindowMs;
    std::string text = "Spec:dB\t" + FormatReal(Out.LevelDb, 0, 1) +
                       kMeasure[static_cast<int>(Settings.Kind)] + FormatReal(Out.MeasureDb, 0, 1) +
                       "\tTw\t" + FormatReal(frameMs, 0, 3);
    if (Settings.AlignOn)
        text += Settings.AlignFinal ? "\talign_final" : "\talign_initl";
    text += "\r\n";
    if (Settings.MomentsOn) {
        const TSpecMoments& m = Out.Moments;
        text += "mean\t" + FormatReal(m.Mean, 0, 3) + "\tstd\t" + FormatReal(m.Std, 0, 3) + "\tskew\t" +
                FormatReal(m.Skew, 0, 3) + "\tkurt\t" + FormatReal(m.Kurt, 0, 3);
    } else if (Settings.DctOn) {
        text += "nDCT\t10\tavgdB\t" + FormatReal(Out.Dct[0], 0, 2) + "\r\n";
        for (int i = 1; i <= kDctCount; ++i)
            text += (i > 1 ? "\t" : "") + FormatReal(Out.Dct[i], 0, 2);
    } else if (Settings.BandsOn) {
        text += "nband\t" + FormatInt(static_cast<std::int64_t>(Out.Bands.size())) + "\r\n";
        for (std::size_t i = 0; i < Out.Bands.size(); ++i)
            text += (i > 0 ? "\t" : "") + FormatReal(Out.Bands[i], 0, 1);
        return text;
    }
    text += "\r\n";
    if (Out.CursorKHz >= 0.0) {
        text += "kHz\t" + FormatReal(Out.CursorKHz, 0, 3) + "\tdB\t" + FormatReal(Out.CursorDb, 0, 1);
        if (Out.PeakKHz >= 0.0)
            text += "\tpkHz\t" + FormatReal(Out.PeakKHz, 0, 3) + "\tpdB\t" + FormatReal(Out.PeakDb, 0, 1);
    }
    return text;
}

} // namespace vk27
