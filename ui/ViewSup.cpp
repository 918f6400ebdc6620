/*
 * Connects views to a wave object and carries its notifications to them through one link member.
 * Attach switches that link and reports the object left behind; TViewSup adds the rule that a
 * destroyed window ends the following until a new window is created. TWaveCtrlSup adds a text that
 * is refreshed at once or through a timer, which must be stopped when the window goes. Two helpers
 * move a wave's view together with its cursors and paint the small button pictures.
 */
#include "ui/ViewSup.h"

#include "ui/framework/GenDef.h"

#include <array>

namespace vk27 {
namespace {

constexpr std::int32_t kSide = 10;
using TPicture = std::array<const char*, kSide>;

// '#' is a dark pixel; the rest is the button's face.
constexpr TPicture kZoomIn = {"          ", "    ##    ", "    ##    ", "    ##    ", " ######## ",
                              " ######## ", "    ##    ", "    ##    ", "    ##    ", "          "};
constexpr TPicture kZoomOut = {"          ", "          ", "          ", "          ", " ######## ",
                               " ######## ", "          ", "          ", "          ", "          "};
constexpr TPicture kInitial = {"#####     ", "#####     ", "    #     ", "    #     ", "    #     ",
                               "    #     ", "    #     ", "    #     ", "    #     ", "    #     "};
constexpr TPicture kFinal = {"     #####", "     #####", "     #    ", "     #    ", "     #    ",
                             "     #    ", "     #    ", "     #    ", "     #    ", "     #    "};

} // namespace

void MoveView(IWaveObj& wave, std::int32_t first, std::int32_t last)
{
    // The old edges are read before SetView replaces them, since the cursors are compared with
    // them.
    const std::int32_t oldFirst = wave.GetViewFirst();
    const std::int32_t oldLast = wave.GetViewLast();
    auto follow = [&](std::int32_t cursor) {
        // With the view 0..100 moved to 20..120, a cursor at 0 goes to 20 and one at 40 stays. If
        // both old edges are the same sample, the first edge wins.
        if (cursor == oldFirst)
            return first;
        if (cursor == oldLast)
            return last;
        return cursor;
    };
    wave.SetView(first, last, follow(wave.GetCursor1()), follow(wave.GetCursor2()));
}

TWndHandle CreateControlPicture(std::string_view name)
{
    const TPicture* picture = name == "ZOOMIN"        ? &kZoomIn
                              : name == "ZOOMOUT"     ? &kZoomOut
                              : name == "INITLCURSOR" ? &kInitial
                              : name == "FINALCURSOR" ? &kFinal
                                                      : nullptr;
    IWindowAdapter* adapter = WindowAdapter();
    if (picture == nullptr || adapter == nullptr)
        return {};
    const TWndHandle bitmap = adapter->CreateBitmap(kSide, kSide);
    if (bitmap.IsNone())
        return bitmap;
    adapter->FillRect(bitmap, {0, 0, kSide, kSide}, kButtonFaceColour);
    for (std::int32_t y = 0; y < kSide; ++y) {
        for (std::int32_t x = 0; x < kSide; ++x) {
            // The rectangle's right and bottom edges are exclusive, so each mark paints exactly
            // one pixel.
            if ((*picture)[static_cast<std::size_t>(y)][x] == '#')
                adapter->FillRect(bitmap, {x, y, x + 1, y + 1}, RGB(0, 0, 0));
        }
    }
    return bitmap;
}

// ---- TViewSupP

TViewSupP::TViewSupP() : Link(*this) {}

TViewSupP::~TViewSupP()
{
    // Goes to the link directly and not through Attach, which would call the virtual Detach when
    // the derived parts are already destroyed.
    Link.Watch(nullptr);
}

void TViewSupP::Attach(IWaveObj* wave)
{
    IWaveObj* old = Link.Watched();
    // Attaching the same object again does nothing, so it causes neither a Detach nor a new start.
    if (wave == old)
        return;
    // The old object is left before Detach runs, and the new one is followed only afterwards, so a
    // panel clears its old state before the new object can fill it.
    Link.Watch(nullptr);
    if (old != nullptr)
        Detach();
    if (wave != nullptr)
        Link.Watch(wave);
}

void TViewSupP::SetMultiCh(IMultiWaveObj* multiCh)
{
    MultiCh.Reset(multiCh);
}

// ---- TViewSup

void TViewSup::Attach(IWaveObj* wave)
{
    TViewSupP::Attach(WindowGone ? nullptr : wave);
}

void TViewSup::SetMultiCh(IMultiWaveObj* multiCh)
{
    // The wave object is not counted and is held by its set, so it must be left before the
    // reference to the old set is dropped.
    Attach(nullptr);
    TViewSupP::SetMultiCh(multiCh);
}

void TViewSup::WindowCreated()
{
    WindowGone = false;
}

void TViewSup::WindowDestroyed()
{
    Attach(nullptr);
    WindowGone = true;
}

// ---- TWaveCtrlSup

TWaveCtrlSup::TWaveCtrlSup()
    : Timer([this](TInvokeTimer& timer) {
          // Stopped before the refresh, so one start gives one refresh and the refresh is no
          // longer reported as pending while it runs.
          timer.Stop();
          Refresh();
      })
{
}

void TWaveCtrlSup::Refresh()
{
    if (GetWave() != nullptr)
        UpdateText();
}

void TWaveCtrlSup::RefreshLater()
{
    // The timer needs a window to run on, so without one the text is formatted immediately.
    if (GetWindow() == nullptr || !HasWindow()) {
        Refresh();
        return;
    }
    Timer.Start(GetWindow(), kRefreshDelayMs);
}

void TWaveCtrlSup::FinishRefresh()
{
    if (!Timer.IsStarted())
        return;
    Timer.Stop();
    Refresh();
}

void TWaveCtrlSup::WindowDestroyed()
{
    // The timer goes first, so no delayed refresh is left for a window that no longer exists; the
    // base call then detaches, which clears the text.
    Timer.Stop();
    TViewSup::WindowDestroyed();
}

} // namespace vk27
