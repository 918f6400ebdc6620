/*
 * Holds the state of one displayed wave (its image, visible window, cursors, scroll position and
 * display settings) and tells the registered views when it changes. The position setters forward
 * to the followed wave object if there is one; otherwise they end in a Store method, which writes
 * the value and notifies. A change in the followed object comes back through the link, which calls
 * the Store methods directly, so both objects end up in step. New samples enter through SetSource,
 * and ReplaceImage then decides whether the old view can stay.
 */
#include "wave/WaveObj.h"

#include "wave/WavePipe.h"

#include <algorithm>
#include <cmath>

namespace vk27 {
namespace {

// Out-of-range values stop at the limits, so 3e9 gives 2147483647. NaN is the one value unequal to
// itself and must be caught first, since converting it to an integer is undefined.
std::int32_t ClampToInt32(double value)
{
    if (!(value == value))
        return 0;
    return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

std::int32_t ClampToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

void TWaveLnk::ViewChanged()
{
    // Uses the Store methods and not the setters, which would send the value straight back to the
    // followed object.
    if (IWaveObj* followed = Watched())
        Owner.StoreView(followed->GetViewFirst(), followed->GetViewLast(), followed->GetCursor1(),
                        followed->GetCursor2());
}

void TWaveLnk::ScrollChanged()
{
    if (IWaveObj* followed = Watched())
        Owner.StoreScrollPos(followed->GetScrollPos());
}

void TWaveLnk::Cursor1Changed()
{
    if (IWaveObj* followed = Watched())
        Owner.StoreCursor1(followed->GetCursor1());
}

void TWaveLnk::Cursor2Changed()
{
    if (IWaveObj* followed = Watched())
        Owner.StoreCursor2(followed->GetCursor2());
}

void TWaveLnk::Attached(IWaveObj*)
{
    // Takes the positions over silently; ViewChanged then passes them through StoreView, which
    // fits them to the wave and tells our own views.
    Owner.CopyFromFollowed();
    ViewChanged();
}

TWaveObj::TWaveObj() : Lnk(*this), Image(TWaveImg::Empty())
{
    // The empty image counts 1024 samples, so a new object shows 0 to 1023 with the second cursor
    // on 1023.
    ViewLast = Image->GetCount() - 1;
    Cursor2 = ViewLast;
}

TWaveObj::~TWaveObj()
{
    // Done first, so that no change of the followed object arrives while the views are being taken
    // apart.
    Lnk.Watch(nullptr);
    // Last first, so that a view that unregisters others in Detach sees a consistent list.
    while (!Views.empty()) {
        EWaveView* view = Views.back().View;
        // The entry goes before Detach is called, so a RemoveView from inside Detach no longer
        // finds it.
        Views.pop_back();
        view->Detach();
    }
    Attachment.Reset();
    TakeImage(TWaveImg::Empty());
}

void TWaveObj::SetMemorySink(ENotify* sink)
{
    MemorySink = sink;
    // The empty image is shared by the wave objects without data and must not carry the sink of
    // one of them.
    if (!Image->IsEmptyImage())
        Image->SetMemorySink(sink);
}

void TWaveObj::TakeImage(TWaveImg* image)
{
    // An image outlives its object when a source still reads it: it must not tell us then.
    if (Image->GetMemorySink() == MemorySink)
        Image->SetMemorySink(nullptr);
    // The old image may be destroyed here, unless a source holds it or the new image has pinned it
    // as its predecessor.
    Image.Reset(image);
    if (!Image->IsEmptyImage())
        Image->SetMemorySink(MemorySink);
}

bool TWaveObj::IsRegistered(const EWaveView* view) const
{
    return std::any_of(Views.begin(), Views.end(), [view](const TViewEntry& e) { return e.View == view; });
}

// Tells the views in the order they were added. One that is added during the round is not in the
// snapshot and hears only of later changes.
template <class TEvent>
void TWaveObj::NotifyViews(TEvent event)
{
    // A snapshot: an observer may detach itself or another one while it is told. One that has
    // gone by the time its turn comes is skipped, so it is never called after it detached.
    EWaveView* snapshot[kMaxViews];
    // AddView refuses entries beyond kMaxViews, so the snapshot always has room.
    const std::size_t n = Views.size();
    for (std::size_t i = 0; i < n; ++i)
        snapshot[i] = Views[i].View;
    for (std::size_t i = 0; i < n; ++i) {
        if (IsRegistered(snapshot[i]))
            event(*snapshot[i]);
    }
}

bool TWaveObj::AddView(EWaveView* view, std::int32_t flags)
{
    // Duplicates are accepted: a view added twice is notified twice and counted twice, and
    // RemoveView takes out both entries.
    if (view == nullptr || Views.size() >= static_cast<std::size_t>(kMaxViews))
        return false;
    Views.push_back({view, flags});
    if ((flags & kViewSpanUser) != 0)
        ++Count1;
    if ((flags & kViewScrollUser) != 0)
        ++Count2;
    return true;
}

void TWaveObj::RemoveView(EWaveView* view)
{
    bool spanReleased = false;
    // Runs backwards, so that an erase does not shift an entry that is still to be looked at.
    for (std::size_t i = Views.size(); i-- > 0;) {
        if (Views[i].View != view)
            continue;
        const std::int32_t flags = Views[i].Flags;
        Views.erase(Views.begin() + static_cast<std::ptrdiff_t>(i));
        // Once per entry removed: a view added twice held two counts.
        if ((flags & kViewSpanUser) != 0) {
            --Count1;
            // 0 to -1 is an empty span. It is cleared whenever a span user leaves, but the views
            // are told only when the last one has gone.
            SpanFirst = 0;
            SpanLast = -1;
            PairA = 0;
            PairB = 0;
            spanReleased = spanReleased || Count1 == 0;
        }
        if ((flags & kViewScrollUser) != 0 && --Count2 == 0)
            ScrollPos = GetCount();
    }
    // Told after the loop, because an observer may change the list, which would upset the index
    // above.
    if (spanReleased && Count1 == 0)
        NotifyViews([](EWaveView& v) { v.SpanChanged(); });
}

// The first refusal ends the round, so later views are not asked. The snapshot allows for views
// that detach while they are being asked.
bool TWaveObj::CanDiscard(bool ask)
{
    EWaveView* snapshot[kMaxViews];
    const std::size_t n = Views.size();
    for (std::size_t i = 0; i < n; ++i)
        snapshot[i] = Views[i].View;
    for (std::size_t i = 0; i < n; ++i) {
        if (IsRegistered(snapshot[i]) && !snapshot[i]->CanDiscard(ask))
            return false;
    }
    return true;
}

void TWaveObj::SetSource(IWavePipe* pipe, std::int32_t channel, bool reset)
{
    // The shared empty image is never offered as a predecessor, as its memory is not for one
    // object to take over.
    TWaveImg* predecessor = Image->IsEmptyImage() ? nullptr : Image.Get();
    TWaveImg* image = pipe != nullptr ? TWaveImg::Create(pipe, predecessor, channel) : nullptr;
    // Without a pipe, or when the image object cannot be allocated, the object falls back to the
    // empty image.
    ReplaceImage(image != nullptr ? image : TWaveImg::Empty(), reset);
}

void TWaveObj::ReplaceImage(TWaveImg* image, bool reset)
{
    // Read before TakeImage, which may destroy the old image.
    const double oldPeriod = Image->GetSamplePeriod();
    const std::int32_t oldCount = Image->GetCount();
    TakeImage(image);
    Attachment.Reset();
    NotifyViews([reset](EWaveView& v) { v.ImageChanged(reset); });
    // While linked, the window belongs to the followed object, so a new image leaves it alone.
    if (IsLinked())
        return;
    const std::int32_t count = Image->GetCount();
    // With the same period and count each index still means the same moment, so the visible
    // stretch and cursors are kept, for instance after a filter was applied.
    if (!reset && Image->GetSamplePeriod() == oldPeriod && count == oldCount)
        return;
    StoreView(0, count - 1, 0, count - 1);
    StoreScrollPos(count);
}

void TWaveObj::ApplyFilter(IWaveFilterC* filter, IWaveObj* source, bool reset)
{
    if (filter == nullptr)
        return;
    // Without a source the filter reads this object's own current image. The reader's reference
    // keeps that image alive after SetSource has replaced it here.
    IWaveImg* input = source != nullptr ? source->GetImage() : Image.Get();
    TRef<IWaveSourceC> reader;
    input->CreateSource(reader.Out());
    // Connect takes over the caller's reference to its input.
    IWaveSourceC* inputs[1] = {reader.Detach()};
    filter->Connect(inputs, 1);
    TRef<TSourcePipe> pipe = New<TSourcePipe>(filter);
    SetSource(pipe.Get(), 0, reset);
}

void TWaveObj::Truncate(std::int32_t length)
{
    if (!Image->IsEmptyImage())
        Image->Truncate(length);
    NotifyViews([](EWaveView& v) { v.LengthChanged(); });
}

void TWaveObj::SetRange(double range)
{
    // The empty image's descriptor is shared, so it is not written. Samples already stored keep
    // their raw values; only their conversion to units changes.
    if (!Image->IsEmptyImage())
        Image->OwnDescriptor()->SetRange(range);
    NotifyViews([](EWaveView& v) { v.ImageChanged(false); });
}

void TWaveObj::SetOffset(double offset)
{
    if (!Image->IsEmptyImage())
        Image->OwnDescriptor()->SetOffset(offset);
    NotifyViews([](EWaveView& v) { v.ImageChanged(false); });
}

void TWaveObj::SetUnits(const char* text)
{
    if (!Image->IsEmptyImage())
        Image->OwnDescriptor()->SetUnits(text);
    NotifyViews([](EWaveView& v) { v.ImageChanged(false); });
}

void TWaveObj::SetFileName(const char* text)
{
    if (!Image->IsEmptyImage())
        Image->OwnDescriptor()->SetFileName(text);
    NotifyViews([](EWaveView& v) { v.DisplayChanged(); });
}

std::int32_t TWaveObj::GetCount()
{
    // While linked, lengths and positions are counted in the followed object's samples; ToOwnIndex
    // and FromOwnIndex convert them.
    if (IWaveObj* followed = Followed())
        return followed->GetCount();
    return Image->GetCount();
}

double TWaveObj::GetSamplePeriod()
{
    if (IWaveObj* followed = Followed())
        return followed->GetSamplePeriod();
    return Image->GetSamplePeriod();
}

std::int32_t TWaveObj::SampleToPixel(std::int32_t index)
{
    // Both ends are included, hence the 1. A view of 0 to 999 on 500 pixels puts sample 250 at
    // pixel 125; samples outside the view give pixels below 0 or past the width.
    const double width = static_cast<double>(ViewLast) - ViewFirst + 1.0;
    if (width < 1.0)
        return 0;
    return ClampToInt32(std::nearbyint((static_cast<double>(index) - ViewFirst) * GetPixelCount() / width));
}

std::int32_t TWaveObj::PixelToSample(std::int32_t pixel)
{
    const double width = static_cast<double>(ViewLast) - ViewFirst + 1.0;
    // At least 1, so a display without width does not lead to a division by zero.
    const std::int32_t pixels = std::max(GetPixelCount(), 1);
    return ClampToInt32(std::nearbyint(ViewFirst + static_cast<double>(pixel) * width / pixels));
}

void TWaveObj::SetView(std::int32_t first, std::int32_t last, std::int32_t cursor1, std::int32_t cursor2)
{
    if (IWaveObj* followed = Followed()) {
        // Nothing is stored here: the followed object notifies its observers, and our link then
        // calls StoreView with the fitted values.
        followed->SetView(first, last, cursor1, cursor2);
        return;
    }
    StoreView(first, last, cursor1, cursor2);
}

void TWaveObj::StoreView(std::int32_t first, std::int32_t last, std::int32_t cursor1, std::int32_t cursor2)
{
    // 64-bit: the differences of two requested positions need not fit 32 bits.
    const std::int64_t count = std::max(GetCount(), 1);
    std::int64_t a = first;
    std::int64_t b = last;
    if (b < a)
        std::swap(a, b);
    std::int64_t lo = a;
    std::int64_t hi = b;
    // Past the end the window slides back and keeps its width: with 1000 samples, 900 to 1099
    // becomes 800 to 999. Before the start it slides the other way, so -50 to 49 becomes 0 to 99.
    if (b >= count) {
        hi = count - 1;
        lo = a - (b - (count - 1));
    }
    if (lo < 0) {
        lo = 0;
        hi = b - a;
    }
    // A window wider than the wave ends on its last sample.
    hi = std::min(hi, count - 1);
    std::int64_t c1 = cursor1;
    std::int64_t c2 = cursor2;
    // A cursor placed on a requested edge moves with that edge: if the window slides from 900 to
    // 800, a first cursor on 900 goes to 800 as well.
    if (c1 == a)
        c1 = lo;
    if (c2 == b)
        c2 = hi;
    // The first cursor may not lie on the last sample, nor the second on the first one; a cursor
    // that breaks this or lies outside goes to its own edge. In a window of one sample both end up
    // on that sample.
    if (c1 < lo || c1 >= hi)
        c1 = lo;
    if (c2 > hi || c2 <= lo)
        c2 = hi;
    ViewFirst = ClampToInt32(lo);
    ViewLast = ClampToInt32(hi);
    Cursor1 = ClampToInt32(c1);
    Cursor2 = ClampToInt32(c2);
    NotifyViews([](EWaveView& v) { v.ViewChanged(); });
}

void TWaveObj::SetCursor1(std::int32_t index)
{
    if (IWaveObj* followed = Followed()) {
        followed->SetCursor1(index);
        return;
    }
    StoreCursor1(index);
}

void TWaveObj::StoreCursor1(std::int32_t index)
{
    // Stored as given; it is StoreView that brings cursors back into the window.
    Cursor1 = index;
    NotifyViews([](EWaveView& v) { v.Cursor1Changed(); });
}

void TWaveObj::SetCursor2(std::int32_t index)
{
    if (IWaveObj* followed = Followed()) {
        followed->SetCursor2(index);
        return;
    }
    StoreCursor2(index);
}

void TWaveObj::StoreCursor2(std::int32_t index)
{
    Cursor2 = index;
    NotifyViews([](EWaveView& v) { v.Cursor2Changed(); });
}

void TWaveObj::SetScrollPos(std::int32_t index)
{
    if (IWaveObj* followed = Followed()) {
        followed->SetScrollPos(index);
        return;
    }
    StoreScrollPos(index);
    // Only a position beyond the right edge and still inside the wave moves the view. The count
    // itself, which ReplaceImage stores when it resets the view, does not.
    if (index <= ViewLast || index >= GetCount())
        return;
    const std::int32_t width = ViewLast - ViewFirst;
    // Puts index on the right edge. With a view of 0 to 999 on 500 pixels, index 1502 gives first
    // 503; that is pixel 251.5, rounded to 252, so the view becomes 504 to 1503.
    std::int32_t first = index - width;
    const std::int32_t pixel = SampleToPixel(first);
    // Snapping to the pixel grid keeps the columns already drawn valid, when there are any.
    if (pixel > 0 && pixel < GetPixelCount())
        first = PixelToSample(pixel);
    MoveView(first);
}

void TWaveObj::StoreScrollPos(std::int32_t index)
{
    ScrollPos = index;
    NotifyViews([](EWaveView& v) { v.ScrollChanged(); });
}

void TWaveObj::MoveView(std::int32_t first)
{
    const std::int64_t width = static_cast<std::int64_t>(ViewLast) - ViewFirst;
    const std::int64_t last = static_cast<std::int64_t>(first) + width;
    std::int64_t c1 = Cursor1;
    std::int64_t c2 = Cursor2;
    // Cursors on an edge of the view travel with it; others keep their sample, and StoreView moves
    // them to an edge if the window has left them behind.
    if (c1 == ViewFirst)
        c1 = first;
    else if (c1 == ViewLast)
        c1 = last;
    if (c2 == ViewFirst)
        c2 = first;
    else if (c2 == ViewLast)
        c2 = last;
    SetView(first, ClampToInt32(last), ClampToInt32(c1), ClampToInt32(c2));
}

void TWaveObj::SetSpan(std::int32_t first, std::int32_t last)
{
    // The span and the pair are kept per object and are not forwarded to a followed one.
    SpanFirst = first;
    SpanLast = last;
    NotifyViews([](EWaveView& v) { v.SpanChanged(); });
}

void TWaveObj::SetPair(std::int32_t a, std::int32_t b)
{
    PairA = a;
    PairB = b;
    NotifyViews([](EWaveView& v) { v.SpanChanged(); });
}

void TWaveObj::SetYExp(std::int32_t exponent)
{
    // Exponents outside 3 to 14 are ignored: the old value stays and no view is told.
    if (exponent < 3 || exponent > 14)
        return;
    YExp = exponent;
    NotifyViews([](EWaveView& v) { v.DisplayChanged(); });
}

void TWaveObj::SetYTic(float tic)
{
    YTic = tic;
    NotifyViews([](EWaveView& v) { v.DisplayChanged(); });
}

void TWaveObj::SetDrawMode(std::int32_t mode)
{
    DrawMode = mode;
    NotifyViews([](EWaveView& v) { v.DisplayChanged(); });
}

void TWaveObj::SetRefLevel(float level)
{
    RefLevel = level;
    NotifyViews([](EWaveView& v) { v.DisplayChanged(); });
}

void TWaveObj::SetShowRefLevel(bool show)
{
    ShowRefLevel = show;
    NotifyViews([](EWaveView& v) { v.DisplayChanged(); });
}

void TWaveObj::SetAttachment(IUnknown* attachment)
{
    Attachment.Reset(attachment);
    NotifyViews([](EWaveView& v) { v.DisplayChanged(); });
}

void TWaveObj::SetColour(std::int32_t colour)
{
    Colour = colour;
    NotifyViews([](EWaveView& v) { v.DisplayChanged(); });
}

void TWaveObj::SetYShift(std::int32_t shift)
{
    YShift = shift;
    NotifyViews([](EWaveView& v) { v.DisplayChanged(); });
}

void TWaveObj::Link(IWaveObj* followed)
{
    // Following oneself would forward every setter to itself forever.
    if (followed == this)
        followed = nullptr;
    Lnk.Watch(followed);
}

void TWaveObj::CopyFromFollowed()
{
    IWaveObj* followed = Followed();
    if (followed == nullptr)
        return;
    // Plain assignments, without fitting or notifying; Attached follows up with ViewChanged for
    // that.
    ScrollPos = followed->GetScrollPos();
    Cursor1 = followed->GetCursor1();
    Cursor2 = followed->GetCursor2();
    ViewFirst = followed->GetViewFirst();
    ViewLast = followed->GetViewLast();
}

void TWaveObj::ReadSlice(std::int32_t first, std::int32_t last, IWavePipe* replacement)
{
    // The pipe is built on the current image before SetSource replaces it. Since reset is false,
    // the view stays if period and count come out the same.
    TRef<TSlicePipe> pipe = New<TSlicePipe>(Image.Get(), first, last, replacement);
    SetSource(pipe.Get(), 0, false);
}

double TWaveObj::PeriodRatio()
{
    IWaveObj* followed = Followed();
    if (followed == nullptr)
        return 1.0;
    // Takes the period from our image, as GetSamplePeriod would return the followed object's while
    // linked. A followed period of 0.1 ms and our own of 0.05 ms give 2. A period of 0 on either
    // side gives no usable ratio, and 1 is used.
    const double ratio = followed->GetSamplePeriod() / Image->GetSamplePeriod();
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
}

std::int32_t TWaveObj::ToOwnIndex(std::int32_t index)
{
    // Same moment, other sample grid: at a ratio of 2, the followed object's index 100 is our 200.
    return ClampToInt32(std::nearbyint(static_cast<double>(index) * PeriodRatio()));
}

std::int32_t TWaveObj::FromOwnIndex(std::int32_t index)
{
    // The ratio is always above 0, so the division is defined. Rounding can lose a step: at a
    // ratio of 2, our 201 gives 100, which converts back to 200.
    return ClampToInt32(std::nearbyint(static_cast<double>(index) / PeriodRatio()));
}

} // namespace vk27
