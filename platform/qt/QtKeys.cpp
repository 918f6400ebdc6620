/*
 * Offers key presses to KeyHook as virtual keys before the toolkit's widgets act on them. The
 * event filter passes a widget's press to FilterKey, which maps key and modifiers, looks up the
 * top-level window's handle and returns the hook's answer. True ends the event there; false lets
 * it go on to the widget. Presses, releases, clicks and wheel turns also call NoteInput.
 */
#include "platform/qt/QtKeys.h"

#include "platform/qt/HostWidget.h"

namespace vk27 {
namespace {

std::uint32_t VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    // Qt's codes for letters and digits equal the virtual keys: Key_A is 0x41, the code of 'A'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<std::uint32_t>(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<std::uint32_t>(key);
    // Qt numbers the function keys in a block of its own, so only the distance carries over:
    // Key_F5 is Key_F1 + 4 and gives VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<std::uint32_t>(key - Qt::Key_F1);
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
    // Shift+Tab arrives as a key of its own; the shift still reaches the hook through the
    // modifiers.
    case Qt::Key_Backtab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Insert:
        return VK_INSERT;
    case Qt::Key_Delete:
        return VK_DELETE;
    case Qt::Key_Plus:
        return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Equal:
        return VK_OEM_PLUS;
    case Qt::Key_Minus:
        return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    default:
        return 0;
    }
}

std::uint32_t ModifiersOf(Qt::KeyboardModifiers modifiers)
{
    std::uint32_t bits = 0;
    if (modifiers.testFlag(Qt::ShiftModifier))
        bits |= kKeyShift;
    if (modifiers.testFlag(Qt::ControlModifier))
        bits |= kKeyControl;
    if (modifiers.testFlag(Qt::AltModifier))
        bits |= kKeyAlt;
    return bits;
}

} // namespace

bool TKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        Adapter.NoteInput();
        // A window gets the press before its focus widget does, and the filter sees both; without
        // this test one press could reach the hook twice.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        return Adapter.FilterKey(widget, key->key(), static_cast<int>(key->modifiers()));
    }
    case QEvent::MouseButtonPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        Adapter.NoteInput();
        return false;
    default:
        return false;
    }
}

bool TQtWindowAdapter::InForeignModal()
{
    return ForeignModalDepth > 0 || QApplication::activePopupWidget() != nullptr ||
           QApplication::activeModalWidget() != nullptr;
}

bool TQtWindowAdapter::FilterKey(QWidget* receiver, int key, int modifiers)
{
    if (KeyHook == nullptr || InForeignModal())
        return false;
    const auto qtModifiers = Qt::KeyboardModifiers::fromInt(modifiers);
    const std::uint32_t virtualKey = VirtualKeyOf(key, qtModifiers);
    // 0 means the key has no virtual key here, so the widget gets it.
    if (virtualKey == 0)
        return false;
    // Keeps its default value when the receiver is not in a live frame; the hook is still called.
    TWndHandle topLevel;
    if (auto* frame = dynamic_cast<TFrameWidget*>(receiver->window());
        frame != nullptr && frame->Host != nullptr && frame->Host->Live)
        topLevel = frame->Host->Handle;
    try {
        return KeyHook(topLevel, virtualKey, ModifiersOf(qtModifiers));
    } catch (...) {
        std::fprintf(stderr, "vk27: key handling failed\n");
        // An exception must not travel through Qt's event delivery. The key counts as handled, so
        // the widget does not act on it as well.
        return true;
    }
}

} // namespace vk27
