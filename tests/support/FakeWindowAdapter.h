// A window adapter without a toolkit, for tests of window logic: windows are table entries,
// messages are delivered at once or from a queue that the test (or a nested loop) drains, timers
// fire when the test says so, and drawing calls are recorded.
#pragma once

#include "platform/Process.h"
#include "platform/WindowAdapter.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vk27 {

class TFakeWindowAdapter final : public IWindowAdapter {
public:
    struct TWindow {
        std::uint32_t Generation = 0;
        bool Live = false;
        bool IsControl = false;
        TControlKind Kind = TControlKind::PushButton;
        TWndCreateParams Params;
        void* Object = nullptr;
        bool Visible = false;
        bool Enabled = true;
        bool Checked = false;
        bool Indeterminate = false;
        std::string Text;
        std::string Selection; ///< what SelectAll selected
        TRect Client;
        TRect Update;
        std::int32_t Cursor = 0;
        TMenuHandle Menu;
        std::map<std::uint64_t, std::int32_t> Timers;
        std::vector<std::string> Items;
        std::int32_t Current = -1;
    };

    struct TMenuItem {
        std::int32_t Id = 0; ///< 0 for a separator or a submenu
        std::string Text;
        std::uint32_t SubMenu = 0;
        bool Enabled = true;
        bool Checked = false;
    };

    struct TMenu {
        std::uint32_t Generation = 0;
        bool Live = false;
        bool IsBar = false;
        TWndHandle Window;
        std::vector<TMenuItem> Items;
    };

    /// One recorded drawing call: "fill", "line" or "text", with its numbers and text.
    struct TDrawCall {
        std::string What;
        TWndHandle Surface;
        std::int32_t A = 0, B = 0, C = 0, D = 0;
        TColour Colour = 0;
        std::string Text;
    };

    TFakeWindowAdapter();

    // Test controls.
    /// Delivers queued posts and quits in order until none is left (outside any loop a quit is
    /// kept for the next loop). Answers how many were delivered.
    std::size_t DeliverPosted();
    /// Sends WM_TIMER once for every running timer of every window.
    void FireTimers();
    TWindow* Find(TWndHandle window);
    std::vector<TDrawCall> DrawCalls;
    /// The clipboard: plain text, or the size of the recording put there as an image.
    bool ClipboardOpens = true;
    std::string ClipboardText;
    TSize ClipboardImage;
    /// Printing: whether a printer exists, the last document's name, pages sent, the PDF file.
    bool HasPrinter = true;
    std::string PrintDocument;
    std::int32_t PrintedPages = 0;
    std::string PrintFile;
    /// Runs inside each nested loop before it takes messages (a test's script for the loop).
    std::vector<std::function<void(TFakeWindowAdapter&)>> LoopScripts;

    // Windows.
    void SetWindowProc(TWndProc proc) override;
    TWndHandle CreateWindow(const TWndCreateParams& params) override;
    void SetWindowObject(TWndHandle window, void* object) override;
    void* GetWindowObject(TWndHandle window) override;
    bool IsWindow(TWndHandle window) override;
    void DestroyWindow(TWndHandle window) override;
    void DefWindowProc(TWndHandle window, TMessage& message) override;
    std::int64_t SendMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam,
                             std::int64_t lParam) override;
    bool PostMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam, std::int64_t lParam) override;
    void SetFocus(TWndHandle window) override;
    TWndHandle GetFocus() override;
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
                    std::int32_t height, bool) override;
    TRect GetClientRect(TWndHandle window) override;

    // Painting: the update region is kept as one bounding rectangle.
    void InvalidateRect(TWndHandle window, const TRect* rect, bool) override;
    void UpdateWindow(TWndHandle window) override;
    void ScrollWindow(TWndHandle window, std::int32_t dx) override;
    TRect BeginPaint(TWndHandle window) override;
    void EndPaint(TWndHandle) override;
    void FillRect(TWndHandle surface, const TRect& rect, TColour colour) override;
    void DrawLine(TWndHandle surface, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                  const TPen& pen) override;
    void DrawText(TWndHandle surface, std::int32_t x, std::int32_t y, std::string_view text,
                  const TTextStyle& style) override;
    /// Every character 6 pixels wide, 13 high (the stock font's size, near enough for layouts).
    TSize MeasureText(std::string_view text, std::int32_t fontHeight) override;
    TColour GetPixel(TWndHandle, std::int32_t, std::int32_t) override;
    /// Bitmaps are handles in the window table's index space above 0x40000000.
    TWndHandle CreateBitmap(std::int32_t width, std::int32_t height) override;
    void DestroyBitmap(TWndHandle) override;
    void CopySurface(TWndHandle target, std::int32_t x, std::int32_t y, std::int32_t width,
                     std::int32_t height, TWndHandle source, std::int32_t sourceX,
                     std::int32_t sourceY) override;
    void FillColumns(TWndHandle surface, std::int32_t x, std::int32_t columnWidth, const std::int32_t* tops,
                     const std::int32_t* bottoms, std::int32_t count, TColour colour) override;
    /// Recordings are handles above 0x20000000; they hold nothing but their size.
    TWndHandle CreateRecording(std::int32_t width, std::int32_t height) override;
    void DestroyRecording(TWndHandle recording) override;
    void PlayRecording(TWndHandle target, const TRect& rect, TWndHandle recording) override;
    bool SetClipboardText(std::string_view text) override;
    bool SetClipboardImage(TWndHandle recording) override;
    std::string GetClipboardText() override;
    /// An A4 page at 600 dots per inch while HasPrinter is set.
    TPrintPage BeginPrint(std::string_view document) override;
    bool EndPrint(TWndHandle page) override;
    void SetPrintFile(std::string_view path) override;

    void StretchIndexed(TWndHandle target, const TRect& targetRect, const std::uint8_t*, std::int32_t,
                        std::int32_t, std::int32_t, const TRect& source, const TColour*) override;
    std::uint32_t BitmapCount = 0;
    std::uint32_t RecordingCount = 0;
    std::uint32_t PageCount = 0;
    std::map<std::uint32_t, TSize> RecordingSizes;

    void SetCursorShape(TWndHandle window, std::int32_t kind) override;
    std::int32_t GetCursorShape(TWndHandle window) override;
    TPoint GetMousePosition(TWndHandle) override;
    TPoint Mouse;

    bool StartTimer(TWndHandle window, std::uint64_t timerId, std::int32_t periodMs) override;
    void StopTimer(TWndHandle window, std::uint64_t timerId) override;

    /// Runs the loop scripts, then delivers queued messages until ExitLoop or a quit; a loop that
    /// runs out of messages ends as by a quit with code -1, so that a test never hangs.
    TLoopExit RunLoop() override;
    void ExitLoop() override;
    void PostQuitMessage(std::int32_t code) override;
    void ProcessPending() override;
    bool IsMessageWaiting() override;
    bool IsPaintWaiting() override;
    bool DispatchOnePaint() override;
    /// Delivers what is queued until the process has ended or nothing is left.
    void WaitForProcess(IProcess& process) override;

    void SetKeyHook(TKeyHook hook) override;
    /// A key press as the toolkit would report it; answers whether the hook used it.
    bool PressKey(TWndHandle topLevel, std::uint32_t key, std::uint32_t modifiers);
    void BeginForeignModal() override;
    void EndForeignModal() override;
    bool InForeignModal() override;

    TWndHandle CreateControl(const TControlParams& params) override;
    void SetChecked(TWndHandle control, bool checked) override;
    bool IsChecked(TWndHandle control) override;
    void SetCheckState(TWndHandle control, std::int32_t state) override;
    void SelectAll(TWndHandle edit) override;
    /// Automatic check boxes and radio buttons toggle; every button notifies its parent.
    void ClickButton(TWndHandle control) override;
    TWndHandle GetDlgItem(TWndHandle parent, std::int32_t id) override;
    void SetControlId(TWndHandle control, std::int32_t id) override;
    std::int32_t GetControlId(TWndHandle control) override;
    void AddListItem(TWndHandle control, std::string_view text) override;
    void SetCurrentItem(TWndHandle control, std::int32_t index) override;
    std::int32_t GetCurrentItem(TWndHandle control) override;

    // Menus.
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
    /// Sends the command to the window of the bar the menu hangs from.
    bool TriggerMenuItem(TMenuHandle menu, std::int32_t id) override;

private:
    struct TQueued {
        bool Quit = false;
        std::int32_t Code = 0;
        TWndHandle Window;
        TMessage Message;
    };

    TWndHandle NewSlot();

    void Collect(TWndHandle window, std::vector<std::pair<TWndHandle, void*>>& order);

    bool TakeOne();

    TMenuHandle NewMenu(bool isBar);
    TMenu* FindMenu(TMenuHandle menu);
    void FreeMenu(std::uint32_t index);
    TMenuItem* FindIn(std::uint32_t index, std::int32_t id);
    TMenuItem* FindItem(TMenuHandle menu, std::int32_t id);
    bool Contains(std::uint32_t index, std::int32_t id);

    TWndProc WndProc = nullptr;
    TKeyHook KeyHook = nullptr;
    int ForeignModal = 0;
    std::vector<TWindow> Windows;
    std::vector<TMenu> Menus;
    std::mutex QueueLock;
    TWndHandle Focus;
    std::deque<TQueued> Queue;
    std::optional<std::int32_t> PendingQuit;
    std::int32_t Depth = 0;
    std::int32_t ExitDepth = 0;
    TWndHandle Active;
};

} // namespace vk27
