// View presets of the plot window: whether one can apply to the channels shown, and applying it.
#include "shell/MWndPlot.h"

#include <algorithm>
#include <cstring>

namespace vk27 {
namespace {

constexpr std::int32_t kLineLength = 256;

// Windows this plot window does not make yet: their sections are cut out and left, so that the
// lines inside are not read as lines of the view.
constexpr const char* kWindowSections[][2] = {
    {"uglotWnd", "end_uglotWnd"},     {"integrator", "end_integrator"}, {"TFWnd", "end_TFWnd"},
    {"ReadoutWnd", "end_ReadoutWnd"}, {"module:", "end_module"},
};

} // namespace

bool TMWndPlot::ViewMatches(IStrInList& views, std::int32_t index)
{
    TViewWalk walk;
    return MatchesView(views, index, walk);
}

bool TMWndPlot::MatchesView(IStrInList& views, std::int32_t index, TViewWalk& walk)
{
    // A view already being tested (it names itself, or one that names it back) adds nothing.
    TRef<IStrIn> reader;
    if (!walk.Enter(views, index, reader))
        return true;
    const std::int32_t count = ChannelCount();
    std::int32_t remembered = 0; // CH= channel, 0 for none
    std::int32_t excluded = 0;
    bool matches = true;
    char line[kLineLength];
    while (matches) {
        reader->ReadLine(line, kLineLength);
        if (line[0] == '\0')
            break;
        std::int32_t n = 0;
        const char* rest = nullptr;
        if (std::vector<std::int32_t> named; NamedViews(line, views, named)) {
            for (std::size_t k = 0; k < named.size() && matches; ++k)
                matches = MatchesView(views, named[k], walk);
        } else if (MatchInt(line, "CH=", n)) {
            if (n > count)
                matches = false;
            // A number below 1 names no channel: nothing is remembered.
            remembered = n >= 1 ? n : 0;
        } else if (MatchKey(line, "CHname=", rest)) {
            bool found = false;
            for (std::int32_t i = 1; i <= count && !found; ++i)
                found = ChannelNameOf(*MultiCh, i) == rest;
            matches = found;
        } else if (MatchKey(line, "exclude_CHname=", rest)) {
            if (remembered >= 1 && remembered <= count) {
                matches = ChannelNameOf(*MultiCh, remembered) != rest;
                continue;
            }
            for (std::int32_t i = 1; i <= count; ++i)
                if (ChannelNameOf(*MultiCh, i) == rest)
                    ++excluded;
            // Every channel excluded: nothing is left for the view to show.
            if (excluded >= count)
                matches = false;
        }
    }
    walk.Leave();
    return matches;
}

void TMWndPlot::ApplyViewPreset(IStrInList& views, std::int32_t index, bool replaceAnalyses,
                                bool resetWindows)
{
    if (resetWindows && views.Count() > 0)
        CloseAnalysesFrom(1);
    TViewWalk walk;
    walk.FirstAnalysis = replaceAnalyses;
    ApplyView(views, index, walk);
    CloseDeadWindows();
}

void TMWndPlot::PlaceAnalysis(TGenView* view, TViewWalk& walk)
{
    if (walk.FirstAnalysis) {
        CloseAnalysesFrom(walk.Position + 1);
        walk.FirstAnalysis = false;
    }
    if (view == nullptr || walk.Position >= kMaxAnalyses)
        return;
    const std::int32_t at = walk.Position + 1;
    ++walk.Position;
    // The window there already shows this analysis: it stays as it is.
    if (TAnalyserWndLink* link = GetAnalysis(at); link != nullptr && link->SameAnalyser(view))
        return;
    CloseAnalysesFrom(at);
    OpenAnalysis(view, false);
}

void TMWndPlot::ApplyView(IStrInList& views, std::int32_t index, TViewWalk& walk)
{
    TRef<IStrIn> reader;
    if (!walk.Enter(views, index, reader))
        return;
    ApplyViewLines(views, *reader, walk);
    walk.Leave();
}

void TMWndPlot::ApplyViewLines(IStrInList& views, IStrIn& reader, TViewWalk& walk)
{
    char line[kLineLength];
    for (;;) {
        reader.ReadLine(line, kLineLength);
        if (line[0] == '\0')
            return;
        const char* rest = nullptr;
        if (std::vector<std::int32_t> named; NamedViews(line, views, named)) {
            for (std::int32_t k : named)
                ApplyView(views, k, walk);
            continue;
        }
        if (MatchKey(line, "wave_plot:CHname=", rest)) {
            const std::string name = rest;
            TRef<IStrIn> section = ReadSection(reader, "end_wave_plot");
            WavePreset->ReadSection(*section, name);
            continue;
        }
        if (std::strcmp(line, "preset_readouts") == 0) {
            WavePreset->ApplyReadouts();
            for (std::int32_t i = 1; i <= AnalysisCount; ++i)
                GetAnalysis(i)->GetView()->ApplyReadout();
            continue;
        }
        if (std::strcmp(line, "append_analyses") == 0) {
            walk.Position = AnalysisCount;
            walk.FirstAnalysis = false;
            continue;
        }
        if (std::strcmp(line, "RMSWnd") == 0) {
            TRef<IStrIn> section = ReadSection(reader, "end_RMSWnd");
            // An empty section makes no window, but still clears the way for the view's own.
            TRef<TGenView> view;
            if (section->GetSize() > 0)
                Lib->MakeRMSView(section.Get(), view.Out());
            PlaceAnalysis(view.Get(), walk);
            continue;
        }
        if (std::strcmp(line, "F0Wnd") == 0) {
            TRef<IStrIn> section = ReadSection(reader, "end_F0Wnd");
            TRef<TGenView> view;
            if (section->GetSize() > 0)
                Lib->MakeF0View(section.Get(), 0, 0, view.Out());
            PlaceAnalysis(view.Get(), walk);
            continue;
        }
        for (const auto& [head, end] : kWindowSections) {
            if (MatchKey(line, head, rest)) {
                ReadSection(reader, end);
                break;
            }
        }
    }
}

} // namespace vk27
