/*
 * Supplies what a wave plot needs around its drawing: client size, scrolling origin, readout text
 * with its delay, mouse handling and the context menu. PixView maps between columns and the wave
 * and does the cursor dragging, so it must be given the new width whenever the client size
 * changes. Mouse and scale calls work on whatever ShownWave returns at that moment and do nothing
 * when it is null. The readout delay is only a due time that ReadoutRested must poll.
 */
#include "ui/WaveBase.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

namespace vk27 {
namespace {

constexpr std::int64_t kReadoutDelayNs = 200'000'000;
constexpr std::int32_t kPopupAction = 10001;
constexpr std::int32_t kScaleUp = 10002;
constexpr std::int32_t kScaleDown = 10003;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TWaveBase::TWaveBase()
{
    // A provisional width that lets PixView work before TakeClientSize has measured a window.
    PixView.SetColumnCount(1024);
}

void TWaveBase::TakeClientSize()
{
    const TRect client = GetClientRect();
    // A client area smaller than nothing (a parent squeezed below its margins) counts as empty.
    const std::int32_t w = std::max(0, client.Right - client.Left);
    const std::int32_t h = std::max(0, client.Bottom - client.Top);
    Height = h;
    // A zero height also forces the width to 0, so a single test of Width tells that there is
    // nothing to draw.
    Width = h == 0 ? 0 : std::min(w, kMaxWidth);
    Origin = 0;
    PixView.SetColumnCount(Width);
}

void TWaveBase::ScrollBy(std::int32_t k)
{
    if (Width <= 0 || k == 0)
        return;
    if (GetWindow() != nullptr)
        GetWindow()->ScrollContent(k);
    // Origin wraps within 0 to Width - 1. The extra + Width is needed because % keeps a negative
    // sign: with Width 100, Origin 0 and k 30, -30 becomes 70.
    Origin = static_cast<std::int32_t>(((static_cast<std::int64_t>(Origin) - k) % Width + Width) % Width);
}

void TWaveBase::InvalidateColumns(std::int32_t from, std::int32_t to)
{
    if (from < to)
        InvalidateRect(TRect{from, 0, to, Height});
}

void TWaveBase::ClearReadoutText()
{
    ReadoutBuf.clear();
    if (ReadoutText.empty())
        return;
    ReadoutText.clear();
    InvalidateTextBand();
}

void TWaveBase::InvalidateTextBand()
{
    // The texts and the cursors' flags are drawn on the window, not in the bitmap: a scroll
    // moves them with the columns, so their band is painted again.
    InvalidateRect(TRect{0, 0, Width, std::min(Height, TextHeight + 2)});
}

void TWaveBase::DelayReadout(bool restart)
{
    // With restart the 200 ms count from the latest call; without it a running delay keeps its due
    // time. Zero means no delay is pending.
    if (restart || ReadoutDue == 0)
        ReadoutDue = NowNs() + kReadoutDelayNs;
}

// True when no delay is pending or it has just run out, in which case it is also cleared.
bool TWaveBase::ReadoutRested()
{
    if (ReadoutDue == 0)
        return true;
    if (NowNs() < ReadoutDue)
        return false;
    ReadoutDue = 0;
    return true;
}

void TWaveBase::ShowReadoutText(const char* text)
{
    // ReadoutBuf keeps the tabs and line breaks, while ReadoutText gets spaces in their place for
    // drawing on one line. Both are cut at 255 characters.
    ReadoutBuf.assign(text, strnlen(text, 255));
    std::string shown = ReadoutBuf;
    for (char& ch : shown) {
        if (ch == '\t' || ch == '\n' || ch == '\r')
            ch = ' ';
    }
    ReadoutText = std::move(shown);
    InvalidateAll();
}

void TWaveBase::GetReadoutText(char* buffer, std::int32_t length) const
{
    if (buffer == nullptr || length <= 0)
        return;
    // One byte is kept for the terminator: a length of 5 copies at most 4 characters.
    const std::size_t n = std::min(ReadoutText.size(), static_cast<std::size_t>(length - 1));
    std::memcpy(buffer, ReadoutText.data(), n);
    buffer[n] = '\0';
}

void TWaveBase::MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind)
{
    if (kind == 3) {
        ContextMenu(x, y);
        return;
    }
    IWaveObj* wave = ShownWave();
    if (kind != 1 || wave == nullptr)
        return;
    PixView.CursorMouseDown(*wave, x);
    SetCursorAt(x, y);
}

void TWaveBase::MouseDrag(std::int32_t x, std::int32_t)
{
    if (IWaveObj* wave = ShownWave())
        PixView.CursorMouseMove(*wave, x);
}

// Doesn't ask for a wave, so a drag ends even if the wave has gone meanwhile.
void TWaveBase::MouseReleased()
{
    PixView.Release();
}

// True only when x is near one of the two cursors and no context menu is open.
bool TWaveBase::SetCursorAt(std::int32_t x, std::int32_t)
{
    IWaveObj* wave = ShownWave();
    if (PopupActive || wave == nullptr)
        return false;
    if (!PixView.NearInitial(*wave, x) && !PixView.NearFinal(*wave, x))
        return false;
    if (GetWindow() != nullptr)
        GetWindow()->SetCursorShape(1);
    return true;
}

// Scaling up means a smaller YExp, and ScaleDown raises it by the same step.
void TWaveBase::ScaleUp()
{
    if (IWaveObj* wave = ShownWave())
        wave->SetYExp(wave->GetYExp() - 1);
}

void TWaveBase::ScaleDown()
{
    if (IWaveObj* wave = ShownWave())
        wave->SetYExp(wave->GetYExp() + 1);
}

void TWaveBase::SetPopupEntry(const std::string& text, std::function<void()> action)
{
    PopupText = text;
    PopupAction = std::move(action);
}

void TWaveBase::RunPopupAction()
{
    if (PopupAction)
        PopupAction();
}

void TWaveBase::ContextMenu(std::int32_t x, std::int32_t y)
{
    if (GetWindow() == nullptr)
        return;
    std::unique_ptr<TGenPopup> popup = GetWindow()->NewPopup();
    if (!PopupText.empty()) {
        popup->AddItem(kPopupAction, PopupText);
        popup->AddSeparator();
    }
    popup->AddItem(kScaleUp, "Scale up");
    popup->AddItem(kScaleDown, "Scale down");
    PopupActive = true;
    const std::int32_t chosen = popup->Track(x, y);
    // Cleared before the chosen entry runs, so its action already finds the menu closed. A result
    // matching none of the three ids does nothing.
    PopupActive = false;
    if (chosen == kPopupAction)
        RunPopupAction();
    else if (chosen == kScaleUp)
        ScaleUp();
    else if (chosen == kScaleDown)
        ScaleDown();
}

} // namespace vk27
