/*
 * Plays one channel or two neighbouring channels of a set and moves the first channel's scroll
 * position along with the sound. The three public play calls end in StartPlayback, which stores
 * the set, the channels and the range before it calls Play. Started attaches the views and puts
 * the first on the host's update list, so that this view's Update runs Step. A changed or detached
 * image stops playback through the views, and Finished lets go of the set and its channels.
 */
#include "acquisition/PlayMCh.h"

#include "text/StrDef.h"

#include <algorithm>
#include <string>

namespace vk27 {

namespace {

std::string FileNameOf(IWaveImg& image)
{
    char name[kStrLineLength];
    image.GetFileName(name, kStrLineLength);
    return name;
}

/// name without the extension of its last component.
std::string WithoutExtension(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a directory: "runs.old/take1" stays whole, while
    // "runs/take1.l" becomes "runs/take1".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name;
    return name.substr(0, dot);
}

/// Channel c (0: the selected one) and the channel after it; false when either is missing.
bool WithNext(TMultiCh& set, std::int32_t c, TWaveObj*& first, TWaveObj*& second)
{
    // Zero is resolved before c + 1 is formed; otherwise the neighbour of 0 would be channel 1,
    // not the one after the selected channel.
    if (c == 0)
        c = set.GetSelected();
    first = set.GetChannel(c);
    second = set.GetChannel(c + 1);
    return first != nullptr && second != nullptr;
}

} // namespace

void TPlayMChView::Update(std::int32_t)
{
    Owner.Step();
}

bool TPlayMChView::CanDiscard(bool)
{
    if (!Owner.IsPlaying())
        return true;
    Owner.Host.ShowMessage(kStillPlayingText, kPlaybackCaption);
    return false;
}

void TPlayMChView::ImageChanged(bool)
{
    Owner.StopPlaying();
}

void TPlayMChView::Detach()
{
    TWaveView::Detach();
    // The slot is emptied before playback stops, so nothing that runs while stopping finds the
    // leaving wave object in Channels.
    Owner.Forget(Index);
    Owner.StopPlaying();
}

TPlayMCh::TPlayMCh(std::unique_ptr<IAudioPlayback> device, IPlayHost& host, std::string deviceName,
                   std::string configText, IPerfCounter& counter, IFrameSource* frames, ENotify* doneNotify)
    : TPlayImg(std::move(device), host, std::move(deviceName), std::move(configText)),
      Host(host), Views{TPlayMChView(*this, 0), TPlayMChView(*this, 1)}, DoneNotify(doneNotify),
      Sync(counter, frames), Clock(counter)
{
    Sync.Create();
}

// Stopped here, while Finished is still this class's own.
TPlayMCh::~TPlayMCh()
{
    StopPlaying();
}

bool TPlayMCh::IsStereoPair(TMultiCh& set, std::int32_t c)
{
    TWaveObj* first = nullptr;
    TWaveObj* second = nullptr;
    if (!WithNext(set, c, first, second))
        return false;
    IWaveImg& a = *first->GetImage();
    IWaveImg& b = *second->GetImage();
    return a.GetSamplePeriod() == b.GetSamplePeriod() && a.GetCount() == b.GetCount() &&
           WithoutExtension(FileNameOf(a)) == WithoutExtension(FileNameOf(b));
}

bool TPlayMCh::HasPlayableNext(TMultiCh& set, std::int32_t c)
{
    TWaveObj* first = nullptr;
    TWaveObj* second = nullptr;
    if (!WithNext(set, c, first, second))
        return false;
    const std::int32_t cursor = second->ToOwnIndex(second->GetCursor1());
    return first->GetImage()->GetSamplePeriod() == second->GetImage()->GetSamplePeriod() && cursor >= 0 &&
           cursor < second->GetImage()->GetCount();
}

bool TPlayMCh::PlayPair(TMultiCh& set, std::int32_t c, bool toEnd)
{
    return IsStereoPair(set, c) ? StartPlayback(set, c, 2, toEnd) : PlayMono(set, c, toEnd);
}

bool TPlayMCh::PlayMono(TMultiCh& set, std::int32_t c, bool toEnd)
{
    return StartPlayback(set, c, 1, toEnd);
}

bool TPlayMCh::PlayWithNext(TMultiCh& set, std::int32_t c, bool toEnd)
{
    return HasPlayableNext(set, c) ? StartPlayback(set, c, 2, toEnd) : PlayMono(set, c, toEnd);
}

bool TPlayMCh::StartPlayback(TMultiCh& set, std::int32_t c, std::int32_t channels, bool toEnd)
{
    // A second start would overwrite Set, Channels and StartCursor while Step is still using them.
    if (IsPlaying())
        return false;
    if (c == 0)
        c = set.GetSelected();
    TWaveObj* first = set.GetChannel(c);
    TWaveObj* second = channels == 2 ? set.GetChannel(c + 1) : nullptr;
    if (first == nullptr || (channels == 2 && second == nullptr))
        return false;
    IWaveImg* images[2] = {first->GetImage(), second != nullptr ? second->GetImage() : nullptr};
    const std::int32_t start = first->ToOwnIndex(first->GetCursor1());
    std::int32_t last = first->ToOwnIndex(first->GetCursor2());
    const std::int32_t count = images[0]->GetCount();
    // With cursors at 100 and 5000 and 4000 samples, last becomes 3999; a second image of 3000
    // samples lowers it to 2999, and Length is 2899.
    if (toEnd || last >= count)
        last = count - 1;
    if (channels == 2)
        last = std::min(last, images[1]->GetCount() - 1);
    // Refuses reversed cursors and empty images, where last is -1.
    if (last < start || start < 0)
        return false;
    // Started reads Channels[0], so the slots are filled before Play; a refused Play empties them
    // again.
    Set.Reset(&set);
    Channels = {first, second};
    StartCursor = start;
    Length = last - start;
    if (Play(images, channels, last, start))
        return true;
    Set.Reset();
    Channels = {};
    return false;
}

void TPlayMCh::Started(std::int32_t channels)
{
    Unregister();
    Sync.Resync();
    Clock.StartClock(Channels[0]->GetImage()->GetSamplePeriod(), 0.0);
    for (std::int32_t i = 0; i < channels; ++i)
        Views[static_cast<std::size_t>(i)].Watch(Channels[static_cast<std::size_t>(i)]);
    Host.AddUpdate(&Views[0]);
    Registered = channels;
}

void TPlayMCh::Finished()
{
    // The views let go of the channels before the set's reference is dropped, and DoneNotify is
    // told last, when these fields are already cleared.
    Unregister();
    Channels = {};
    Set.Reset();
    if (DoneNotify != nullptr)
        DoneNotify->Notify(0);
}

void TPlayMCh::Unregister()
{
    if (Registered == 0)
        return;
    Host.RemoveUpdate(&Views[0]);
    for (TPlayMChView& view : Views)
        view.Watch(nullptr);
    Registered = 0;
}

void TPlayMCh::Forget(std::int32_t index)
{
    Channels[static_cast<std::size_t>(index)] = nullptr;
}

void TPlayMCh::Step()
{
    Sync.WaitFrame();
    const std::int64_t played = Clock.Pace(PlayedScans());
    TWaveObj* first = Channels[0];
    // The marker stays put until something has played and once Length is reached; with StartCursor
    // 100 and 250 samples played it goes to image sample 350.
    if (first != nullptr && IsPlaying() && played > 0 && played < Length)
        first->SetScrollPos(first->FromOwnIndex(StartCursor + static_cast<std::int32_t>(played)));
    QueueOne();
}

} // namespace vk27
