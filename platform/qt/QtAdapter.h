// The window adapter on Qt Widgets. Internal to platform/qt.
#pragma once

#include "platform/WindowAdapter.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QEventLoop;
class QPainter;
class QPicture;
class QRect;
class QWidget;

namespace vk27 {

class THostWidget;
class TFrameWidget;
class TPostQueue;
class TKeyFilter;

/// Text of the system (bytes) to Qt: UTF-8, or Latin-1 for bytes that are not valid UTF-8.
QString FromSystemText(std::string_view text);
std::string ToSystemText(const QString& text);

class TQtWindowAdapter final : public IWindowAdapter {
public:
    TQtWindowAdapter();
    ~TQtWindowAdapter() override;

    /// Destroys every window and menu still open (the program ends).
    void DestroyAll();

    /// The widget that shows a window (its frame for a top-level window), null when gone.
    QWidget* TopLevelWidget(TWndHandle window);
    /// The client widget of a window, or the control.
    QWidget* Widget(TWndHandle window);

    /// Timers running on the window (tests).
    std::size_t TimerCount(TWndHandle window);

    // IWindowAdapter
    void SetWindowProc(TWndProc proc) override { WndProc = proc; }
    TWndHandle CreateWindow(const TWndCreateParams& params) override;
    void SetWindowObject(TWndHandle window, void* object) override;
    void* GetWindowObject(TWndHandle window) override;
    bool IsWindow(TWndHandle window) override;
    void DestroyWindow(TWndHandle window) override;
    void DefWindowProc(TWndHandle window, TMessage& message) override;
    std::int64_t SendMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam,
                             std::int64_t lParam) override;
    bool PostMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam, std::int64_t lParam) override;
    TWndHandle GetParent(TWndHandle window) override;
    void ShowWindow(TWndHandle window, bool visible) override;
    bool IsWindowVisible(TWndHandle window) override;
    void EnableWindow(TWndHandle window, bool enabled) override;
    bool IsWindowEnabled(TWndHandle window) override;
    void SetActiveWindow(TWndHandle window) override;
    TWndHandle GetActiveWindow() override;
    void SetWindowText(TWndHandle window, std::string_view text) override;
    std::string GetWindowText(TWndHandle window) override;
    void MoveWindow(TWndHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, bool repaint) override;
    TRect GetClientRect(TWndHandle window) override;
    void InvalidateRect(TWndHandle window, const TRect* rect, bool erase) override;
    void UpdateWindow(TWndHandle window) override;
    void ScrollWindow(TWndHandle window, std::int32_t dx) override;
    TRect BeginPaint(TWndHandle window) override;
    void EndPaint(TWndHandle window) override;
    void FillRect(TWndHandle surface, const TRect& rect, TColour colour) override;
    void DrawLine(TWndHandle surface, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                  const TPen& pen) override;
    void DrawText(TWndHandle surface, std::int32_t x, std::int32_t y, std::string_view text,
                  const TTextStyle& style) override;
    TSize MeasureText(std::string_view text, std::int32_t fontHeight) override;
    TColour GetPixel(TWndHandle surface, std::int32_t x, std::int32_t y) override;
    TWndHandle CreateBitmap(std::int32_t width, std::int32_t height) override;
    void DestroyBitmap(TWndHandle bitmap) override;
    void StretchIndexed(TWndHandle target, const TRect& targetRect, const std::uint8_t* bits,
                        std::int32_t stride, std::int32_t width, std::int32_t rows, const TRect& source,
                        const TColour* table) override;
    void CopySurface(TWndHandle target, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, TWndHandle source, std::int32_t sourceX,
                     std::int32_t sourceY) override;
    void FillColumns(TWndHandle surface, std::int32_t x, std::int32_t columnWidth, const std::int32_t* tops,
                     const std::int32_t* bottoms, std::int32_t count, TColour colour) override;
    TWndHandle CreateRecording(std::int32_t width, std::int32_t height) override;
    void DestroyRecording(TWndHandle recording) override;
    void PlayRecording(TWndHandle target, const TRect& rect, TWndHandle recording) override;
    bool SetClipboardText(std::string_view text) override;
    bool SetClipboardImage(TWndHandle recording) override;
    std::string GetClipboardText() override;
    TPrintPage BeginPrint(std::string_view document) override;
    bool EndPrint(TWndHandle page) override;
    void SetPrintFile(std::string_view path) override;
    void SetCursorShape(TWndHandle window, std::int32_t kind) override;
    std::int32_t GetCursorShape(TWndHandle window) override;
    TPoint GetMousePosition(TWndHandle window) override;
    bool StartTimer(TWndHandle window, std::uint64_t timerId, std::int32_t periodMs) override;
    void StopTimer(TWndHandle window, std::uint64_t timerId) override;
    TLoopExit RunLoop() override;
    void ExitLoop() override;
    void PostQuitMessage(std::int32_t code) override;
    void ProcessPending() override;
    bool IsMessageWaiting() override;
    bool IsPaintWaiting() override;
    bool DispatchOnePaint() override;
    void WaitForProcess(IProcess& process) override;
    void SetKeyHook(TKeyHook hook) override { KeyHook = hook; }
    void BeginForeignModal() override { ++ForeignModalDepth; }
    void EndForeignModal() override
    {
        if (ForeignModalDepth > 0)
            --ForeignModalDepth;
    }
    bool InForeignModal() override;
    TWndHandle CreateControl(const TControlParams& params) override;
    void SetChecked(TWndHandle control, bool checked) override;
    bool IsChecked(TWndHandle control) override;
    void ClickButton(TWndHandle control) override;
    TWndHandle GetDlgItem(TWndHandle parent, std::int32_t id) override;
    void SetCheckState(TWndHandle control, std::int32_t state) override;
    void SelectAll(TWndHandle edit) override;
    void SetFocus(TWndHandle window) override;
    TWndHandle GetFocus() override;
    void SetControlId(TWndHandle control, std::int32_t id) override;
    std::int32_t GetControlId(TWndHandle control) override;
    void AddListItem(TWndHandle control, std::string_view text) override;
    void SetCurrentItem(TWndHandle control, std::int32_t index) override;
    std::int32_t GetCurrentItem(TWndHandle control) override;
    TMenuHandle CreateMenuBar() override;
    TMenuHandle CreateSubMenu() override;
    void DestroyMenu(TMenuHandle menu) override;
    void AppendMenuItem(TMenuHandle menu, std::int32_t id, std::string_view text) override;
    void AppendSubMenu(TMenuHandle menu, TMenuHandle subMenu, std::string_view text) override;
    void AppendSeparator(TMenuHandle menu) override;
    void ClearMenu(TMenuHandle menu) override;
    bool SetMenu(TWndHandle window, TMenuHandle bar) override;
    TMenuHandle GetMenu(TWndHandle window) override;
    bool EnableMenuItem(TMenuHandle menu, std::int32_t id, bool enabled) override;
    bool CheckMenuItem(TMenuHandle menu, std::int32_t id, bool checked) override;
    bool IsMenuItemGrayed(TMenuHandle menu, std::int32_t id) override;
    bool IsMenuItemChecked(TMenuHandle menu, std::int32_t id) override;
    bool SetMenuItemText(TMenuHandle menu, std::int32_t id, std::string_view text) override;
    std::string GetMenuItemText(TMenuHandle menu, std::int32_t id) override;
    bool TriggerMenuItem(TMenuHandle menu, std::int32_t id) override;

    // Used by the widgets of the adapter.
    void Dispatch(THostWidget* host, TMessage& message);
    void DeliverPosted(TWndHandle window, TMessage& message);
    void DeliverQuit(std::int32_t code);
    bool FilterKey(QWidget* receiver, int key, int modifiers);
    void NoteInput() { InputSeen = true; }
    void NoteActivated() { RequestedActive = {}; }
    void ControlNotify(QWidget* control, std::uint32_t code);
    /// The client widget's size changed: surface, newly uncovered area, WM_SIZE.
    void NoteResize(THostWidget* host);

private:
    struct TSlot;
    struct TMenuSlot;
    struct TLoop;
    struct TRecordingSlot;
    struct TPageSlot;
    struct TBitmapSlot {
        std::uint32_t Generation = 0;
        bool Live = false;
        QImage Image;
    };
    /// Bitmap handles carry this bit in their index, so they never resolve as windows.
    static constexpr std::uint32_t kBitmapBit = 0x80000000u;
    /// A side longer than this is a mistake, not a bitmap (it would ask for gigabytes).
    static constexpr std::int32_t kMaxBitmapSide = 16384;
    /// Sizes may come from preset lists; a window's surface is never larger than a bitmap, and
    /// its mouse coordinates fit the 16-bit halves of a message parameter.
    static constexpr std::int32_t kMaxWindowSide = kMaxBitmapSide;

    /// Recording and page handles carry one of these bits instead (never both, never the bitmap's).
    static constexpr std::uint32_t kRecordingBit = 0x40000000u;
    static constexpr std::uint32_t kPageBit = 0x20000000u;

    /// The pixels drawn on: a window's surface (host set) or a bitmap (host null); null when gone
    /// and for recordings and pages, which keep shapes instead of pixels.
    QImage* SurfaceOf(TWndHandle surface, THostWidget*& host);
    /// The open painter of a live recording or printed page, and its size; null for any other
    /// handle.
    QPainter* PainterOf(TWndHandle surface, QRect* extent = nullptr);
    TRecordingSlot* ResolveRecording(TWndHandle recording);
    TPageSlot* ResolvePage(TWndHandle page);
    /// The recording's finished picture (its painter is closed until more is drawn on it).
    const QPicture* FinishRecording(TRecordingSlot& slot);

    /// Owner of the adapter's signal connections (they end with the adapter).
    QObject* ContextObject() const;
    TSlot* Resolve(TWndHandle window);
    THostWidget* HostOf(TWndHandle window);
    TWndHandle Register(QWidget* widget, THostWidget* host, TWndHandle parent, std::int32_t id);
    void Unregister(std::uint32_t index);
    TWndHandle HandleOfWidget(const QWidget* widget) const;
    TMenuSlot* ResolveMenu(TMenuHandle menu);
    TMenuHandle RegisterMenu(QWidget* menu, bool isBar);
    QAction* FindAction(TMenuHandle menu, std::int32_t id);
    void OnMenuAction(QWidget* menu, std::int32_t id);
    void Blit(THostWidget* host, const QRect& rect);
    /// An unhandled wheel goes on to the parent window, the pointer in its client area.
    void WheelToParent(TWndHandle window, TMessage& message);

    TWndProc WndProc = nullptr;
    TKeyHook KeyHook = nullptr;
    int ForeignModalDepth = 0;
    std::vector<TSlot> Slots;
    std::vector<std::uint32_t> FreeSlots;
    std::vector<TMenuSlot> Menus;
    std::vector<TBitmapSlot> Bitmaps{1};
    std::vector<std::unique_ptr<TRecordingSlot>> Recordings;
    std::vector<std::unique_ptr<TPageSlot>> Pages;
    QString PrintFile;
    std::vector<TLoop*> Loops;
    std::optional<std::int32_t> PendingQuit;
    std::atomic<std::int64_t> PostsPending{0};
    bool InputSeen = false;
    TWndHandle RequestedActive;
    std::unique_ptr<TPostQueue> Queue;
    std::unique_ptr<TKeyFilter> KeyFilter;
};

} // namespace vk27
