// The multichannel set: up to 32 channels on one time axis, the facade that file readers
// fill, and the walk through the previous and next waves.
#pragma once

#include "wave/MultiChDef.h"
#include "wave/MultiChPorts.h"
#include "wave/WaveObj.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vk27 {

class TMultiCh;

/// The IMultiWaveObj facade of a set, handed to file readers. Answers nil and false once its
/// set has gone.
class TMultiWave : public IMultiWaveObj {
public:
    explicit TMultiWave(TMultiCh* set) : Set(set) {}

    IWaveObj* BeginNew() override;
    IWaveObj* AddChannel(IWaveObj* first) override;
    void EndNew() override;
    std::int32_t GetChannelCount() override;
    IWaveObj* GetChannel(std::int32_t index) override;
    std::int32_t IndexOf(IWaveObj* wave) override;
    bool ApplyFilter(IWaveFilterC* filter, IWaveObj* wave, std::int32_t flag) override;
    bool GetPlotsShown() override;
    void SetPlotsShown(bool shown) override;
    bool CanDiscard(bool ask) override;

    void Forget() { Set = nullptr; }

private:
    TMultiCh* Set; // not counted: the set owns its facade
};

/// What a set is built from. Every port may be nil; the operations that need it then fail.
struct TMultiChPorts {
    EMultiChEvents* Events = nullptr; // the main window's sink, not owned
    TRef<IWaveFileReader> Reader;
    TRef<IWaveFileList> WaveList;
    TRef<IFiltPlot> FiltPlot;
    IChannelLayer* Layer = nullptr; // not owned; nil makes plain wave objects
    /// A new descriptor (count 0) of channel c of a recording preset.
    std::function<TWaveDescriptorC*(IRecPreset* preset, std::int32_t c)> MakeDescriptor;
};

class TMultiCh : public IMultiCh {
public:
    explicit TMultiCh(const TMultiChPorts& ports);
    ~TMultiCh();

    void SetPlotRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    IMultiWaveObj* GetReader() override { return Facade.Get(); }
    void SelectChannel(std::int32_t index) override;
    std::int32_t GetSelected() override { return Selected; }
    bool AddIndex(const char* listFile) override;
    bool CanDiscard(bool ask) override;
    bool HasEvents() override { return Events != nullptr; }
    IRecPreset* GetRecPreset() override { return RecPreset.Get(); }
    void SetWaveName(const char* name) override;
    void GetWaveName(char* buffer, std::int32_t length) override;
    void GetAnalysisName(const char* base, char* buffer, std::int32_t length) override;
    void GetTitle(char* buffer, std::int32_t length) override;
    void GetListName(char* buffer, std::int32_t length) override;
    bool NewPlotFromPreset() override;
    bool OpenWave(const char* name) override { return Open(name, false, false); }
    bool AddWave(const char* name) override;
    bool OpenHeader(const char* name) override;
    bool OpenWaveList(const char* name) override;
    bool HasPrev() override;
    bool HasNext() override;
    bool Prev(bool keepFilters) override { return Step(false, keepFilters); }
    bool Next(bool keepFilters) override { return Step(true, keepFilters); }
    bool Open(const char* name, bool followComposition, bool keepFilters) override;
    bool SaveWave(const char* name, std::int32_t format) override;
    bool ExportHeader(const char* name) override;
    void EndRebuild() override;

    void SetRecPreset(IRecPreset* preset);
    /// Fired at the end of playback; the main window hears it as PlaybackFinished.
    ENotify& PlayNotify() { return PlayDone; }
    bool IsBuilding() const { return Building; }
    /// The first channel (from 1) whose samples found no memory; 0 when every one had room.
    std::int32_t ChannelOutOfMemory() const;

    // The facade's operations (IMultiWaveObj), channels from 1.
    IWaveObj* BeginNew();
    IWaveObj* AddChannel(IWaveObj* first);
    void EndNew();
    std::int32_t GetChannelCount() const { return static_cast<std::int32_t>(Channels.size()); }
    TWaveObj* GetChannel(std::int32_t index);
    std::int32_t IndexOf(IWaveObj* wave) const;
    bool ApplyFilter(IWaveFilterC* filter, IWaveObj* wave, std::int32_t flag);
    bool PlotsShown() const { return Shown; }
    void SetPlotsShown(bool shown);

private:
    TWaveObj* MakeChannel();
    bool Step(bool forward, bool keepFilters);
    std::string CurrentName();
    void Layout();
    void DropComposition();
    void ReportOutOfMemory();

    EMultiChEvents* Events;
    TRef<TMultiWave> Facade;
    TNotify PlayDone;
    TNotify MemoryShort;          // told by the channels' images
    std::uint32_t ShortShown = 0; // channels (bit c - 1) already reported since the last rebuild
    std::int32_t Selected = 1;
    TRef<IRecPreset> RecPreset;
    TRef<IWaveFileReader> Reader;
    TRef<IWaveFileList> WaveList;
    TRef<IFiltPlot> FiltPlot;
    IChannelLayer* Layer;
    std::function<TWaveDescriptorC*(IRecPreset*, std::int32_t)> MakeDescriptor;
    std::int32_t Rect[4] = {0, 0, 0, 0};
    bool Building = false;
    bool Rebuilt = false; // BeginNew succeeded since the last read began
    bool Shown = true;
    std::vector<TRef<TWaveObj>> Channels; // 1..32, the first over the empty image at start
};

} // namespace vk27
