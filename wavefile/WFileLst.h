// The walk through recordings with Prev and Next: along an open wave list (VK27WaveList files
// of entries with an interval of interest and a full path) or, without a list, along the files
// of the current wave's directory that share its extension. Also the names derived from the
// current file, the index lines of Add index and the recent wave-list names.
#pragma once

#include "wave/COMDef.h"
#include "wave/MultiChPorts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vk27 {

/// One entry of a wave list: times in ms; T2 <= 0 runs to the end of the wave.
struct TWaveListEntry {
    std::string Name;
    double T1 = 0.0;
    double T2 = 0.0;
};

/// The entries of a wave list's bytes; false when the first line is not exactly VK27WaveList
/// or no entry has a name. Lines are read whole; a line whose first two fields are not numbers
/// is left out, as is one with an empty name. `\` in names becomes `/`.
[[nodiscard]] bool ParseWaveList(std::string_view bytes, std::vector<TWaveListEntry>& entries);

/// One index line: t1 and t2 right-aligned in 10 characters with 3 decimals, TABs, the name,
/// CR LF.
[[nodiscard]] std::string FormatIndexLine(double t1Ms, double t2Ms, const std::string& name);

/// The neighbours of fileName among the ordinary files of its directory whose extension equals
/// its own ignoring case, ordered by their names in upper case and, among names equal so, by
/// their bytes. Each with fileName's directory in front; empty when there is none.
void FindDirectoryNeighbours(const std::string& fileName, std::string& prevName, std::string& nextName);

class TWaveFileList : public IWaveFileList {
public:
    static constexpr std::int32_t kMaxRecent = 10;
    /// Larger list files are refused: a wave list of a million entries is about 100 MB.
    static constexpr std::int64_t kMaxListBytes = 256LL << 20;

    /// reader opens the waves (held counted).
    explicit TWaveFileList(IWaveFileReader* reader) : Reader(reader) {}

    bool LoadList(IMultiWaveObj* channels, const char* fileName) override;
    void SetCurrent(const char* name) override;
    void GetPrevName(char* buffer, std::int32_t length) override { CopyOut(PrevName, buffer, length); }
    void GetCurrentName(char* buffer, std::int32_t length) override { CopyOut(CurrentName, buffer, length); }
    void GetNextName(char* buffer, std::int32_t length) override { CopyOut(NextName, buffer, length); }
    void GetListName(char* buffer, std::int32_t length) override { CopyOut(ListName, buffer, length); }
    bool StepPrev(IMultiWaveObj* channels) override;
    bool StepNext(IMultiWaveObj* channels) override;
    void SkipPrev() override;
    void SkipNext() override;
    /// Appends the current file's index line to listFile (created with its first line when
    /// absent); false when nothing was written.
    bool AddIndex(const char* listFile, IMultiWaveObj* channels) override;
    void GetAnalysisName(const char* base, char* buffer, std::int32_t length) override;
    void GetTitle(char* buffer, std::int32_t length) override;
    void Clear() override;

    /// LoadList over a list's bytes already read; fileName is the list's name.
    bool LoadListBytes(IMultiWaveObj* channels, std::string_view bytes, const std::string& fileName);
    /// Sets the view and cursors of channel 1 from the current entry's interval.
    void ApplyEntryTimes(IMultiWaveObj* channels);

    [[nodiscard]] std::int32_t Size() const { return static_cast<std::int32_t>(Entries.size()); }
    [[nodiscard]] std::int32_t Current() const { return CurrentIndex; }
    [[nodiscard]] const std::string& PrevFile() const { return PrevName; }
    [[nodiscard]] const std::string& CurrentFile() const { return CurrentName; }
    [[nodiscard]] const std::string& NextFile() const { return NextName; }
    [[nodiscard]] const std::string& ListFile() const { return ListName; }
    [[nodiscard]] std::string AnalysisName(const std::string& base) const;
    [[nodiscard]] std::string Title() const;

    /// Remembered wave-list names; with none and a file shown, its directory's VK27.lst is
    /// remembered first.
    std::int32_t RecentCount();
    /// i from 1, most recent first; empty outside 1..RecentCount.
    [[nodiscard]] std::string GetRecent(std::int32_t i) const;
    /// name first, an equal name (ignoring case) removed, at most kMaxRecent kept.
    void AddRecent(const std::string& name);
    void RemoveRecent(std::int32_t i);

private:
    static void CopyOut(const std::string& text, char* buffer, std::int32_t length);
    bool Open(IMultiWaveObj* channels, const std::string& name);
    void MoveTo(std::int32_t index);

    TRef<IWaveFileReader> Reader;
    std::vector<TWaveListEntry> Entries;
    std::int32_t CurrentIndex = 0; // 1-based; 0 without a list
    std::string ListName;
    std::string PrevName;
    std::string CurrentName;
    std::string NextName;
    std::vector<std::string> Recent;
};

} // namespace vk27
