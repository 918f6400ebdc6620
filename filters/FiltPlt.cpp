#include "filters/FiltPlt.h"

#include "text/PathName.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vk27 {

TFiltPlot::TFiltPlot(IConsoleOutC* console, TFolderExists folderExists)
    : Console(console), FolderExists(std::move(folderExists))
{
    Filters.reserve(kMaxFilters);
    Added.reserve(kMaxAddedFiles);
}

TFiltPlot::~TFiltPlot() = default;

bool TFiltPlot::Apply(IMultiWaveObj* channels, IWaveFilterC* filter, bool newChannel, IWaveObj* wave)
{
    if (channels == nullptr || filter == nullptr)
        return false;
    IWaveObj* channel = wave != nullptr ? wave : channels->GetChannel(0);
    if (channel == nullptr)
        return false;
    IWaveObj* target = channel;
    if (newChannel) {
        target = channels->AddChannel(channel);
        if (target == nullptr)
            return false;
    } else if (!channel->CanDiscard(false)) {
        return false;
    }
    filter->SetConsole(Console.Get());
    target->ApplyFilter(filter, channel, false);

    const std::int32_t source = channels->IndexOf(channel);
    // A channel outside the set has no number to redo it on: applied, not recorded.
    if (FilterCount() < kMaxFilters && source > 0)
        Filters.push_back({TRef<IWaveFilterC>(filter), source, channels->IndexOf(target)});
    return true;
}

std::int32_t TFiltPlot::Reapply(IMultiWaveObj* channels, std::int32_t first)
{
    std::int32_t k = std::max(first, 1);
    if (channels == nullptr)
        return k;
    std::int32_t n = channels->GetChannelCount();
    for (; k <= FilterCount(); ++k) {
        // A copy: applying may make the set clear the record.
        const TApplied applied = Filters[k - 1];
        if (applied.Source > n || applied.Target > n + 1)
            break;
        IWaveObj* source = channels->GetChannel(applied.Source);
        if (source == nullptr)
            break;
        if (applied.Source == applied.Target) {
            if (source->CanDiscard(false))
                source->ApplyFilter(applied.Filter.Get(), source, false);
            continue;
        }
        IWaveObj* added = channels->AddChannel(source);
        if (added == nullptr)
            continue;
        added->ApplyFilter(applied.Filter.Get(), source, false);
        ++n;
    }
    return k;
}

void TFiltPlot::RecordAdded(const char* mainName, const char* addedName, bool appended)
{
    // Reading the files again goes through the set's ordinary paths, which record them.
    if (Replaying || addedName == nullptr || AddedCount() >= kMaxAddedFiles)
        return;
    const std::string main = StemOf(mainName != nullptr ? mainName : "");
    Added.push_back({addedName, EqualNoCase(StemOf(addedName), main), appended});
}

void TFiltPlot::Remap(IMultiCh* set, const char* newMainName, const char* oldMainName)
{
    if (set == nullptr)
        return;
    const std::string newMain = newMainName != nullptr ? newMainName : "";
    const std::string oldMain = oldMainName != nullptr ? oldMainName : "";
    std::vector<TAddedFile> kept;
    kept.reserve(Added.size());
    for (TAddedFile& file : Added) {
        if (!file.SameBase) {
            kept.push_back(std::move(file));
            continue;
        }
        std::optional<std::string> mapped = MapAddedFile(file.Name, oldMain, newMain, FolderExists);
        if (!mapped)
            continue;
        file.Name = std::move(*mapped);
        kept.push_back(std::move(file));
    }
    Added = kept;

    // Each filter goes as soon as the channels it needs exist: some read channels that only an
    // added file brings. The files are read through the set's own paths, which would record
    // them again: Replaying keeps the record as it is.
    std::int32_t k = Reapply(set->GetReader(), 1);
    Replaying = true;
    for (const TAddedFile& file : kept) {
        if (file.Appended)
            set->AddWave(file.Name.c_str());
        else
            set->Open(file.Name.c_str(), false, false);
        k = Reapply(set->GetReader(), k);
    }
    Replaying = false;
}

void TFiltPlot::ClearFilters()
{
    Filters.clear();
}

void TFiltPlot::ClearAdded()
{
    Added.clear();
}

} // namespace vk27
