// The horizontal scroll bar of the control bar, drawn by the program: two arrows that scroll the
// shared view at 400 columns per second while held, and a thumb that is dragged.
#pragma once

#include "acquisition/VSync.h"
#include "ui/ViewSup.h"
#include "ui/framework/UpdThread.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vk27 {

/// The scroll bar (an own-DC child window). A click in the track does nothing. The auto-repeat of
/// a held arrow is an entry of the set's update list; each step waits for the display's frame
/// and scrolls by the time elapsed since the last one, growing by at most a column per step.
class TScrollSup : public TViewSup {
public:
    static constexpr std::int32_t kArrowWidth = 16;
    static constexpr std::int32_t kMinThumb = 8;
    /// Milliseconds per column of auto-repeat: 400 columns per second.
    static constexpr double kMsPerColumn = 2.5;

    /// keepShown: the arrows and thumb stay when the whole wave is shown. counter: the
    /// millisecond clock of the auto-repeat; frames: the display's frames (nil: unpaced). Both
    /// outlive the bar.
    explicit TScrollSup(bool keepShown = false, IPerfCounter& counter = SteadyCounter(),
                        IFrameSource* frames = nullptr);

    /// The list the auto-repeat runs from (nil: none; the arrows then scroll nothing). A list
    /// that goes before the bar is replaced here first.
    void SetUpdList(TUpdList* list);

    bool IsShown() const { return Shown; }
    const TRect& GetThumb() const { return Thumb; }
    const TRect& GetLeftArrow() const { return LeftArrow; }
    const TRect& GetRightArrow() const { return RightArrow; }
    bool IsRepeating() const;
    /// Moves the view by whole columns, as the arrows do: toward the start when columns < 0.
    void ScrollColumns(std::int32_t columns);
    /// One auto-repeat step, as the update list runs it.
    void RepeatStep();

    void WindowCreated() override;
    void Resized() override;
    void Paint(TWndDraw& draw, const TRect& rect) override;
    void MouseButton(std::int32_t x, std::int32_t y, std::int32_t kind) override;
    void MouseDrag(std::int32_t x, std::int32_t y) override;
    void MouseReleased() override;
    void TypeName(std::string& text) override { text = "TScrollSup"; }

    void ImageChanged(bool reset) override;
    void Detach() override;
    void LengthChanged() override { UpdateThumb(); }
    void ViewChanged() override { UpdateThumb(); }

protected:
    ~TScrollSup();

private:
    class TRepeat final : public TListedUpdate {
    public:
        explicit TRepeat(TScrollSup& owner) : Owner(owner) {}
        void Update(std::int32_t) override { Owner.RepeatStep(); }

    private:
        TScrollSup& Owner;
    };

    void LayoutRects();
    void Layout();
    void UpdateThumb();
    void Press(std::int32_t x, std::int32_t y);
    void StartRepeat();
    void StopRepeat();
    void ScrollLeft(std::int32_t columns);
    void ScrollRight(std::int32_t columns);
    void DragThumb(std::int32_t x);
    std::int64_t NowMs();
    void PaintNow();

    bool Shown = true;
    bool KeepShown;
    TRect LeftArrow;
    TRect RightArrow;
    TRect Thumb;
    bool LeftState = false;
    bool RightState = false;
    std::int32_t DragOffset = 0;
    bool LeftHeld = false;
    bool RightHeld = false;
    bool ThumbDragging = false;
    bool Busy = false;
    bool Repeating = false;
    float Carry = 0.0f;
    std::int64_t LastTime = 0;
    std::int32_t StepState = 0;
    IPerfCounter& Counter;
    VerticalSync Sync;
    /// Made for each repeat and freed when it stops, which takes it off its list (a list that
    /// went first has already let go of it).
    std::unique_ptr<TRepeat> Repeat;
    TUpdList* UpdList = nullptr;
};

} // namespace vk27
