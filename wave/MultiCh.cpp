/*
 * Holds the channel objects of one multichannel set and carries out the operations that rebuild,
 * extend, filter, open and save it. Readers and the wave list get a counted facade whose calls are
 * forwarded back here, so a file being opened builds its channels through BeginNew, AddChannel and
 * EndNew. BeginNew comes first, since it cuts the set down to channel 1; layout then waits until
 * EndRebuild. The Rebuilt flag set by BeginNew is how Open learns whether a read replaced the set
 * or left it standing. Channel numbers count from 1, and 0 stands for no channel or, in
 * GetChannel, for the selected one.
 */
#include "wave/MultiCh.h"

#include "acquisition/PreDef.h"
#include "wave/WavePipe.h"

#include <algorithm>

namespace vk27 {
namespace {

// A path's usual length; a name that fills the buffer may have been cut, so it is asked for
// again in a larger one.
constexpr std::int32_t kNameLength = 4096;
// 4096 doubled 18 times lands exactly on this bound, so the loop in ReadName stops before a
// further doubling would overflow 32 bits.
constexpr std::int32_t kMaxNameLength = std::int32_t{1} << 30;

// Runs a getter that fills a character buffer and returns the text as a string, retrying with
// twice the room while the result may be cut.
template <class TGetter>
std::string ReadName(TGetter getter)
{
    std::string name;
    for (std::int32_t length = kNameLength;; length *= 2) {
        // Refilled with zeros on each pass, so a getter that writes nothing yields an empty name
        // and no text of the previous pass remains.
        name.assign(static_cast<std::size_t>(length), '\0');
        getter(name.data(), length);
        const std::size_t got = std::char_traits<char>::length(name.c_str());
        // One character of slack is demanded: in 4096 bytes a name of 4094 is accepted, while one
        // of 4095 fills the buffer with its terminator and is read again with 8192.
        if (got + 1 < static_cast<std::size_t>(length) || length >= kMaxNameLength) {
            name.resize(got);
            return name;
        }
    }
}

} // namespace

// Like the other facade calls, this forwards to the set and gives a neutral answer (null, 0 or
// false) when Set is null, so a caller still holding the facade gets a result instead of reaching
// a destroyed set.
IWaveObj* TMultiWave::BeginNew()
{
    return Set != nullptr ? Set->BeginNew() : nullptr;
}

IWaveObj* TMultiWave::AddChannel(IWaveObj* first)
{
    return Set != nullptr ? Set->AddChannel(first) : nullptr;
}

void TMultiWave::EndNew()
{
    if (Set != nullptr)
        Set->EndNew();
}

std::int32_t TMultiWave::GetChannelCount()
{
    return Set != nullptr ? Set->GetChannelCount() : 0;
}

IWaveObj* TMultiWave::GetChannel(std::int32_t index)
{
    return Set != nullptr ? Set->GetChannel(index) : nullptr;
}

std::int32_t TMultiWave::IndexOf(IWaveObj* wave)
{
    return Set != nullptr ? Set->IndexOf(wave) : 0;
}

bool TMultiWave::ApplyFilter(IWaveFilterC* filter, IWaveObj* wave, std::int32_t flag)
{
    return Set != nullptr && Set->ApplyFilter(filter, wave, flag);
}

bool TMultiWave::GetPlotsShown()
{
    return Set != nullptr && Set->PlotsShown();
}

void TMultiWave::SetPlotsShown(bool shown)
{
    if (Set != nullptr)
        Set->SetPlotsShown(shown);
}

bool TMultiWave::CanDiscard(bool ask)
{
    return Set != nullptr && Set->CanDiscard(ask);
}

TMultiCh::TMultiCh(const TMultiChPorts& ports)
    : Events(ports.Events), Reader(ports.Reader), WaveList(ports.WaveList), FiltPlot(ports.FiltPlot),
      Layer(ports.Layer), MakeDescriptor(ports.MakeDescriptor)
{
    // The facade exists before any channel is made and lives as long as the set, which holds one
    // reference to it.
    Facade = New<TMultiWave>(this);
    PlayDone.SetHandler([this](ENotify&, std::int32_t) {
        if (Events != nullptr)
            Events->PlaybackFinished();
    });
    MemoryShort.SetHandler([this](ENotify&, std::int32_t) { ReportOutOfMemory(); });
    Channels.emplace_back(MakeChannel());
}

TMultiCh::~TMultiCh()
{
    // Forget precedes the release because others may hold references to the facade, and it can
    // then outlive this set.
    Facade->Forget();
    Facade.Reset();
    // Followers first: each unlinks from channel 1 as it goes.
    while (!Channels.empty())
        Channels.pop_back();
}

// Makes a channel through the plot layer, or a plain wave object when there is no layer or it
// returns null. A plain one comes back with count 0, so the caller must put it in a TRef.
TWaveObj* TMultiCh::MakeChannel()
{
    TWaveObj* channel = Layer != nullptr ? Layer->CreateChannel() : nullptr;
    if (channel == nullptr)
        channel = New<TWaveObj>();
    // All channels share one sink; ReportOutOfMemory therefore has to scan for the channel that
    // ran short.
    channel->SetMemorySink(&MemoryShort);
    return channel;
}

// Answers the number of the first channel short of memory, or 0 when none is.
std::int32_t TMultiCh::ChannelOutOfMemory() const
{
    for (std::size_t i = 0; i < Channels.size(); ++i) {
        if (Channels[i]->OwnImage()->OutOfMemory())
            return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

void TMultiCh::ReportOutOfMemory()
{
    // Each channel once: the window says so while the other channels go on filling.
    for (std::size_t i = 0; i < Channels.size(); ++i) {
        // Bit i belongs to channel i + 1: channel 3 uses bit 0x4. BeginNew clears the bits, so a
        // rebuilt set can report again.
        const std::uint32_t bit = std::uint32_t{1} << i;
        if (!Channels[i]->OwnImage()->OutOfMemory() || (ShortShown & bit) != 0)
            continue;
        ShortShown |= bit;
        if (Events != nullptr)
            Events->OutOfMemory(static_cast<std::int32_t>(i + 1));
    }
}

void TMultiCh::SetRecPreset(IRecPreset* preset)
{
    RecPreset.Reset(preset);
}

void TMultiCh::Layout()
{
    // Nothing is placed until SetPlotRect has stored a rectangle with positive width and height;
    // SetPlotRect itself does not lay out.
    if (Layer != nullptr && Rect[2] > 0 && Rect[3] > 0)
        Layer->Layout(Rect[0], Rect[1], Rect[2], Rect[3], GetChannelCount());
}

void TMultiCh::SetPlotRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    Rect[0] = x;
    Rect[1] = y;
    Rect[2] = width;
    Rect[3] = height;
}

// A number outside 1 to the channel count leaves the selection as it was.
void TMultiCh::SelectChannel(std::int32_t index)
{
    if (index >= 1 && index <= GetChannelCount())
        Selected = index;
}

TWaveObj* TMultiCh::GetChannel(std::int32_t index)
{
    if (index == 0)
        index = Selected;
    if (index < 1 || index > GetChannelCount())
        return nullptr;
    return Channels[static_cast<std::size_t>(index - 1)].Get();
}

std::int32_t TMultiCh::IndexOf(IWaveObj* wave) const
{
    for (std::size_t i = 0; i < Channels.size(); ++i) {
        // The cast makes both sides pointers to the same base, so they compare as the same object.
        // A null wave matches no channel and gives 0.
        if (static_cast<IWaveObj*>(Channels[i].Get()) == wave)
            return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

// With ask set, the window may refuse first; after that a single channel's refusal is enough to
// keep the set.
bool TMultiCh::CanDiscard(bool ask)
{
    if (ask && Events != nullptr && !Events->MayDiscard())
        return false;
    for (const TRef<TWaveObj>& channel : Channels) {
        if (!channel->CanDiscard(ask))
            return false;
    }
    return true;
}

// Starts a rebuild and returns channel 1, or returns null with nothing changed when the present
// waves may not be discarded.
IWaveObj* TMultiCh::BeginNew()
{
    if (!CanDiscard(true))
        return nullptr;
    Building = true;
    Rebuilt = true;
    ShortShown = 0;
    // Stop every load where it is: a reader still filling the old wave would waste its time.
    for (const TRef<TWaveObj>& channel : Channels)
        channel->Truncate(0);
    // Channel 1 is kept as an object and only emptied, so pointers to it stay valid; the set drops
    // its references to the followers.
    Channels.resize(1);
    if (RecPreset)
        RecPreset->SetRecorded(false);
    return Channels.front().Get();
}

IWaveObj* TMultiCh::AddChannel(IWaveObj* first)
{
    if (GetChannelCount() >= kMaxChannels)
        return nullptr;
    // The local reference keeps the new channel alive through Link, before the list holds its own.
    TRef<TWaveObj> channel = MakeChannel();
    channel->Link(first != nullptr ? first : Channels.front().Get());
    Channels.push_back(channel);
    // During a rebuild the layout is left to EndRebuild, which then runs once for the final
    // channel count; a channel added later is laid out and announced at once.
    if (!Building) {
        Layout();
        if (Events != nullptr)
            Events->ChannelsAdded();
    }
    return channel.Get();
}

void TMultiCh::DropComposition()
{
    if (!FiltPlot)
        return;
    FiltPlot->ClearFilters();
    FiltPlot->ClearAdded();
}

// Closes a rebuild as a fresh set: the wave list is emptied, channel 1 selected, and filters and
// added files dropped.
void TMultiCh::EndNew()
{
    if (WaveList)
        WaveList->Clear();
    Selected = 1;
    EndRebuild();
    DropComposition();
    if (Events != nullptr)
        Events->SetRebuilt();
}

void TMultiCh::EndRebuild()
{
    // Layout needs the final channel count, so this runs after the last AddChannel.
    Layout();
    Building = false;
}

bool TMultiCh::ApplyFilter(IWaveFilterC* filter, IWaveObj* wave, std::int32_t flag)
{
    if (!FiltPlot)
        return false;
    const bool applied = FiltPlot->Apply(Facade.Get(), filter, flag != 0, wave);
    // Sent whether or not the filter was applied, with the count read after the attempt.
    if (Events != nullptr)
        Events->FilterApplied(FiltPlot->FilterCount());
    return applied;
}

void TMultiCh::SetPlotsShown(bool shown)
{
    Shown = shown;
    if (Events != nullptr)
        Events->ShowPlots(shown ? 1 : 0);
}

std::string TMultiCh::CurrentName()
{
    if (!WaveList)
        return {};
    return ReadName([this](char* buffer, std::int32_t length) { WaveList->GetCurrentName(buffer, length); });
}

bool TMultiCh::AddIndex(const char* listFile)
{
    return WaveList && WaveList->AddIndex(listFile, Facade.Get());
}

void TMultiCh::SetWaveName(const char* name)
{
    if (WaveList)
        WaveList->SetCurrent(name);
}

void TMultiCh::GetWaveName(char* buffer, std::int32_t length)
{
    CopyTextOut(CurrentName(), buffer, length);
}

void TMultiCh::GetAnalysisName(const char* base, char* buffer, std::int32_t length)
{
    if (WaveList)
        WaveList->GetAnalysisName(base, buffer, length);
    else
        CopyTextOut("", buffer, length);
}

void TMultiCh::GetTitle(char* buffer, std::int32_t length)
{
    if (WaveList)
        WaveList->GetTitle(buffer, length);
    else
        CopyTextOut("", buffer, length);
}

void TMultiCh::GetListName(char* buffer, std::int32_t length)
{
    if (WaveList)
        WaveList->GetListName(buffer, length);
    else
        CopyTextOut("", buffer, length);
}

bool TMultiCh::NewPlotFromPreset()
{
    // Channels beyond kMaxChannels are left out. The count and the descriptor maker are checked
    // before BeginNew, which would already have emptied the set.
    const std::int32_t n = RecPreset ? std::min(RecPreset->NChan(), kMaxChannels) : 0;
    if (n <= 0 || !MakeDescriptor)
        return false;
    IWaveObj* first = BeginNew();
    if (first == nullptr)
        return false;
    // One pipe serves every channel: its descriptor is set for channel c just before that channel
    // is given the pipe as source c.
    TRef<TWavePipe> pipe = New<TWavePipe>(0.0f);
    IWaveObj* channel = first;
    for (std::int32_t c = 1; c <= n && channel != nullptr; ++c) {
        if (c > 1)
            channel = AddChannel(first);
        if (channel == nullptr)
            break;
        TRef<TWaveDescriptorC> descriptor = MakeDescriptor(RecPreset.Get(), c);
        pipe->SetDescriptor(descriptor.Get());
        channel->SetSource(pipe.Get(), c, true);
    }
    EndNew();
    return true;
}

// Reads a wave through the facade. If the reader rebuilt the set, the list entry, composition and
// selection are brought in line with it, even when the read then failed; otherwise the existing
// channels stay.
bool TMultiCh::Open(const char* name, bool followComposition, bool keepFilters)
{
    if (!Reader || name == nullptr)
        return false;
    // Name and selection are taken before the read, which can change both; Remap needs the old
    // name to carry added files over to the new wave.
    const std::string oldName = CurrentName();
    const std::int32_t oldSelected = Selected;
    // Cleared first so that only a BeginNew made during this read sets it.
    Rebuilt = false;
    const bool read = Reader->OpenWaveByName(Facade.Get(), name) > 0;
    if (Rebuilt) {
        Rebuilt = false;
        if (WaveList)
            WaveList->SetCurrent(name);
        if (followComposition) {
            if (!keepFilters && FiltPlot) {
                FiltPlot->ClearFilters();
                if (Events != nullptr)
                    Events->FiltersRemoved();
            }
            if (FiltPlot)
                FiltPlot->Remap(this, name, oldName.c_str());
            // The selection survives if its channel still exists: with 3 selected, a wave of two
            // channels falls back to 1.
            Selected = oldSelected <= GetChannelCount() ? oldSelected : 1;
        } else {
            DropComposition();
            Selected = 1;
        }
        EndRebuild();
        if (Events != nullptr)
            Events->WaveOpened();
        return read;
    }
    // A successful read without a rebuild is recorded as an addition to the wave that was current
    // before it.
    if (read && !followComposition && FiltPlot)
        FiltPlot->RecordAdded(oldName.c_str(), name, false);
    return read;
}

bool TMultiCh::AddWave(const char* name)
{
    if (!Reader || name == nullptr)
        return false;
    if (Reader->AddWaveByName(Facade.Get(), name) <= 0)
        return false;
    if (FiltPlot)
        FiltPlot->RecordAdded(CurrentName().c_str(), name, true);
    return true;
}

bool TMultiCh::OpenHeader(const char* name)
{
    return Reader && name != nullptr && Reader->OpenHeader(name);
}

// Loads a list through the facade and then starts without filters or added files, with channel 1
// selected; a failed load returns before these are touched.
bool TMultiCh::OpenWaveList(const char* name)
{
    if (!WaveList || name == nullptr || !WaveList->LoadList(Facade.Get(), name))
        return false;
    Selected = 1;
    DropComposition();
    EndRebuild();
    if (Events != nullptr)
        Events->WaveOpened();
    return true;
}

bool TMultiCh::HasPrev()
{
    return WaveList && !ReadName([this](char* buffer, std::int32_t length) {
                            WaveList->GetPrevName(buffer, length);
                        }).empty();
}

bool TMultiCh::HasNext()
{
    return WaveList && !ReadName([this](char* buffer, std::int32_t length) {
                            WaveList->GetNextName(buffer, length);
                        }).empty();
}

bool TMultiCh::Step(bool forward, bool keepFilters)
{
    // The neighbour is looked up first, so at the end of the list nobody is asked about
    // discarding.
    if (!(forward ? HasNext() : HasPrev()) || !CanDiscard(true))
        return false;
    const std::string oldName = CurrentName();
    // Read before the step, so that a failed step can still report which file did not open.
    const std::string target = ReadName([this, forward](char* buffer, std::int32_t length) {
        if (forward)
            WaveList->GetNextName(buffer, length);
        else
            WaveList->GetPrevName(buffer, length);
    });
    const std::int32_t oldSelected = Selected;
    const bool opened = forward ? WaveList->StepNext(Facade.Get()) : WaveList->StepPrev(Facade.Get());
    if (!opened) {
        if (Events != nullptr)
            Events->OpenFailed(target.c_str());
        if (forward)
            WaveList->SkipNext();
        else
            WaveList->SkipPrev();
        return false;
    }
    // Unlike EndNew, stepping keeps the added files by remapping them from the old name to the new
    // one; filters stay only with keepFilters.
    if (FiltPlot) {
        if (!keepFilters)
            FiltPlot->ClearFilters();
        FiltPlot->Remap(this, CurrentName().c_str(), oldName.c_str());
    }
    EndRebuild();
    // Chosen after the step, when the new channel count is known.
    Selected = oldSelected <= GetChannelCount() ? oldSelected : 1;
    if (Events != nullptr)
        Events->WaveOpened();
    return true;
}

bool TMultiCh::SaveWave(const char* name, std::int32_t format)
{
    return Reader && name != nullptr && Reader->SaveWave(this, name, format);
}

bool TMultiCh::ExportHeader(const char* name)
{
    return Reader && name != nullptr && Reader->ExportHeader(this, name);
}

} // namespace vk27
