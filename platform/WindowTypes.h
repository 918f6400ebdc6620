// Plain types shared by the window framework and the window adapter: handles, message records,
// rectangles, colours and the message, style and key numbers the framework keeps.
#pragma once

#include <cstdint>

namespace vk27 {

/// A window or control: an index into the adapter's table and the generation of that slot, so
/// that a handle of a destroyed window resolves to none. {0, 0} is none.
struct TWndHandle {
    std::uint32_t Index = 0;
    std::uint32_t Generation = 0;

    bool IsNone() const { return Index == 0; }
    explicit operator bool() const { return Index != 0; }
    friend bool operator==(const TWndHandle&, const TWndHandle&) = default;

    /// The handle as one message parameter (a control in WM_COMMAND's lParam, a window in
    /// WM_SETCURSOR's wParam).
    std::int64_t Pack() const { return static_cast<std::int64_t>((std::uint64_t{Generation} << 32) | Index); }
    static TWndHandle Unpack(std::int64_t value)
    {
        const auto bits = static_cast<std::uint64_t>(value);
        return {static_cast<std::uint32_t>(bits & 0xFFFFFFFFu), static_cast<std::uint32_t>(bits >> 32)};
    }
};

/// A menu bar or submenu, resolved like a window handle.
struct TMenuHandle {
    std::uint32_t Index = 0;
    std::uint32_t Generation = 0;

    bool IsNone() const { return Index == 0; }
    explicit operator bool() const { return Index != 0; }
    friend bool operator==(const TMenuHandle&, const TMenuHandle&) = default;
};

/// One message: id, two parameters and the handler's result (0 until a handler sets it).
struct TMessage {
    std::uint32_t Id = 0;
    std::uint64_t WParam = 0;
    std::int64_t LParam = 0;
    std::int64_t Result = 0;
};

/// Left and top inside, right and bottom outside, in pixels.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

/// 0x00BBGGRR, as RGB() makes it.
using TColour = std::uint32_t;

constexpr TColour RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return TColour{red} | (TColour{green} << 8) | (TColour{blue} << 16);
}
constexpr std::uint8_t RedOf(TColour colour)
{
    return static_cast<std::uint8_t>(colour & 0xFF);
}
constexpr std::uint8_t GreenOf(TColour colour)
{
    return static_cast<std::uint8_t>((colour >> 8) & 0xFF);
}
constexpr std::uint8_t BlueOf(TColour colour)
{
    return static_cast<std::uint8_t>((colour >> 16) & 0xFF);
}

/// The system button-face colour: the background of plain windows and dialogs.
inline constexpr TColour kButtonFaceColour = RGB(240, 240, 240);

// Messages.
inline constexpr std::uint32_t WM_NULL = 0;
inline constexpr std::uint32_t WM_CREATE = 1;
inline constexpr std::uint32_t WM_DESTROY = 2;
inline constexpr std::uint32_t WM_SIZE = 5;
inline constexpr std::uint32_t WM_ACTIVATE = 6;
inline constexpr std::uint32_t WM_SETFOCUS = 7;
inline constexpr std::uint32_t WM_PAINT = 15;
inline constexpr std::uint32_t WM_CLOSE = 16;
inline constexpr std::uint32_t WM_SETCURSOR = 32;
inline constexpr std::uint32_t WM_KEYDOWN = 256;
inline constexpr std::uint32_t WM_COMMAND = 273;
inline constexpr std::uint32_t WM_TIMER = 275;
inline constexpr std::uint32_t WM_HSCROLL = 276;
inline constexpr std::uint32_t WM_VSCROLL = 277;
inline constexpr std::uint32_t WM_MOUSEMOVE = 512;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 513;
inline constexpr std::uint32_t WM_LBUTTONUP = 514;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 516;
/// wParam: the wheel's turn in its high word (signed, kWheelDelta a notch, positive away from the
/// user) and MK_ keys in its low word; lParam: the pointer in the receiving window's client
/// area. Unhandled, it goes on to the parent window.
inline constexpr std::uint32_t WM_MOUSEWHEEL = 522;
inline constexpr std::int32_t kWheelDelta = 120;
inline constexpr std::uint64_t MK_CONTROL = 0x0008;
inline constexpr std::uint32_t WM_USER = 0x0400;
/// lParam is the id of an invocable object (see ui/framework/Invoke.h).
inline constexpr std::uint32_t WM_INVOKE = WM_USER + 1000;

// WM_ACTIVATE's wParam.
inline constexpr std::uint64_t WA_INACTIVE = 0;
inline constexpr std::uint64_t WA_ACTIVE = 1;

// Notification codes in the high word of WM_COMMAND's wParam.
inline constexpr std::uint32_t BN_CLICKED = 0;
inline constexpr std::uint32_t CBN_SELCHANGE = 1;
inline constexpr std::uint32_t EN_CHANGE = 0x0300;
/// The high word of a command that came from an accelerator.
inline constexpr std::uint32_t kFromAccelerator = 1;

// Window styles.
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200;
/// Position or size chosen by the platform.
inline constexpr std::int32_t CW_USEDEFAULT = static_cast<std::int32_t>(0x80000000u);

// Button styles (the low bits of a button's style).
inline constexpr std::uint32_t BS_PUSHBUTTON = 0;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 1;
inline constexpr std::uint32_t BS_CHECKBOX = 2;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 3;
inline constexpr std::uint32_t BS_RADIOBUTTON = 4;
inline constexpr std::uint32_t BS_3STATE = 5;
inline constexpr std::uint32_t BS_AUTO3STATE = 6;
inline constexpr std::uint32_t BS_AUTORADIOBUTTON = 9;
inline constexpr std::uint32_t kButtonTypeMask = 0x0F;

// Edit styles.
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr std::uint32_t ES_READONLY = 0x0800;

// Button messages (owner-drawn buttons answer them too).
inline constexpr std::uint32_t BM_GETCHECK = 0x00F0;
inline constexpr std::uint32_t BM_SETCHECK = 0x00F1;
inline constexpr std::uint32_t BM_SETSTATE = 0x00F3;
inline constexpr std::int32_t BST_UNCHECKED = 0;
inline constexpr std::int32_t BST_CHECKED = 1;
inline constexpr std::int32_t BST_INDETERMINATE = 2;

// Scroll notification in the low word of WM_VSCROLL / WM_HSCROLL's wParam; the position follows
// in the high word.
inline constexpr std::uint32_t SB_THUMBPOSITION = 4;
inline constexpr std::uint32_t SB_ENDSCROLL = 8;

// Message box flags and answers.
inline constexpr std::uint32_t MB_OK = 0x0000;
inline constexpr std::uint32_t MB_OKCANCEL = 0x0001;
inline constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x0003;
inline constexpr std::uint32_t MB_YESNO = 0x0004;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x0005;
inline constexpr std::uint32_t MB_TYPEMASK = 0x000F;
inline constexpr std::uint32_t MB_ICONERROR = 0x0010;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x0020;
inline constexpr std::uint32_t MB_ICONWARNING = 0x0030;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x0040;
inline constexpr std::uint32_t MB_ICONMASK = 0x00F0;
inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x0100;
inline constexpr std::uint32_t MB_DEFBUTTON3 = 0x0200;
inline constexpr std::uint32_t MB_TASKMODAL = 0x2000;
inline constexpr std::int32_t IDOK = 1;
inline constexpr std::int32_t IDCANCEL = 2;
inline constexpr std::int32_t IDABORT = 3;
inline constexpr std::int32_t IDRETRY = 4;
inline constexpr std::int32_t IDIGNORE = 5;
inline constexpr std::int32_t IDYES = 6;
inline constexpr std::int32_t IDNO = 7;

// Key codes of accelerator tables (the desktop's virtual-key numbers; letters and digits are
// their upper-case characters).
inline constexpr std::uint32_t VK_BACK = 0x08;
inline constexpr std::uint32_t VK_TAB = 0x09;
inline constexpr std::uint32_t VK_RETURN = 0x0D;
inline constexpr std::uint32_t VK_ESCAPE = 0x1B;
inline constexpr std::uint32_t VK_SPACE = 0x20;
inline constexpr std::uint32_t VK_PRIOR = 0x21;
inline constexpr std::uint32_t VK_NEXT = 0x22;
inline constexpr std::uint32_t VK_END = 0x23;
inline constexpr std::uint32_t VK_HOME = 0x24;
inline constexpr std::uint32_t VK_LEFT = 0x25;
inline constexpr std::uint32_t VK_UP = 0x26;
inline constexpr std::uint32_t VK_RIGHT = 0x27;
inline constexpr std::uint32_t VK_DOWN = 0x28;
inline constexpr std::uint32_t VK_INSERT = 0x2D;
inline constexpr std::uint32_t VK_DELETE = 0x2E;
inline constexpr std::uint32_t VK_ADD = 0x6B;
inline constexpr std::uint32_t VK_SUBTRACT = 0x6D;
inline constexpr std::uint32_t VK_F1 = 0x70; ///< VK_F1 + n - 1 is Fn, up to F12
inline constexpr std::uint32_t VK_OEM_PLUS = 0xBB;
inline constexpr std::uint32_t VK_OEM_MINUS = 0xBD;

/// Modifier bits of an accelerator and of a key given to the key hook.
inline constexpr std::uint32_t kKeyShift = 0x04;
inline constexpr std::uint32_t kKeyControl = 0x08;
inline constexpr std::uint32_t kKeyAlt = 0x10;

/// lParam of mouse and size messages: x in the low 16 bits, y in the next 16, both signed.
constexpr std::int64_t MakeLParam(std::int32_t low, std::int32_t high)
{
    return static_cast<std::int64_t>((static_cast<std::uint32_t>(low) & 0xFFFFu) |
                                     ((static_cast<std::uint32_t>(high) & 0xFFFFu) << 16));
}
constexpr std::int32_t LowWordSigned(std::int64_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}
constexpr std::int32_t HighWordSigned(std::int64_t value)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((value >> 16) & 0xFFFF));
}
constexpr std::uint64_t MakeWParam(std::uint32_t low, std::uint32_t high)
{
    return (std::uint64_t{low} & 0xFFFFu) | ((std::uint64_t{high} & 0xFFFFu) << 16);
}
constexpr std::uint32_t LowWord(std::uint64_t value)
{
    return static_cast<std::uint32_t>(value & 0xFFFF);
}
constexpr std::uint32_t HighWord(std::uint64_t value)
{
    return static_cast<std::uint32_t>((value >> 16) & 0xFFFF);
}

} // namespace vk27
