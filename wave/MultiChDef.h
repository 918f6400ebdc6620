// The multichannel set as the main window and the automation server see it, and the events
// it sends to the main window.
#pragma once

#include "wave/WaveDef.h"

#include <cstdint>

namespace vk27 {

class IRecPreset;

/// Events of the multichannel set to the main window. Owned by the main window.
class EMultiChEvents {
public:
    virtual void ChannelsAdded() = 0;                   // 0
    virtual void ShowPlots(std::int32_t shown) = 0;     // 1
    virtual void SetRebuilt() = 0;                      // 2
    virtual void WaveOpened() = 0;                      // 3
    virtual void OpenFailed(const char* fileName) = 0;  // 4
    virtual void FilterApplied(std::int32_t state) = 0; // 5
    virtual void FiltersRemoved() = 0;                  // 6
    virtual bool MayDiscard() = 0;                      // 7: may the data be discarded (asks the user)
    virtual void PendingStep() = 0;                     // 8
    virtual void PlaybackFinished() = 0;                // 9
    /// 10: the samples of channel (from 1) found no memory: it shows nothing of the file.
    virtual void OutOfMemory(std::int32_t /*channel*/) {}

protected:
    ~EMultiChEvents() = default;
};

/// The channel set of up to 32 channels on one time axis. Channels are numbered from 1.
class IMultiCh : public IUnknown {
public:
    /// Plot area in pixels, applied when the channels are laid out.
    virtual void SetPlotRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    virtual IMultiWaveObj* GetReader() = 0;             ///< the facade file readers fill; no reference added
    virtual void SelectChannel(std::int32_t index) = 0; ///< ignored outside 1..count
    virtual std::int32_t GetSelected() = 0;
    /// Appends the current wave and cursor interval to a wave list file.
    virtual bool AddIndex(const char* listFile) = 0;
    /// With ask, the main window must agree first; then every channel must.
    virtual bool CanDiscard(bool ask) = 0;
    virtual bool HasEvents() = 0;
    virtual IRecPreset* GetRecPreset() = 0; ///< no reference added
    virtual void SetWaveName(const char* name) = 0;
    virtual void GetWaveName(char* buffer, std::int32_t length) = 0;
    virtual void GetAnalysisName(const char* base, char* buffer, std::int32_t length) = 0;
    virtual void GetTitle(char* buffer, std::int32_t length) = 0;
    virtual void GetListName(char* buffer, std::int32_t length) = 0;
    /// An empty plot laid out by the recording preset; false when it has no channels or the
    /// data may not be discarded.
    virtual bool NewPlotFromPreset() = 0;
    virtual bool OpenWave(const char* name) = 0; ///< Open(name, false, false)
    virtual bool AddWave(const char* name) = 0;  ///< appends the file's channels
    virtual bool OpenHeader(const char* name) = 0;
    virtual bool OpenWaveList(const char* name) = 0;
    virtual bool HasPrev() = 0;
    virtual bool HasNext() = 0;
    virtual bool Prev(bool keepFilters) = 0;
    virtual bool Next(bool keepFilters) = 0;
    /// Reads a file into the set; whether the read succeeded.
    virtual bool Open(const char* name, bool followComposition, bool keepFilters) = 0;
    virtual bool SaveWave(const char* name, std::int32_t format) = 0;
    virtual bool ExportHeader(const char* name) = 0;
    virtual void EndRebuild() = 0;

protected:
    IMultiCh() = default;
    ~IMultiCh() = default;
};

} // namespace vk27
