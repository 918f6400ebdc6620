// The plot window's copies of the display: the image on the clipboard and the printer, and the
// readout texts on the clipboard.
#include "plots/StrClpbd.h"
#include "shell/MWndPlot.h"
#include "text/Numbers.h"
#include "ui/framework/GenDef.h"

#include <cmath>
#include <limits>

namespace vk27 {
namespace {

// The title comes back through a fixed buffer: a list's name and a path, never longer than this.
constexpr std::int32_t kTitleLength = 8192;

// Truncates toward zero after limiting the value to the 32-bit range, because converting an
// out-of-range double to an integer is undefined. The comparisons are negated so that a NaN fails
// the first one and comes back as the maximum.
std::int32_t ClampTo32(double value)
{
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    if (!(value < kMax))
        return std::numeric_limits<std::int32_t>::max();
    if (!(value > kMin))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace

// Puts the text together in a fixed order: status and cursor times when there are channels, then
// the readouts, then the label texts. Empty strings add no line, so callers may pass them.
std::string FormatReadouts(bool channelsExist, std::string_view status, double t1Ms, double t2Ms,
                           const std::vector<std::string>& readouts, const std::vector<std::string>& texts)
{
    TStrOutClipboard out;
    if (channelsExist) {
        out.AddLine(status);
        out.AddLine(CursorTimesLine(t1Ms, t2Ms));
    }
    // Every readout is measured before the first is padded, since the column widths depend on all
    // of them. The label texts are neither measured nor padded.
    TEqualizeTabs tabs;
    for (const std::string& text : readouts)
        tabs.Measure(text);
    for (const std::string& text : readouts)
        if (!text.empty())
            out.AddLine(tabs.Pad(text));
    for (const std::string& text : texts)
        if (!text.empty())
            out.AddLine(text);
    const std::vector<char> block = out.TakeBlock();
    // The block's last character is left out of the string. Emptiness is tested first because
    // size() - 1 would wrap around on an empty block.
    return block.empty() ? std::string() : std::string(block.data(), block.size() - 1);
}

std::vector<std::string> TMWndPlot::PlotReadouts()
{
    FinishPlots();
    std::vector<std::string> texts;
    // Panes are numbered from 1, and there may be fewer of them than channels, so the smaller
    // count bounds the loop.
    const std::int32_t count = std::min(ChannelCount(), Layer->GetCreatedCount());
    for (std::int32_t i = 1; i <= count; ++i) {
        TWaveSup* pane = Layer->GetPane(i);
        if (pane == nullptr)
            continue;
        // A readout still waiting for the cursors to rest is asked now: the copy shows the
        // cursors as they are.
        if (pane->IsReadoutPending())
            pane->ReadoutStep();
        texts.push_back(pane->GetReadoutFields());
    }
    return texts;
}

std::vector<std::string> TMWndPlot::AnalysisReadouts()
{
    std::vector<std::string> texts;
    for (std::int32_t i = 1; i <= AnalysisCount; ++i)
        texts.push_back(GetAnalysis(i)->ReadoutText());
    return texts;
}

std::string TMWndPlot::ReadoutsText()
{
    const double period = GetSamplePeriod();
    // The channels' and the analysis windows' lines are aligned together.
    std::vector<std::string> readouts = PlotReadouts();
    // The vector returned here lives until the loop ends, so its strings can be moved out instead
    // of copied.
    for (std::string& text : AnalysisReadouts())
        readouts.push_back(std::move(text));
    // Cursors are sample positions and the period is in milliseconds: cursor 800 at a period of
    // 0.125 gives 100 ms.
    return FormatReadouts(ChannelCount() > 0, StatusText, GetCursor1() * period, GetCursor2() * period,
                          readouts, LabelReadouts());
}

// Channels come first, then the analysis windows in their order. LogReadouts and AppendMeasurement
// both build on this list, so a change of order here reaches both files.
std::vector<std::string> TMWndPlot::MeasuredReadouts()
{
    std::vector<std::string> readouts = PlotReadouts();
    for (std::string& text : AnalysisReadouts())
        readouts.push_back(std::move(text));
    return readouts;
}

std::string TMWndPlot::WaveTitle()
{
    std::string title(kTitleLength, '\0');
    MultiCh->GetTitle(title.data(), kTitleLength);
    // The buffer starts as zeros and is cut at the first one, which drops the unused rest of the
    // fixed length.
    title.resize(std::char_traits<char>::length(title.c_str()));
    return title;
}

bool TMWndPlot::LogReadouts(const std::string& file)
{
    const double period = GetSamplePeriod();
    // The labels over the interval are logged with the readouts.
    std::vector<std::string> readouts = MeasuredReadouts();
    for (std::string& text : LabelReadouts())
        readouts.push_back(std::move(text));
    return AppendToFile(file, FormatLogBlock(GetCursor1() * period, GetCursor2() * period, readouts));
}

// Unlike LogReadouts, this leaves the labels out and adds the wave's title.
bool TMWndPlot::AppendMeasurement(const std::string& file)
{
    const double period = GetSamplePeriod();
    const std::vector<std::string> readouts = MeasuredReadouts();
    return AppendToFile(
        file, FormatMeasurementLine(readouts, GetCursor1() * period, GetCursor2() * period, WaveTitle()));
}

void TMWndPlot::CopyReadouts()
{
    const std::string text = ReadoutsText();
    // With no text the clipboard is left untouched rather than emptied.
    if (IWindowAdapter* adapter = WindowAdapter(); adapter != nullptr && !text.empty())
        adapter->SetClipboardText(text);
}

// Stacks the parts downward and returns the total height, or 0 when there is nothing to show. Each
// part starts at the top left by the one before, so the order of calls is the order in the
// picture.
std::int32_t TMWndPlot::DrawImage(TWndDraw& draw, std::int32_t scale)
{
    // Hidden plots are no part of the picture; the analysis windows still are, on their axis.
    std::int32_t top = MultiCh->PlotsShown() ? Layer->DrawStrips(draw, 0, scale) : 0;
    for (std::int32_t i = 1; i <= AnalysisCount; ++i)
        top = GetAnalysis(i)->Draw(draw, top, scale);
    if (top <= 0)
        return 0;
    top = Layer->DrawTimeAxis(draw, top, scale);
    // DrawLabels answers the height it used, which is added; the other drawing calls answer the
    // new top itself.
    if (TLabelSupDlg* labels = GetLabels())
        top += labels->DrawLabels(draw, top, scale);
    return top;
}

void TMWndPlot::CopyImage()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    FinishPlots();
    SetCursorShape(3);
    const TRect client = GetClientRect();
    // Widened before multiplying, so that a product too large for 32 bits can be detected below
    // instead of overflowing.
    const std::int64_t width =
        static_cast<std::int64_t>(kImageScale) * std::max(0, client.Right - client.Left);
    // A recording needs its height when it is created, so DrawImage runs twice: first with no
    // surface attached, only for the height, then into the recording. Both runs must use the same
    // scale.
    TWndDraw measure;
    const std::int32_t height = DrawImage(measure, kImageScale);
    const TWndHandle recording = width > 0 && width <= std::numeric_limits<std::int32_t>::max() && height > 0
                                     ? adapter->CreateRecording(static_cast<std::int32_t>(width), height)
                                     : TWndHandle{};
    if (!recording.IsNone()) {
        TWndDraw draw;
        draw.AttachDC(TDC{recording});
        DrawImage(draw, kImageScale);
        draw.Detach();
        adapter->SetClipboardImage(recording);
        adapter->DestroyRecording(recording);
    }
    SetCursorShape(0);
}

void TMWndPlot::PrintImage()
{
    IWindowAdapter* adapter = WindowAdapter();
    if (adapter == nullptr)
        return;
    if (MessageBox("Copy image to printer", "Confirm", MB_OKCANCEL) != IDOK)
        return;
    // PlotReadouts also finishes the plots, so DrawImage below needs no separate FinishPlots call
    // as in CopyImage.
    const std::vector<std::string> readouts = PlotReadouts();
    const std::vector<std::string> analyses = AnalysisReadouts();
    const std::vector<std::string> labels = LabelReadouts();
    // Once a surface is given, the code must run through to EndPrint; a return added in between
    // would leave the print job open and the cursor shape changed.
    const TPrintPage page = adapter->BeginPrint("VK27 image print");
    if (page.Surface.IsNone()) {
        MessageBox("No printer is available", "Copy image to printer", MB_OK | MB_ICONWARNING);
        return;
    }
    SetCursorShape(3);
    // A tenth of the page width is the unit of the layout. On a page 5000 wide, a is 500, the
    // image spans 500 to 4500 and starts at y = 250.
    const std::int32_t a = page.Width / 10;
    const std::int32_t gap = page.DpiY / 24;
    // The division comes first and drops the remainder. At 600 dpi the gap is 25, the line step 9
    // * 12 = 108 and the font height below 4 * 25 = 100.
    const std::int32_t lineStep = 9 * (page.DpiY / 48);
    std::int32_t y = a / 2;

    // The image fills 8a across, its height in proportion; with nothing shown there is no
    // image (and no width to take the proportion of), and the text starts at its place.
    const TRect client = GetClientRect();
    const std::int32_t imageWidth = kImageScale * std::max(0, client.Right - client.Left);
    TWndDraw measure;
    const std::int32_t imageHeight = DrawImage(measure, kImageScale);
    const TWndHandle recording =
        imageWidth > 0 && imageHeight > 0 ? adapter->CreateRecording(imageWidth, imageHeight) : TWndHandle{};
    TWndDraw draw;
    draw.AttachDC(TDC{page.Surface});
    if (!recording.IsNone()) {
        {
            TWndDraw image;
            image.AttachDC(TDC{recording});
            DrawImage(image, kImageScale);
        }
        // An image of 3000 by 1500 with a = 500 becomes 4000 wide and 2000 high, so from y = 250
        // the bottom is 2250. The width cannot be 0 here, because a recording is made only for a
        // positive size.
        const std::int32_t bottom =
            ClampTo32(y + std::nearbyint(static_cast<double>(imageHeight) / imageWidth * 8.0 * a));
        draw.PlayRecording(TRect{a, y, 9 * a, bottom}, recording);
        adapter->DestroyRecording(recording);
        y = bottom;
    }
    y += gap;

    draw.SetFontHeight(4 * (page.DpiY / 24));
    draw.SetBkTransparent(true);
    std::int32_t x = a;
    if (ChannelCount() > 0) {
        DrawTabbedText(draw, x, y, StatusText, a, lineStep);
        y += gap;
        const double period = GetSamplePeriod();
        DrawTabbedText(draw, x, y, CursorTimesLine(GetCursor1() * period, GetCursor2() * period), a,
                       lineStep);
    }
    for (const std::string& text : readouts)
        DrawTabbedText(draw, x, y, text, a, lineStep);
    // The extra gap sets a group of lines apart and is skipped when the group is empty.
    if (!analyses.empty())
        y += gap;
    for (const std::string& text : analyses)
        DrawTabbedText(draw, x, y, text, a, lineStep);
    if (!labels.empty())
        y += gap;
    for (const std::string& text : labels)
        DrawTabbedText(draw, x, y, text, a, lineStep);
    draw.Detach();
    adapter->EndPrint(page.Surface);
    SetCursorShape(0);
}

} // namespace vk27
