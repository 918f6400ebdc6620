// The widgets and tables behind the Qt window adapter, shared by its source files. Internal to
// platform/qt.
#pragma once

#include "platform/qt/QtAdapter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QStringDecoder>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unordered_map>

class QPicture;
class QPrinter;

namespace vk27 {

inline constexpr const char* kHandleProperty = "vk27handle";
inline constexpr const char* kMenuProperty = "vk27menu";
inline constexpr const char* kIdProperty = "vk27id";

/// The height a control is shown at: a drop list is given the height of its open list, as the
/// framework's layouts expect, and keeps the toolkit's own height when closed.
inline int FaceHeight(const QWidget* widget, int height)
{
    height = std::max(height, 0);
    if (qobject_cast<const QComboBox*>(widget) != nullptr)
        return std::min(height, widget->sizeHint().height());
    return height;
}

inline QRgb ToQRgb(TColour colour)
{
    return qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
}
inline TColour FromQRgb(QRgb rgb)
{
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

inline QRect ToQRect(const TRect& rect)
{
    return QRect(rect.Left, rect.Top, rect.Width(), rect.Height());
}
inline TRect FromQRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

inline QFont FontOf(std::int32_t height)
{
    if (height <= 0)
        return QApplication::font();
    // A roman face without a name: the serif family of the installed fonts.
    QFont font(QStringLiteral("Liberation Serif"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(height);
    return font;
}

class THostWidget final : public QWidget {
public:
    THostWidget(TQtWindowAdapter& adapter, QWidget* parent, bool ownDC)
        : QWidget(parent), Adapter(adapter), OwnDC(ownDC)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
        setCursor(Qt::ArrowCursor);
    }

    TColour Background() const { return OwnDC ? RGB(255, 255, 255) : kButtonFaceColour; }

    /// The surface follows the client size; what was drawn stays, new parts get the background.
    void ResizeSurface()
    {
        const QSize wanted = size();
        if (Surface.size() == wanted)
            return;
        QImage image(wanted.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
        if (image.isNull()) {
            Surface = QImage();
            return;
        }
        image.fill(ToQRgb(Background()));
        if (!Surface.isNull()) {
            QPainter painter(&image);
            painter.drawImage(0, 0, Surface);
        }
        Surface = std::move(image);
    }

    TQtWindowAdapter& Adapter;
    TWndHandle Handle;
    void* Object = nullptr;
    bool Live = true;
    bool OwnDC = false;
    TFrameWidget* Frame = nullptr;
    TMenuHandle Menu;
    QImage Surface;
    QRegion Update;
    bool Erase = false;
    bool InPaint = false;
    bool PaintBegun = false;
    QRegion PaintRegion;
    std::unordered_map<int, std::uint64_t> QtTimers;
    std::unordered_map<std::uint64_t, int> TimerIds;
    TPoint LastMouse;
    std::int32_t CursorKind = 0;
    QSize LastSize;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (Live && !InPaint && !Update.isEmpty()) {
            InPaint = true;
            PaintBegun = false;
            TMessage message;
            message.Id = WM_PAINT;
            Adapter.Dispatch(this, message);
            // A handler that never began painting validates nothing; it must not paint forever.
            if (!PaintBegun) {
                Update = QRegion();
                Erase = false;
            }
            InPaint = false;
            if (!Update.isEmpty())
                update(Update);
        }
        QPainter painter(this);
        for (const QRect& rect : event->region())
            painter.drawImage(rect.topLeft(), Surface, rect);
    }

    void resizeEvent(QResizeEvent*) override { Adapter.NoteResize(this); }

    void mousePressEvent(QMouseEvent* event) override
    {
        Adapter.NoteInput();
        const QPoint at = event->position().toPoint();
        LastMouse = {at.x(), at.y()};
        if (event->button() == Qt::LeftButton)
            Send(WM_LBUTTONDOWN, 1, MakeLParam(at.x(), at.y()));
        else if (event->button() == Qt::RightButton)
            Send(WM_RBUTTONDOWN, 2, MakeLParam(at.x(), at.y()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        Adapter.NoteInput();
        const QPoint at = event->position().toPoint();
        LastMouse = {at.x(), at.y()};
        if (event->button() == Qt::LeftButton)
            Send(WM_LBUTTONUP, 0, MakeLParam(at.x(), at.y()));
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        Adapter.NoteInput();
        const QPoint at = event->position().toPoint();
        LastMouse = {at.x(), at.y()};
        // The desktop asks for the cursor before every move, hit-test code 1 (client area).
        Send(WM_SETCURSOR, static_cast<std::uint64_t>(Handle.Pack()), MakeLParam(1, WM_MOUSEMOVE));
        std::uint64_t buttons = 0;
        if (event->buttons().testFlag(Qt::LeftButton))
            buttons |= 1;
        if (event->buttons().testFlag(Qt::RightButton))
            buttons |= 2;
        Send(WM_MOUSEMOVE, buttons, MakeLParam(at.x(), at.y()));
    }

    void enterEvent(QEnterEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        LastMouse = {at.x(), at.y()};
        Send(WM_SETCURSOR, static_cast<std::uint64_t>(Handle.Pack()), MakeLParam(1, WM_MOUSEMOVE));
    }

    void focusInEvent(QFocusEvent*) override { Send(WM_SETFOCUS, 0, 0); }

    void wheelEvent(QWheelEvent* event) override
    {
        Adapter.NoteInput();
        // A wheel that turns sideways (a touch pad) counts like the upright one.
        const QPoint turn = event->angleDelta();
        const int delta = std::clamp(turn.y() != 0 ? turn.y() : turn.x(), -32768, 32767);
        const QPoint at = event->position().toPoint();
        const std::uint64_t keys = event->modifiers().testFlag(Qt::ControlModifier) ? MK_CONTROL : 0;
        Send(WM_MOUSEWHEEL, (static_cast<std::uint64_t>(static_cast<std::uint16_t>(delta)) << 16) | keys,
             MakeLParam(at.x(), at.y()));
        event->accept();
    }

    void timerEvent(QTimerEvent* event) override
    {
        const auto found = QtTimers.find(event->timerId());
        if (found == QtTimers.end())
            return;
        Send(WM_TIMER, found->second, 0);
    }

private:
    void Send(std::uint32_t id, std::uint64_t wParam, std::int64_t lParam)
    {
        TMessage message;
        message.Id = id;
        message.WParam = wParam;
        message.LParam = lParam;
        Adapter.Dispatch(this, message);
    }
};

class TFrameWidget final : public QWidget {
public:
    TFrameWidget(TQtWindowAdapter& adapter, Qt::WindowFlags flags) : QWidget(nullptr, flags), Adapter(adapter)
    {
    }

    /// The menu bar across the top, the client below it. Done by hand rather than by a layout,
    /// because a layout waits for the window to be shown, and the desktop's windows know their
    /// client size at once.
    void Arrange()
    {
        int barHeight = 0;
        if (MenuBar != nullptr) {
            barHeight = MenuBar->heightForWidth(width());
            if (barHeight < 0)
                barHeight = MenuBar->sizeHint().height();
            MenuBar->setGeometry(0, 0, width(), barHeight);
        }
        if (Host != nullptr) {
            Host->setGeometry(0, barHeight, width(), std::max(height() - barHeight, 0));
            Adapter.NoteResize(Host);
        }
    }

    TQtWindowAdapter& Adapter;
    THostWidget* Host = nullptr;
    QMenuBar* MenuBar = nullptr;

protected:
    // The close box is a message to the window object; Qt never closes the frame by itself.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (Host == nullptr || !Host->Live)
            return;
        TMessage message;
        message.Id = WM_CLOSE;
        Adapter.Dispatch(Host, message);
    }

    void resizeEvent(QResizeEvent*) override { Arrange(); }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() != QEvent::ActivationChange || Host == nullptr || !Host->Live)
            return;
        if (isActiveWindow())
            Adapter.NoteActivated();
        TMessage message;
        message.Id = WM_ACTIVATE;
        message.WParam = isActiveWindow() ? WA_ACTIVE : WA_INACTIVE;
        Adapter.Dispatch(Host, message);
    }
};

struct TQtWindowAdapter::TSlot {
    std::uint32_t Generation = 0;
    bool Live = false;
    QPointer<QWidget> Widget;
    THostWidget* Host = nullptr;
    TWndHandle Parent;
    std::int32_t Id = 0;
};

struct TQtWindowAdapter::TMenuSlot {
    std::uint32_t Generation = 0;
    bool Live = false;
    bool IsBar = false;
    QPointer<QWidget> Widget;
    TMenuHandle ParentMenu;
    TWndHandle Window;
};

/// A recorded drawing: a picture with its painter kept open, since opening a painter on a
/// picture again starts it afresh.
struct TQtWindowAdapter::TRecordingSlot {
    TRecordingSlot();
    ~TRecordingSlot();
    std::uint32_t Generation = 0;
    bool Live = false;
    std::int32_t Width = 0, Height = 0;
    std::unique_ptr<QPicture> Picture;
    std::unique_ptr<QPainter> Painter;
};

/// An open printed page.
struct TQtWindowAdapter::TPageSlot {
    TPageSlot();
    /// A page that was never sent is abandoned, not printed.
    ~TPageSlot();
    std::uint32_t Generation = 0;
    bool Live = false;
    std::unique_ptr<QPrinter> Printer;
    std::unique_ptr<QPainter> Painter;
};

struct TQtWindowAdapter::TLoop {
    QEventLoop* Loop = nullptr;
    bool IsWait = false;
    bool Quit = false;
    std::int32_t Code = 0;
    std::optional<std::int32_t> DeferredQuit;
};

} // namespace vk27
