// The window adapter: everything the window framework asks of the desktop toolkit. The framework
// (ui/framework) calls only this interface; platform/qt implements it on Qt Widgets.
#pragma once

#include "platform/WindowTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vk27 {

class IProcess;

/// The one window procedure: called synchronously for every message sent or posted to a
/// window, with the object stored in the window's extra word (none while it is not attached).
using TWndProc = void (*)(TWndHandle window, void* object, TMessage& message);

/// Called on every key press before the focused widget sees it, unless a foreign modal (message
/// box, file dialog, popup menu) runs. topLevel is the window that holds the focus. Answers true
/// when the key was used (an accelerator or dialog navigation).
using TKeyHook = bool (*)(TWndHandle topLevel, std::uint32_t key, std::uint32_t modifiers);

/// What CreateWindow makes.
struct TWndCreateParams {
    /// "VK27GenWndDCC": the window paints all of its area and keeps one drawing state; otherwise
    /// "VK27GenWndC", whose erased background is the button face.
    bool OwnDC = false;
    std::uint32_t ExStyle = 0;
    std::string Caption;
    std::uint32_t Style = 0;
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
    /// Child windows: the parent. Top-level windows: the owner (shown above it, no Qt parent).
    TWndHandle Parent;
    /// Top-level windows only: the menu bar.
    TMenuHandle Menu;
    /// Child windows only.
    std::int32_t ChildId = 0;
};

enum class TControlKind { PushButton, CheckBox, RadioButton, Label, Edit, DropList, DropEdit };

/// A standard control, a child of Parent; its notifications arrive at Parent as WM_COMMAND
/// (wParam: id and notification code, lParam: the control's handle packed).
struct TControlParams {
    TControlKind Kind = TControlKind::PushButton;
    std::string Text;
    std::uint32_t Style = 0; ///< BS_... for buttons, ES_READONLY for edits; WS_VISIBLE is implied
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
    TWndHandle Parent;
    std::int32_t Id = 0;
};

/// A printed page: the surface to draw on, its size in device pixels and its resolution.
struct TPrintPage {
    TWndHandle Surface; ///< none when no printer could be opened
    std::int32_t Width = 0, Height = 0;
    std::int32_t DpiX = 0, DpiY = 0;
};

/// How a nested loop ended.
struct TLoopExit {
    bool Quit = false;     ///< a quit message was taken
    std::int32_t Code = 0; ///< its code
};

/// Drawing state of one drawing call (the drawing object keeps the current state).
struct TPen {
    std::int32_t Width = 1;
    TColour Colour = 0;
    std::int32_t Mode = 13; ///< raster operation: 13 copy, 7 exclusive or, 6 invert
};

struct TTextStyle {
    std::int32_t FontHeight = 0; ///< character height in pixels; 0 = the stock font
    TColour TextColour = 0;
    TColour BkColour = RGB(255, 255, 255);
    bool Opaque = true; ///< fill the text's cell with BkColour first
};

class IWindowAdapter {
public:
    virtual ~IWindowAdapter() = default;

    // Windows.
    virtual void SetWindowProc(TWndProc proc) = 0;
    /// Creates the window (visible at once when the style has WS_VISIBLE); none on failure. No
    /// message reaches an object until SetWindowObject attaches one.
    virtual TWndHandle CreateWindow(const TWndCreateParams& params) = 0;
    virtual void SetWindowObject(TWndHandle window, void* object) = 0;
    virtual void* GetWindowObject(TWndHandle window) = 0;
    virtual bool IsWindow(TWndHandle window) = 0;
    /// Unregisters the window and its children, sends WM_DESTROY (parent first, then children,
    /// then the top-level windows it owns), hides it and deletes the widgets later.
    virtual void DestroyWindow(TWndHandle window) = 0;
    /// The toolkit's own processing of a message no handler took (WM_SETCURSOR: the arrow).
    virtual void DefWindowProc(TWndHandle window, TMessage& message) = 0;
    /// Calls the window procedure now; 0 for a window that is gone.
    virtual std::int64_t SendMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam,
                                     std::int64_t lParam) = 0;
    /// Any thread: queues the message (first in, first out); a message whose window is gone when
    /// it is delivered is dropped. False when no message queue runs.
    virtual bool PostMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam,
                             std::int64_t lParam) = 0;
    virtual TWndHandle GetParent(TWndHandle window) = 0;
    virtual void ShowWindow(TWndHandle window, bool visible) = 0;
    virtual bool IsWindowVisible(TWndHandle window) = 0;
    virtual void EnableWindow(TWndHandle window, bool enabled) = 0;
    virtual bool IsWindowEnabled(TWndHandle window) = 0;
    virtual void SetActiveWindow(TWndHandle window) = 0;
    /// Gives the keyboard focus to a window or control.
    virtual void SetFocus(TWndHandle window) = 0;
    /// The window or control that has the focus; none when it is not one of ours.
    virtual TWndHandle GetFocus() = 0;
    /// The active top-level window; none when another program's window is active.
    virtual TWndHandle GetActiveWindow() = 0;
    virtual void SetWindowText(TWndHandle window, std::string_view text) = 0;
    virtual std::string GetWindowText(TWndHandle window) = 0;
    /// Top-level windows: screen position and outer size; children: position in the parent.
    virtual void MoveWindow(TWndHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, bool repaint) = 0;
    virtual TRect GetClientRect(TWndHandle window) = 0;

    // Painting. Each window keeps a surface of its client size that holds what was drawn.
    /// Adds the rectangle (the whole client area when rect is null) to the update region.
    virtual void InvalidateRect(TWndHandle window, const TRect* rect, bool erase) = 0;
    /// Sends WM_PAINT at once when the update region is not empty.
    virtual void UpdateWindow(TWndHandle window) = 0;
    /// Moves the surface dx pixels horizontally and invalidates the uncovered strip.
    virtual void ScrollWindow(TWndHandle window, std::int32_t dx) = 0;
    /// Inside WM_PAINT: the bounding rectangle of what is to be painted; erases it when asked.
    virtual TRect BeginPaint(TWndHandle window) = 0;
    virtual void EndPaint(TWndHandle window) = 0;
    virtual void FillRect(TWndHandle surface, const TRect& rect, TColour colour) = 0;
    virtual void DrawLine(TWndHandle surface, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                          std::int32_t y2, const TPen& pen) = 0;
    virtual void DrawText(TWndHandle surface, std::int32_t x, std::int32_t y, std::string_view text,
                          const TTextStyle& style) = 0;
    virtual TSize MeasureText(std::string_view text, std::int32_t fontHeight) = 0;
    /// Colour of one surface pixel (tests and grabs); 0 outside.
    virtual TColour GetPixel(TWndHandle surface, std::int32_t x, std::int32_t y) = 0;
    /// An off-screen surface of that size, white, drawn on like a window's; none for a size of 0
    /// or less or one too large to hold.
    virtual TWndHandle CreateBitmap(std::int32_t width, std::int32_t height) = 0;
    virtual void DestroyBitmap(TWndHandle bitmap) = 0;
    /// Draws an 8-bit palette image (rows bottom first, stride bytes each) stretched: source is in
    /// its own pixels with rows counted from the bottom, colours from the 256 entries of table.
    virtual void StretchIndexed(TWndHandle target, const TRect& targetRect, const std::uint8_t* bits,
                                std::int32_t stride, std::int32_t width, std::int32_t rows,
                                const TRect& source, const TColour* table) = 0;
    /// Plain copy of a rectangle between surfaces (windows or bitmaps), clipped to both.
    virtual void CopySurface(TWndHandle target, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height, TWndHandle source, std::int32_t sourceX,
                             std::int32_t sourceY) = 0;

    /// Fills columns of one colour as one shape: column i covers x + i w .. x + (i + 1) w - 1
    /// (w = columnWidth) and rows tops[i] .. bottoms[i] - 1; a column whose top is not above its
    /// bottom is empty.
    virtual void FillColumns(TWndHandle surface, std::int32_t x, std::int32_t columnWidth,
                             const std::int32_t* tops, const std::int32_t* bottoms, std::int32_t count,
                             TColour colour) = 0;

    // Recorded drawings: a surface that keeps what is drawn on it as shapes (for the clipboard
    // image and the printer), drawn on with FillRect, DrawLine, DrawText and FillColumns.
    /// None for a size of 0 or less.
    virtual TWndHandle CreateRecording(std::int32_t width, std::int32_t height) = 0;
    virtual void DestroyRecording(TWndHandle recording) = 0;
    /// Draws the recording into rect of a surface, scaled to fill it.
    virtual void PlayRecording(TWndHandle target, const TRect& rect, TWndHandle recording) = 0;

    // Clipboard. A clipboard that cannot be opened is left as it is and the call answers false.
    virtual bool SetClipboardText(std::string_view text) = 0;
    /// The recording at its size, as image/svg+xml and image/png together.
    virtual bool SetClipboardImage(TWndHandle recording) = 0;
    /// The clipboard's plain text; empty when it holds none.
    virtual std::string GetClipboardText() = 0;

    // Printing: one page on the default printer, else on the first one listed, else nowhere.
    /// Opens the page; its surface is none when there is no printer or it cannot be opened.
    virtual TPrintPage BeginPrint(std::string_view document) = 0;
    /// Sends the page; false when it could not be printed.
    virtual bool EndPrint(TWndHandle page) = 0;
    /// Prints to this PDF file instead of a printer (tests; empty: the printers).
    virtual void SetPrintFile(std::string_view path) = 0;

    // Mouse and cursor.
    /// kind: 0 arrow, 1 horizontal resize, 2 cross, 3 wait.
    virtual void SetCursorShape(TWndHandle window, std::int32_t kind) = 0;
    /// The kind last set on the window; -1 for none.
    virtual std::int32_t GetCursorShape(TWndHandle window) = 0;
    /// The mouse position in client coordinates, as of the last mouse event of this window.
    virtual TPoint GetMousePosition(TWndHandle window) = 0;

    // Timers: a repeating timer of the window whose id is given in WM_TIMER's wParam. Starting an
    // id again restarts it.
    virtual bool StartTimer(TWndHandle window, std::uint64_t timerId, std::int32_t periodMs) = 0;
    virtual void StopTimer(TWndHandle window, std::uint64_t timerId) = 0;

    // Message loops.
    /// Runs a nested loop until ExitLoop or until a quit message is taken.
    virtual TLoopExit RunLoop() = 0;
    /// Ends the innermost loop of RunLoop.
    virtual void ExitLoop() = 0;
    /// Any thread: queues a quit message; the loop that takes it ends.
    virtual void PostQuitMessage(std::int32_t code) = 0;
    /// Delivers what is queued now, without waiting.
    virtual void ProcessPending() = 0;
    /// A posted message or input event is waiting.
    virtual bool IsMessageWaiting() = 0;
    /// Some window has a non-empty update region.
    virtual bool IsPaintWaiting() = 0;
    /// Sends WM_PAINT now to one visible window with a non-empty update region; false when
    /// there was none.
    virtual bool DispatchOnePaint() = 0;
    /// Handles messages and input until the process has ended (a quit taken meanwhile is queued
    /// again when the wait ends).
    virtual void WaitForProcess(IProcess& process) = 0;

    // Keyboard.
    virtual void SetKeyHook(TKeyHook hook) = 0;
    /// A message box, file dialog or popup menu of the toolkit runs: the key hook is suspended.
    virtual void BeginForeignModal() = 0;
    virtual void EndForeignModal() = 0;
    virtual bool InForeignModal() = 0;

    // Controls.
    virtual TWndHandle CreateControl(const TControlParams& params) = 0;
    virtual void SetChecked(TWndHandle control, bool checked) = 0;
    /// True only for the checked state (not for a three-state box's indeterminate one).
    virtual bool IsChecked(TWndHandle control) = 0;
    /// BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE (three-state check boxes only).
    virtual void SetCheckState(TWndHandle control, std::int32_t state) = 0;
    /// Selects the whole text of an edit.
    virtual void SelectAll(TWndHandle edit) = 0;
    /// Clicks a button as the user would (tests, default button).
    virtual void ClickButton(TWndHandle control) = 0;
    /// The child of parent with this id, none when there is none.
    virtual TWndHandle GetDlgItem(TWndHandle parent, std::int32_t id) = 0;
    /// Gives a control another id: its notifications carry it from now on.
    virtual void SetControlId(TWndHandle control, std::int32_t id) = 0;
    virtual std::int32_t GetControlId(TWndHandle control) = 0;
    /// Drop lists.
    virtual void AddListItem(TWndHandle control, std::string_view text) = 0;
    virtual void SetCurrentItem(TWndHandle control, std::int32_t index) = 0;
    virtual std::int32_t GetCurrentItem(TWndHandle control) = 0;

    // Menus. Choosing an item sends WM_COMMAND(id) to the window whose menu bar holds it.
    virtual TMenuHandle CreateMenuBar() = 0;
    virtual TMenuHandle CreateSubMenu() = 0;
    /// A menu that was never attached to a window or another menu.
    virtual void DestroyMenu(TMenuHandle menu) = 0;
    /// text may carry & mnemonics and a tab before an accelerator's name.
    virtual void AppendMenuItem(TMenuHandle menu, std::int32_t id, std::string_view text) = 0;
    virtual void AppendSubMenu(TMenuHandle menu, TMenuHandle subMenu, std::string_view text) = 0;
    virtual void AppendSeparator(TMenuHandle menu) = 0;
    /// Removes every item; submenus in it are destroyed.
    virtual void ClearMenu(TMenuHandle menu) = 0;
    virtual bool SetMenu(TWndHandle window, TMenuHandle bar) = 0;
    virtual TMenuHandle GetMenu(TWndHandle window) = 0;
    /// By command id, in the menu and its submenus; false when no item has the id.
    virtual bool EnableMenuItem(TMenuHandle menu, std::int32_t id, bool enabled) = 0;
    virtual bool CheckMenuItem(TMenuHandle menu, std::int32_t id, bool checked) = 0;
    virtual bool IsMenuItemGrayed(TMenuHandle menu, std::int32_t id) = 0;
    virtual bool IsMenuItemChecked(TMenuHandle menu, std::int32_t id) = 0;
    virtual bool SetMenuItemText(TMenuHandle menu, std::int32_t id, std::string_view text) = 0;
    virtual std::string GetMenuItemText(TMenuHandle menu, std::int32_t id) = 0;
    /// Chooses an item as the user would (tests).
    virtual bool TriggerMenuItem(TMenuHandle menu, std::int32_t id) = 0;
};

} // namespace vk27
