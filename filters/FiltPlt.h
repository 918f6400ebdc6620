// The record of what was done to a plot (the filters applied and the files added after it was
// opened), so that the same can be redone on the next wave.
#pragma once

#include "wave/AddedFileMap.h"
#include "wave/MultiChDef.h"
#include "wave/MultiChPorts.h"
#include "wave/WaveDef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vk27 {

/// One per multichannel set. Filters are redone in the order of their first application, each
/// as soon as the channels it needs exist; channel numbers are 1-based.
class TFiltPlot : public IFiltPlot {
public:
    static constexpr std::int32_t kMaxFilters = 64;
    static constexpr std::int32_t kMaxAddedFiles = 31;

    /// console (null for none) is handed to every filter applied; one reference is held.
    /// folderExists answers for the mapping of added files (the file system by default).
    explicit TFiltPlot(IConsoleOutC* console = nullptr, TFolderExists folderExists = {});

    /// Applies filter to wave (null: the set's selected channel): into a new channel linked to
    /// it, or over it when it may be discarded without asking. False when there is no channel,
    /// no new channel can be added or the channel may not be discarded. On success the filter
    /// is recorded (one reference held) while fewer than 64 are.
    bool Apply(IMultiWaveObj* channels, IWaveFilterC* filter, bool newChannel, IWaveObj* wave) override;
    /// Applies recorded filters first, first + 1, ... (1-based) while the channels they read
    /// and write exist (a new channel may be the next one); returns the first filter not
    /// handled. Filters are not handed the console again.
    std::int32_t Reapply(IMultiWaveObj* channels, std::int32_t first);
    /// Records a file added to the plot of mainName (appended: its channels were appended rather
    /// than opened into the plot). Ignored once 31 are recorded, and while files are read again.
    void RecordAdded(const char* mainName, const char* addedName, bool appended) override;
    /// After set moved from oldMainName to newMainName: the added files that had the old main
    /// wave's base name are mapped to the new one (those that cannot be are dropped), then the
    /// filters and files are redone in their order.
    void Remap(IMultiCh* set, const char* newMainName, const char* oldMainName) override;
    /// Releases every recorded filter.
    void ClearFilters() override;
    void ClearAdded() override;
    std::int32_t FilterCount() override { return static_cast<std::int32_t>(Filters.size()); }
    [[nodiscard]] std::int32_t AddedCount() const { return static_cast<std::int32_t>(Added.size()); }

    struct TAddedFile {
        std::string Name;
        bool SameBase = false; ///< its base name equalled the main wave's, ignoring case
        bool Appended = false;
    };
    [[nodiscard]] const std::vector<TAddedFile>& AddedFiles() const { return Added; }
    /// Source and target channel of recorded filter k (1-based).
    [[nodiscard]] std::int32_t SourceOf(std::int32_t k) const { return Filters[k - 1].Source; }
    [[nodiscard]] std::int32_t TargetOf(std::int32_t k) const { return Filters[k - 1].Target; }

protected:
    ~TFiltPlot();

private:
    struct TApplied {
        TRef<IWaveFilterC> Filter;
        std::int32_t Source = 0;
        std::int32_t Target = 0;
    };

    TRef<IConsoleOutC> Console;
    TFolderExists FolderExists;
    std::vector<TApplied> Filters;
    std::vector<TAddedFile> Added;
    bool Replaying = false;
};

} // namespace vk27
