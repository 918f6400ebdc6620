// What the multichannel set needs from the wave files, the wave list, the record of applied
// filters and the window layer. Each is implemented elsewhere and faked in the tests.
#pragma once

#include "wave/WaveDef.h"

#include <cstdint>

namespace vk27 {

class IMultiCh;
class TWaveObj;

/// Reads waves into a set's reader facade. Statuses: negative when the file could not be
/// opened, 0 when it gave no channel, positive when channels were read.
class IWaveFileReader : public IUnknown {
public:
    virtual std::int32_t OpenWaveByName(IMultiWaveObj* channels, const char* name) = 0;
    virtual std::int32_t AddWaveByName(IMultiWaveObj* channels, const char* name) = 0;
    /// Registers a stand-alone header as the template for headerless files.
    virtual bool OpenHeader(const char* name) = 0;
    virtual bool SaveWave(IMultiCh* set, const char* name, std::int32_t format) = 0;
    virtual bool ExportHeader(IMultiCh* set, const char* name) = 0;

protected:
    IWaveFileReader() = default;
    ~IWaveFileReader() = default;
};

/// The current file, its neighbours and the open wave list.
class IWaveFileList : public IUnknown {
public:
    /// Opens a wave list and its first wave into channels; false keeps the list in force.
    virtual bool LoadList(IMultiWaveObj* channels, const char* fileName) = 0;
    /// Forgets the list and makes name the current file, looking up its neighbours.
    virtual void SetCurrent(const char* name) = 0;
    virtual void GetPrevName(char* buffer, std::int32_t length) = 0;
    virtual void GetCurrentName(char* buffer, std::int32_t length) = 0;
    virtual void GetNextName(char* buffer, std::int32_t length) = 0;
    virtual void GetListName(char* buffer, std::int32_t length) = 0;
    /// Open the previous or next file into channels and move; false when it failed.
    virtual bool StepPrev(IMultiWaveObj* channels) = 0;
    virtual bool StepNext(IMultiWaveObj* channels) = 0;
    /// After a failed step: move past the file that failed.
    virtual void SkipPrev() = 0;
    virtual void SkipNext() = 0;
    virtual bool AddIndex(const char* listFile, IMultiWaveObj* channels) = 0;
    virtual void GetAnalysisName(const char* base, char* buffer, std::int32_t length) = 0;
    virtual void GetTitle(char* buffer, std::int32_t length) = 0;
    virtual void Clear() = 0;

protected:
    IWaveFileList() = default;
    ~IWaveFileList() = default;
};

/// The record of filters and added files of a plot, redone on the next wave.
class IFiltPlot : public IUnknown {
public:
    /// Applies filter to wave (nil: the selected channel), into a new channel when asked.
    virtual bool Apply(IMultiWaveObj* channels, IWaveFilterC* filter, bool newChannel, IWaveObj* wave) = 0;
    /// Maps the added files from the old main wave to the new one, reads them again and
    /// re-applies the filters.
    virtual void Remap(IMultiCh* set, const char* newMainName, const char* oldMainName) = 0;
    virtual void RecordAdded(const char* mainName, const char* addedName, bool appended) = 0;
    virtual void ClearFilters() = 0;
    virtual void ClearAdded() = 0;
    virtual std::int32_t FilterCount() = 0;

protected:
    IFiltPlot() = default;
    ~IFiltPlot() = default;
};

/// The window side of the set: makes the channels (in their display form) and lays them out.
class IChannelLayer {
public:
    /// A new channel (count 0, the set holds it).
    virtual TWaveObj* CreateChannel() = 0;
    /// Lays out count channels in the plot area and removes the windows of any beyond.
    virtual void Layout(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        std::int32_t count) = 0;

protected:
    ~IChannelLayer() = default;
};

} // namespace vk27
