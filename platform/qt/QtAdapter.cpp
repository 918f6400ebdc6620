#include "platform/qt/QtAdapter.h"

#include "platform/Process.h"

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
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unordered_map>

namespace vk27 {

namespace {

const char* const kHandleProperty = "vk27handle";
const char* const kMenuProperty = "vk27menu";
const char* const kIdProperty = "vk27id";

QRgb ToQRgb(TColour colour)
{
    return qRgb(RedOf(colour), GreenOf(colour), BlueOf(colour));
}
TColour FromQRgb(QRgb rgb)
{
    return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

QRect ToQRect(const TRect& rect)
{
    return QRect(rect.Left, rect.Top, rect.Width(), rect.Height());
}
TRect FromQRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

QFont FontOf(std::int32_t height)
{
    if (height <= 0)
        return QApplication::font();
    // A roman face without a name: the serif family of the installed fonts.
    QFont font(QStringLiteral("Liberation Serif"));
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(height);
    return font;
}

std::uint32_t VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<std::uint32_t>(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<std::uint32_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<std::uint32_t>(key - Qt::Key_F1);
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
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

const QEvent::Type kPostedType = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kQuitType = static_cast<QEvent::Type>(QEvent::registerEventType());

class TPostedEvent final : public QEvent {
public:
    TPostedEvent(TWndHandle window, const TMessage& message)
        : QEvent(kPostedType), Window(window), Message(message)
    {
    }
    TWndHandle Window;
    TMessage Message;
};

class TQuitEvent final : public QEvent {
public:
    explicit TQuitEvent(std::int32_t code) : QEvent(kQuitType), Code(code) {}
    std::int32_t Code;
};

// Plain check boxes and radio buttons only notify; their owner sets the check.
class TPlainCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override {}
};

class TPlainRadioButton final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {}
};

} // namespace

QString FromSystemText(std::string_view text)
{
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString result = decoder(bytes);
    if (!decoder.hasError())
        return result;
    return QString::fromLatin1(bytes);
}

std::string ToSystemText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// ---- Widgets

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

class TPostQueue final : public QObject {
public:
    explicit TPostQueue(TQtWindowAdapter& adapter) : Adapter(adapter) {}

    bool event(QEvent* event) override
    {
        if (event->type() == kPostedType) {
            auto* posted = static_cast<TPostedEvent*>(event);
            Adapter.DeliverPosted(posted->Window, posted->Message);
            return true;
        }
        if (event->type() == kQuitType) {
            Adapter.DeliverQuit(static_cast<TQuitEvent*>(event)->Code);
            return true;
        }
        return QObject::event(event);
    }

private:
    TQtWindowAdapter& Adapter;
};

class TKeyFilter final : public QObject {
public:
    explicit TKeyFilter(TQtWindowAdapter& adapter) : Adapter(adapter) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            Adapter.NoteInput();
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

private:
    TQtWindowAdapter& Adapter;
};

// ---- Tables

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

struct TQtWindowAdapter::TLoop {
    QEventLoop* Loop = nullptr;
    bool IsWait = false;
    bool Quit = false;
    std::int32_t Code = 0;
    std::optional<std::int32_t> DeferredQuit;
};

TQtWindowAdapter::TQtWindowAdapter()
    : Slots(1), Menus(1), Queue(std::make_unique<TPostQueue>(*this)),
      KeyFilter(std::make_unique<TKeyFilter>(*this))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(KeyFilter.get());
}

TQtWindowAdapter::~TQtWindowAdapter()
{
    DestroyAll();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(KeyFilter.get());
    // Posts still queued hold nothing but handles; they go with the queue object.
    QCoreApplication::removePostedEvents(Queue.get());
}

void TQtWindowAdapter::DestroyAll()
{
    for (std::uint32_t i = 1; i < Slots.size(); ++i) {
        if (Slots[i].Live && Slots[i].Host != nullptr && Slots[i].Host->Frame != nullptr)
            DestroyWindow({i, Slots[i].Generation});
    }
    for (std::uint32_t i = 1; i < Slots.size(); ++i) {
        if (Slots[i].Live && Slots[i].Host != nullptr)
            DestroyWindow({i, Slots[i].Generation});
    }
    for (std::uint32_t i = 1; i < Menus.size(); ++i) {
        if (Menus[i].Live && Menus[i].Widget && Menus[i].Widget->parent() == nullptr)
            delete Menus[i].Widget.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TQtWindowAdapter::TSlot* TQtWindowAdapter::Resolve(TWndHandle window)
{
    if (window.Index == 0 || window.Index >= Slots.size())
        return nullptr;
    TSlot& slot = Slots[window.Index];
    if (!slot.Live || slot.Generation != window.Generation || !slot.Widget)
        return nullptr;
    return &slot;
}

THostWidget* TQtWindowAdapter::HostOf(TWndHandle window)
{
    TSlot* slot = Resolve(window);
    return slot != nullptr ? slot->Host : nullptr;
}

QWidget* TQtWindowAdapter::Widget(TWndHandle window)
{
    TSlot* slot = Resolve(window);
    return slot != nullptr ? slot->Widget.data() : nullptr;
}

QWidget* TQtWindowAdapter::TopLevelWidget(TWndHandle window)
{
    TSlot* slot = Resolve(window);
    if (slot == nullptr)
        return nullptr;
    if (slot->Host != nullptr && slot->Host->Frame != nullptr)
        return slot->Host->Frame;
    return slot->Widget.data();
}

TWndHandle TQtWindowAdapter::Register(QWidget* widget, THostWidget* host, TWndHandle parent, std::int32_t id)
{
    std::uint32_t index = 0;
    if (!FreeSlots.empty()) {
        index = FreeSlots.back();
        FreeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(Slots.size());
        Slots.emplace_back();
    }
    TSlot& slot = Slots[index];
    ++slot.Generation;
    if (slot.Generation == 0)
        slot.Generation = 1;
    slot.Live = true;
    slot.Widget = widget;
    slot.Host = host;
    slot.Parent = parent;
    slot.Id = id;
    const TWndHandle handle{index, slot.Generation};
    widget->setProperty(kHandleProperty, QVariant::fromValue<qlonglong>(handle.Pack()));
    return handle;
}

void TQtWindowAdapter::Unregister(std::uint32_t index)
{
    TSlot& slot = Slots[index];
    if (!slot.Live)
        return;
    if (slot.Host != nullptr)
        slot.Host->Live = false;
    slot.Live = false;
    slot.Widget = nullptr;
    slot.Host = nullptr;
    slot.Parent = {};
    slot.Id = 0;
    FreeSlots.push_back(index);
}

TWndHandle TQtWindowAdapter::HandleOfWidget(const QWidget* widget) const
{
    if (widget == nullptr)
        return {};
    const QVariant value = widget->property(kHandleProperty);
    if (!value.isValid())
        return {};
    const TWndHandle handle = TWndHandle::Unpack(value.toLongLong());
    if (handle.Index == 0 || handle.Index >= Slots.size())
        return {};
    const TSlot& slot = Slots[handle.Index];
    return slot.Live && slot.Generation == handle.Generation ? handle : TWndHandle{};
}

// ---- Windows

TWndHandle TQtWindowAdapter::CreateWindow(const TWndCreateParams& params)
{
    const bool child = (params.Style & WS_CHILD) != 0;
    THostWidget* parentHost = HostOf(params.Parent);
    if (child && parentHost == nullptr)
        return {};
    const std::int32_t width = params.Width == CW_USEDEFAULT ? 640 : std::max(params.Width, 0);
    const std::int32_t height = params.Height == CW_USEDEFAULT ? 480 : std::max(params.Height, 0);

    THostWidget* host = nullptr;
    TWndHandle handle;
    if (child) {
        host = new THostWidget(*this, parentHost, params.OwnDC);
        host->setGeometry(params.X == CW_USEDEFAULT ? 0 : params.X, params.Y == CW_USEDEFAULT ? 0 : params.Y,
                          width, height);
        handle = Register(host, host, params.Parent, params.ChildId);
    } else {
        // Top-level windows have no Qt parent: Qt would disable an owned dialog with its owner.
        const Qt::WindowFlags flags = (params.Style & WS_POPUP) != 0 ? Qt::Dialog : Qt::Window;
        auto* frame = new TFrameWidget(*this, flags);
        host = new THostWidget(*this, frame, params.OwnDC);
        host->Frame = frame;
        frame->Host = host;
        frame->setWindowTitle(FromSystemText(params.Caption));
        // A zero size is the hidden message window's; the toolkit needs at least a pixel.
        frame->resize(std::max(width, 1), std::max(height, 1));
        if (params.X != CW_USEDEFAULT && params.Y != CW_USEDEFAULT)
            frame->move(params.X, params.Y);
        handle = Register(host, host, params.Parent, 0);
        if (params.Menu)
            SetMenu(handle, params.Menu);
        frame->Arrange();
        if (QWidget* owner = TopLevelWidget(params.Parent)) {
            frame->winId();
            owner->winId();
            if (frame->windowHandle() != nullptr && owner->windowHandle() != nullptr)
                frame->windowHandle()->setTransientParent(owner->windowHandle());
        }
    }
    host->Handle = handle;
    host->ResizeSurface();
    host->LastSize = host->size();
    // A new window is invalid as a whole, as on the desktop: its first paint draws everything.
    host->Update = QRegion(host->rect());
    host->Erase = true;
    if ((params.Style & WS_DISABLED) != 0)
        TopLevelWidget(handle)->setEnabled(false);
    if ((params.Style & WS_VISIBLE) != 0)
        TopLevelWidget(handle)->show();
    else if (child)
        host->hide();
    return handle;
}

void TQtWindowAdapter::SetWindowObject(TWndHandle window, void* object)
{
    if (THostWidget* host = HostOf(window))
        host->Object = object;
}

void* TQtWindowAdapter::GetWindowObject(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    return host != nullptr ? host->Object : nullptr;
}

bool TQtWindowAdapter::IsWindow(TWndHandle window)
{
    return Resolve(window) != nullptr;
}

void TQtWindowAdapter::DestroyWindow(TWndHandle window)
{
    TSlot* slot = Resolve(window);
    if (slot == nullptr)
        return;
    if (slot->Host == nullptr) {
        QWidget* control = slot->Widget.data();
        Unregister(window.Index);
        control->hide();
        control->deleteLater();
        return;
    }
    // Owned top-level windows go first.
    std::vector<TWndHandle> owned;
    for (std::uint32_t i = 1; i < Slots.size(); ++i) {
        const TSlot& other = Slots[i];
        if (other.Live && other.Host != nullptr && other.Host->Frame != nullptr && other.Parent == window)
            owned.push_back({i, other.Generation});
    }
    for (const TWndHandle& each : owned)
        DestroyWindow(each);
    slot = Resolve(window);
    if (slot == nullptr)
        return;
    THostWidget* host = slot->Host;
    QWidget* top = host->Frame != nullptr ? static_cast<QWidget*>(host->Frame) : host;
    // Parent first, then children in tree order.
    std::vector<THostWidget*> hosts{host};
    // The host class has no meta-object of its own, so the search is by QWidget.
    for (QWidget* child : host->findChildren<QWidget*>()) {
        if (auto* childHost = dynamic_cast<THostWidget*>(child))
            hosts.push_back(childHost);
    }
    std::vector<std::pair<THostWidget*, TWndHandle>> destroyed;
    for (THostWidget* each : hosts) {
        if (each->Live)
            destroyed.emplace_back(each, each->Handle);
    }
    for (std::uint32_t i = 1; i < Slots.size(); ++i) {
        TSlot& other = Slots[i];
        if (other.Live && other.Widget && (other.Widget == host || host->isAncestorOf(other.Widget)))
            Unregister(i);
    }
    for (auto& [each, handle] : destroyed) {
        for (const auto& [qtId, timerId] : each->QtTimers)
            each->killTimer(qtId);
        each->QtTimers.clear();
        each->TimerIds.clear();
        TMessage message;
        message.Id = WM_DESTROY;
        if (WndProc != nullptr) {
            try {
                WndProc(handle, each->Object, message);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "vk27: WM_DESTROY handler failed: %s\n", error.what());
            } catch (...) {
                std::fprintf(stderr, "vk27: WM_DESTROY handler failed\n");
            }
        }
        each->Object = nullptr;
    }
    top->hide();
    top->deleteLater();
}

void TQtWindowAdapter::DefWindowProc(TWndHandle window, TMessage& message)
{
    message.Result = 0;
    switch (message.Id) {
    case WM_PAINT:
        BeginPaint(window);
        EndPaint(window);
        return;
    case WM_SETCURSOR:
        SetCursorShape(window, 0);
        message.Result = 1;
        return;
    case WM_CLOSE:
        DestroyWindow(window);
        return;
    default:
        return;
    }
}

void TQtWindowAdapter::Dispatch(THostWidget* host, TMessage& message)
{
    if (host == nullptr || !host->Live || WndProc == nullptr)
        return;
    // No exception may cross the toolkit's event handling.
    try {
        WndProc(host->Handle, host->Object, message);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vk27: message %u failed: %s\n", message.Id, error.what());
    } catch (...) {
        std::fprintf(stderr, "vk27: message %u failed\n", message.Id);
    }
}

std::int64_t TQtWindowAdapter::SendMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam,
                                           std::int64_t lParam)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return 0;
    TMessage message;
    message.Id = id;
    message.WParam = wParam;
    message.LParam = lParam;
    Dispatch(host, message);
    return message.Result;
}

bool TQtWindowAdapter::PostMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam,
                                   std::int64_t lParam)
{
    if (QCoreApplication::instance() == nullptr)
        return false;
    TMessage message;
    message.Id = id;
    message.WParam = wParam;
    message.LParam = lParam;
    PostsPending.fetch_add(1, std::memory_order_relaxed);
    QCoreApplication::postEvent(Queue.get(), new TPostedEvent(window, message));
    return true;
}

void TQtWindowAdapter::DeliverPosted(TWndHandle window, TMessage& message)
{
    PostsPending.fetch_sub(1, std::memory_order_relaxed);
    // A stale handle resolves to none: the post is dropped.
    if (THostWidget* host = HostOf(window))
        Dispatch(host, message);
}

TWndHandle TQtWindowAdapter::GetParent(TWndHandle window)
{
    TSlot* slot = Resolve(window);
    return slot != nullptr && IsWindow(slot->Parent) ? slot->Parent : TWndHandle{};
}

void TQtWindowAdapter::ShowWindow(TWndHandle window, bool visible)
{
    if (QWidget* widget = TopLevelWidget(window))
        widget->setVisible(visible);
}

bool TQtWindowAdapter::IsWindowVisible(TWndHandle window)
{
    QWidget* widget = TopLevelWidget(window);
    return widget != nullptr && widget->isVisible();
}

void TQtWindowAdapter::EnableWindow(TWndHandle window, bool enabled)
{
    if (QWidget* widget = TopLevelWidget(window))
        widget->setEnabled(enabled);
}

bool TQtWindowAdapter::IsWindowEnabled(TWndHandle window)
{
    // The window's own flag, as on the desktop: a child of a disabled window is still enabled.
    QWidget* widget = TopLevelWidget(window);
    return widget != nullptr && !widget->testAttribute(Qt::WA_ForceDisabled);
}

void TQtWindowAdapter::SetActiveWindow(TWndHandle window)
{
    QWidget* widget = TopLevelWidget(window);
    if (widget == nullptr || !widget->isWindow() || !widget->isVisible())
        return;
    widget->raise();
    widget->activateWindow();
    RequestedActive = window;
}

TWndHandle TQtWindowAdapter::GetActiveWindow()
{
    // The toolkit reports an activation through its queue; until it has, the window asked for
    // is the active one, as it is at once on the desktop.
    if (!RequestedActive.IsNone()) {
        QWidget* requested = TopLevelWidget(RequestedActive);
        if (requested != nullptr && requested->isVisible())
            return RequestedActive;
        RequestedActive = {};
    }
    auto* frame = dynamic_cast<TFrameWidget*>(QApplication::activeWindow());
    if (frame == nullptr || frame->Host == nullptr || !frame->Host->Live)
        return {};
    return frame->Host->Handle;
}

void TQtWindowAdapter::SetWindowText(TWndHandle window, std::string_view text)
{
    TSlot* slot = Resolve(window);
    if (slot == nullptr)
        return;
    const QString value = FromSystemText(text);
    if (slot->Host != nullptr) {
        if (slot->Host->Frame != nullptr)
            slot->Host->Frame->setWindowTitle(value);
        else
            slot->Host->setWindowTitle(value);
        return;
    }
    QWidget* widget = slot->Widget.data();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentText(value);
}

std::string TQtWindowAdapter::GetWindowText(TWndHandle window)
{
    TSlot* slot = Resolve(window);
    if (slot == nullptr)
        return {};
    if (slot->Host != nullptr)
        return ToSystemText(slot->Host->Frame != nullptr ? slot->Host->Frame->windowTitle()
                                                         : slot->Host->windowTitle());
    QWidget* widget = slot->Widget.data();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return ToSystemText(button->text());
    if (auto* label = qobject_cast<QLabel*>(widget))
        return ToSystemText(label->text());
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return ToSystemText(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return ToSystemText(combo->currentText());
    return {};
}

void TQtWindowAdapter::MoveWindow(TWndHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                                  std::int32_t height, bool repaint)
{
    TSlot* slot = Resolve(window);
    if (slot == nullptr)
        return;
    width = std::max(width, 0);
    height = std::max(height, 0);
    THostWidget* host = slot->Host;
    if (host != nullptr && host->Frame != nullptr) {
        host->Frame->setGeometry(x, y, std::max(width, 1), std::max(height, 1));
        host->Frame->Arrange();
    } else {
        slot->Widget->setGeometry(x, y, width, height);
    }
    if (host == nullptr)
        return;
    // The desktop sends WM_SIZE at once, also for a hidden window.
    NoteResize(host);
    if (repaint)
        InvalidateRect(window, nullptr, true);
}

void TQtWindowAdapter::NoteResize(THostWidget* host)
{
    if (!host->Live || host->Handle.IsNone() || host->size() == host->LastSize)
        return;
    const QSize old = host->LastSize;
    host->LastSize = host->size();
    host->ResizeSurface();
    // What the window grew by has never been painted.
    QRegion grown = QRegion(host->rect()).subtracted(QRegion(QRect(QPoint(0, 0), old)));
    if (!grown.isEmpty()) {
        host->Update += grown;
        host->Erase = true;
        host->update(grown);
    }
    TMessage message;
    message.Id = WM_SIZE;
    message.LParam = MakeLParam(host->width(), host->height());
    Dispatch(host, message);
}

TRect TQtWindowAdapter::GetClientRect(TWndHandle window)
{
    QWidget* widget = Widget(window);
    if (widget == nullptr)
        return {};
    return {0, 0, widget->width(), widget->height()};
}

// ---- Painting

void TQtWindowAdapter::InvalidateRect(TWndHandle window, const TRect* rect, bool erase)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return;
    const QRect area = rect != nullptr ? ToQRect(*rect).intersected(host->rect()) : host->rect();
    if (area.isEmpty())
        return;
    host->Update += area;
    host->Erase = host->Erase || erase;
    host->update(area);
}

void TQtWindowAdapter::UpdateWindow(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr || host->InPaint || host->Update.isEmpty() || !host->isVisible())
        return;
    host->repaint(host->Update);
}

void TQtWindowAdapter::ScrollWindow(TWndHandle window, std::int32_t dx)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr || dx == 0 || host->Surface.isNull())
        return;
    QImage& surface = host->Surface;
    const int width = surface.width();
    const int shift = std::clamp(dx, -width, width);
    const int kept = width - std::abs(shift);
    if (kept > 0) {
        for (int row = 0; row < surface.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(surface.scanLine(row));
            if (shift > 0)
                std::memmove(line + shift, line, static_cast<std::size_t>(kept) * sizeof(QRgb));
            else
                std::memmove(line, line - shift, static_cast<std::size_t>(kept) * sizeof(QRgb));
        }
    }
    // Pending invalid areas move with the content.
    host->Update.translate(shift, 0);
    host->Update &= QRegion(host->rect());
    const QRect uncovered =
        shift > 0 ? QRect(0, 0, shift, surface.height()) : QRect(width + shift, 0, -shift, surface.height());
    host->Update += uncovered;
    host->update();
}

TRect TQtWindowAdapter::BeginPaint(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return {};
    host->PaintBegun = true;
    host->PaintRegion = host->Update;
    host->Update = QRegion();
    if (host->Erase && !host->OwnDC && !host->Surface.isNull()) {
        QPainter painter(&host->Surface);
        for (const QRect& rect : host->PaintRegion)
            painter.fillRect(rect, QColor(ToQRgb(host->Background())));
    }
    host->Erase = false;
    return FromQRect(host->PaintRegion.boundingRect());
}

void TQtWindowAdapter::EndPaint(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return;
    // Outside a paint event (a WM_PAINT sent by hand) the result is shown through the toolkit.
    if (!host->InPaint)
        host->update(host->PaintRegion);
    host->PaintRegion = QRegion();
}

void TQtWindowAdapter::Blit(THostWidget* host, const QRect& rect)
{
    // Inside a paint the event's own blit shows it; outside, ask for one.
    if (!host->InPaint)
        host->update(rect);
}

void TQtWindowAdapter::FillRect(TWndHandle surface, const TRect& rect, TColour colour)
{
    THostWidget* host = HostOf(surface);
    if (host == nullptr || host->Surface.isNull())
        return;
    const QRect area = ToQRect(rect).intersected(host->Surface.rect());
    if (area.isEmpty())
        return;
    const QRgb value = ToQRgb(colour);
    for (int row = area.top(); row <= area.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(host->Surface.scanLine(row));
        std::fill(line + area.left(), line + area.left() + area.width(), value);
    }
    Blit(host, area);
}

namespace {

// Clips the segment to the rectangle [left, right] x [top, bottom] (Liang-Barsky); false when
// nothing is left. Keeps far-away end points from driving a long pixel loop.
bool ClipSegment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right,
                 double bottom)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

void PutPixel(QImage& image, int x, int y, QRgb value, std::int32_t mode)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return;
    auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
    if (mode == 7)
        *pixel = (*pixel ^ (value & 0x00FFFFFFu)) | 0xFF000000u;
    else if (mode == 6)
        *pixel = ~*pixel | 0xFF000000u;
    else
        *pixel = value;
}

} // namespace

void TQtWindowAdapter::DrawLine(TWndHandle surface, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                std::int32_t y2, const TPen& pen)
{
    THostWidget* host = HostOf(surface);
    if (host == nullptr || host->Surface.isNull())
        return;
    QImage& image = host->Surface;
    const QRgb value = ToQRgb(pen.Colour);
    if (pen.Width > 1) {
        QPainter painter(&image);
        if (pen.Mode == 7)
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        else if (pen.Mode == 6)
            painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.setPen(QPen(QColor(value), pen.Width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(x1, y1, x2, y2);
        const int margin = pen.Width;
        Blit(host,
             QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                 .adjusted(-margin, -margin, margin, margin));
        return;
    }
    // One-pixel lines as on the desktop: the end point is not drawn, so joined lines in an
    // exclusive-or mode do not cancel at their joints.
    double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
    const double margin = 2.0;
    const bool far = std::abs(fx1) > 1e6 || std::abs(fy1) > 1e6 || std::abs(fx2) > 1e6 ||
                     std::abs(fy2) > 1e6 ||
                     std::abs(fx2 - fx1) > 4.0 * (image.width() + image.height()) + 16.0 ||
                     std::abs(fy2 - fy1) > 4.0 * (image.width() + image.height()) + 16.0;
    // Only the far end moves, to just outside the image: what is seen stays the same.
    if (far &&
        !ClipSegment(fx1, fy1, fx2, fy2, -margin, -margin, image.width() + margin, image.height() + margin))
        return;
    int x = static_cast<int>(std::lround(fx1)), y = static_cast<int>(std::lround(fy1));
    const int ex = static_cast<int>(std::lround(fx2)), ey = static_cast<int>(std::lround(fy2));
    const int dx = std::abs(ex - x), sx = x < ex ? 1 : -1;
    const int dy = -std::abs(ey - y), sy = y < ey ? 1 : -1;
    int error = dx + dy;
    const QRect bounds =
        QRect(QPoint(std::min(x, ex), std::min(y, ey)), QPoint(std::max(x, ex), std::max(y, ey)));
    while (x != ex || y != ey) {
        PutPixel(image, x, y, value, pen.Mode);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
    Blit(host, bounds.adjusted(-1, -1, 1, 1));
}

void TQtWindowAdapter::DrawText(TWndHandle surface, std::int32_t x, std::int32_t y, std::string_view text,
                                const TTextStyle& style)
{
    THostWidget* host = HostOf(surface);
    if (host == nullptr || host->Surface.isNull() || text.empty())
        return;
    const QFont font = FontOf(style.FontHeight);
    const QFontMetrics metrics(font);
    const QString value = FromSystemText(text);
    const QRect cell(x, y, metrics.horizontalAdvance(value), metrics.height());
    QPainter painter(&host->Surface);
    if (style.Opaque)
        painter.fillRect(cell, QColor(ToQRgb(style.BkColour)));
    painter.setFont(font);
    painter.setPen(QColor(ToQRgb(style.TextColour)));
    // The position is the top left of the text's cell, not its base line.
    painter.drawText(QPoint(x, y + metrics.ascent()), value);
    painter.end();
    Blit(host, cell.adjusted(-1, -1, 1, 1));
}

TSize TQtWindowAdapter::MeasureText(std::string_view text, std::int32_t fontHeight)
{
    const QFontMetrics metrics(FontOf(fontHeight));
    return {metrics.horizontalAdvance(FromSystemText(text)), metrics.height()};
}

TColour TQtWindowAdapter::GetPixel(TWndHandle surface, std::int32_t x, std::int32_t y)
{
    THostWidget* host = HostOf(surface);
    if (host == nullptr || !host->Surface.rect().contains(x, y))
        return 0;
    return FromQRgb(host->Surface.pixel(x, y));
}

// ---- Mouse

void TQtWindowAdapter::SetCursorShape(TWndHandle window, std::int32_t kind)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return;
    static const Qt::CursorShape kShapes[] = {Qt::ArrowCursor, Qt::SizeHorCursor, Qt::CrossCursor,
                                              Qt::WaitCursor};
    if (kind < 0 || kind > 3)
        return;
    host->CursorKind = kind;
    host->setCursor(kShapes[kind]);
}

std::int32_t TQtWindowAdapter::GetCursorShape(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    return host != nullptr ? host->CursorKind : -1;
}

TPoint TQtWindowAdapter::GetMousePosition(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    return host != nullptr ? host->LastMouse : TPoint{};
}

// ---- Timers

bool TQtWindowAdapter::StartTimer(TWndHandle window, std::uint64_t timerId, std::int32_t periodMs)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return false;
    StopTimer(window, timerId);
    // The desktop's shortest period.
    const int period = std::max(periodMs, 10);
    const int qtId = host->startTimer(period, period <= 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
    if (qtId == 0)
        return false;
    host->QtTimers[qtId] = timerId;
    host->TimerIds[timerId] = qtId;
    return true;
}

std::size_t TQtWindowAdapter::TimerCount(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    return host != nullptr ? host->TimerIds.size() : 0;
}

void TQtWindowAdapter::StopTimer(TWndHandle window, std::uint64_t timerId)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return;
    const auto found = host->TimerIds.find(timerId);
    if (found == host->TimerIds.end())
        return;
    host->killTimer(found->second);
    host->QtTimers.erase(found->second);
    host->TimerIds.erase(found);
}

// ---- Loops

TLoopExit TQtWindowAdapter::RunLoop()
{
    if (PendingQuit) {
        const std::int32_t code = *PendingQuit;
        PendingQuit.reset();
        return {true, code};
    }
    QEventLoop loop;
    TLoop record;
    record.Loop = &loop;
    Loops.push_back(&record);
    loop.exec(QEventLoop::AllEvents);
    Loops.erase(std::find(Loops.begin(), Loops.end(), &record));
    return {record.Quit, record.Code};
}

void TQtWindowAdapter::ExitLoop()
{
    for (auto it = Loops.rbegin(); it != Loops.rend(); ++it) {
        if ((*it)->IsWait)
            continue;
        (*it)->Loop->exit(0);
        return;
    }
}

void TQtWindowAdapter::PostQuitMessage(std::int32_t code)
{
    if (QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::postEvent(Queue.get(), new TQuitEvent(code));
}

void TQtWindowAdapter::DeliverQuit(std::int32_t code)
{
    if (Loops.empty()) {
        // Nobody takes it now: the next loop that starts ends at once, as with a queued quit.
        PendingQuit = code;
        return;
    }
    TLoop* top = Loops.back();
    if (top->IsWait) {
        // A wait for a program takes no quit; it is queued again when the wait ends.
        top->DeferredQuit = code;
        return;
    }
    top->Quit = true;
    top->Code = code;
    top->Loop->exit(0);
}

void TQtWindowAdapter::ProcessPending()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TQtWindowAdapter::IsMessageWaiting()
{
    const bool input = std::exchange(InputSeen, false);
    return input || PostsPending.load(std::memory_order_relaxed) > 0;
}

bool TQtWindowAdapter::IsPaintWaiting()
{
    for (const TSlot& slot : Slots) {
        if (slot.Live && slot.Host != nullptr && !slot.Host->Update.isEmpty() && slot.Host->isVisible())
            return true;
    }
    return false;
}

void TQtWindowAdapter::WaitForProcess(IProcess& process)
{
    if (process.HasEnded())
        return;
    QEventLoop loop;
    TLoop record;
    record.Loop = &loop;
    record.IsWait = true;
    // The process object may be a fake; a short poll serves every kind.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (process.HasEnded())
            loop.exit(0);
    });
    poll.start();
    Loops.push_back(&record);
    loop.exec(QEventLoop::AllEvents);
    Loops.erase(std::find(Loops.begin(), Loops.end(), &record));
    if (record.DeferredQuit)
        PostQuitMessage(*record.DeferredQuit);
}

// ---- Keyboard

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
    if (virtualKey == 0)
        return false;
    TWndHandle topLevel;
    if (auto* frame = dynamic_cast<TFrameWidget*>(receiver->window());
        frame != nullptr && frame->Host != nullptr && frame->Host->Live)
        topLevel = frame->Host->Handle;
    try {
        return KeyHook(topLevel, virtualKey, ModifiersOf(qtModifiers));
    } catch (...) {
        std::fprintf(stderr, "vk27: key handling failed\n");
        return true;
    }
}

// ---- Controls

TWndHandle TQtWindowAdapter::CreateControl(const TControlParams& params)
{
    THostWidget* parent = HostOf(params.Parent);
    if (parent == nullptr)
        return {};
    const QString text = FromSystemText(params.Text);
    QWidget* widget = nullptr;
    const std::uint32_t type = params.Style & kButtonTypeMask;
    switch (params.Kind) {
    case TControlKind::PushButton: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(false);
        widget = button;
        break;
    }
    case TControlKind::CheckBox:
        widget = type == BS_AUTOCHECKBOX ? new QCheckBox(text, parent) : new TPlainCheckBox(text, parent);
        break;
    case TControlKind::RadioButton: {
        QRadioButton* radio =
            type == BS_AUTORADIOBUTTON ? new QRadioButton(text, parent) : new TPlainRadioButton(text, parent);
        // Exclusivity is the owner's business for plain buttons.
        radio->setAutoExclusive(type == BS_AUTORADIOBUTTON);
        widget = radio;
        break;
    }
    case TControlKind::Label:
        widget = new QLabel(text, parent);
        break;
    case TControlKind::Edit:
        widget = new QLineEdit(text, parent);
        break;
    case TControlKind::DropList:
        widget = new QComboBox(parent);
        break;
    }
    widget->setGeometry(params.X, params.Y, std::max(params.Width, 0), std::max(params.Height, 0));
    widget->setProperty(kIdProperty, params.Id);
    const TWndHandle handle = Register(widget, nullptr, parent->Handle, params.Id);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QObject::connect(button, &QAbstractButton::clicked, Queue.get(),
                         [this, button]() { ControlNotify(button, BN_CLICKED); });
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        QObject::connect(edit, &QLineEdit::textChanged, Queue.get(),
                         [this, edit]() { ControlNotify(edit, EN_CHANGE); });
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        QObject::connect(combo, &QComboBox::activated, Queue.get(),
                         [this, combo]() { ControlNotify(combo, CBN_SELCHANGE); });
    widget->show();
    return handle;
}

void TQtWindowAdapter::ControlNotify(QWidget* control, std::uint32_t code)
{
    const TWndHandle handle = HandleOfWidget(control);
    TSlot* slot = Resolve(handle);
    if (slot == nullptr)
        return;
    SendMessage(slot->Parent, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(slot->Id), code),
                handle.Pack());
}

void TQtWindowAdapter::SetChecked(TWndHandle control, bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Widget(control))) {
        button->setCheckable(true);
        button->setChecked(checked);
    }
}

bool TQtWindowAdapter::IsChecked(TWndHandle control)
{
    auto* button = qobject_cast<QAbstractButton*>(Widget(control));
    return button != nullptr && button->isChecked();
}

void TQtWindowAdapter::ClickButton(TWndHandle control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Widget(control)))
        button->click();
}

TWndHandle TQtWindowAdapter::GetDlgItem(TWndHandle parent, std::int32_t id)
{
    if (!IsWindow(parent))
        return {};
    for (std::uint32_t i = 1; i < Slots.size(); ++i) {
        const TSlot& slot = Slots[i];
        if (slot.Live && slot.Parent == parent && slot.Id == id && slot.Widget &&
            (slot.Host == nullptr || slot.Host->Frame == nullptr))
            return {i, slot.Generation};
    }
    return {};
}

void TQtWindowAdapter::AddListItem(TWndHandle control, std::string_view text)
{
    if (auto* combo = qobject_cast<QComboBox*>(Widget(control)))
        combo->addItem(FromSystemText(text));
}

void TQtWindowAdapter::SetCurrentItem(TWndHandle control, std::int32_t index)
{
    auto* combo = qobject_cast<QComboBox*>(Widget(control));
    if (combo != nullptr && index >= -1 && index < combo->count())
        combo->setCurrentIndex(index);
}

std::int32_t TQtWindowAdapter::GetCurrentItem(TWndHandle control)
{
    auto* combo = qobject_cast<QComboBox*>(Widget(control));
    return combo != nullptr ? combo->currentIndex() : -1;
}

// ---- Menus

TQtWindowAdapter::TMenuSlot* TQtWindowAdapter::ResolveMenu(TMenuHandle menu)
{
    if (menu.Index == 0 || menu.Index >= Menus.size())
        return nullptr;
    TMenuSlot& slot = Menus[menu.Index];
    if (!slot.Live || slot.Generation != menu.Generation || !slot.Widget)
        return nullptr;
    return &slot;
}

TMenuHandle TQtWindowAdapter::RegisterMenu(QWidget* menu, bool isBar)
{
    std::uint32_t index = 1;
    while (index < Menus.size() && Menus[index].Live)
        ++index;
    if (index == Menus.size())
        Menus.emplace_back();
    TMenuSlot& slot = Menus[index];
    ++slot.Generation;
    if (slot.Generation == 0)
        slot.Generation = 1;
    slot.Live = true;
    slot.IsBar = isBar;
    slot.Widget = menu;
    slot.ParentMenu = {};
    slot.Window = {};
    const TMenuHandle handle{index, slot.Generation};
    menu->setProperty(kMenuProperty,
                      QVariant::fromValue<qulonglong>((qulonglong{handle.Generation} << 32) | index));
    // However the menu goes (with its window, its parent menu or cleared), its handle goes too.
    QObject::connect(menu, &QObject::destroyed, Queue.get(), [this, handle]() {
        if (handle.Index < Menus.size() && Menus[handle.Index].Generation == handle.Generation) {
            Menus[handle.Index].Live = false;
            Menus[handle.Index].Widget = nullptr;
        }
    });
    return handle;
}

TMenuHandle TQtWindowAdapter::CreateMenuBar()
{
    return RegisterMenu(new QMenuBar(nullptr), true);
}

TMenuHandle TQtWindowAdapter::CreateSubMenu()
{
    return RegisterMenu(new QMenu(nullptr), false);
}

void TQtWindowAdapter::DestroyMenu(TMenuHandle menu)
{
    TMenuSlot* slot = ResolveMenu(menu);
    if (slot == nullptr || slot->Widget->parent() != nullptr)
        return;
    delete slot->Widget.data();
}

void TQtWindowAdapter::AppendMenuItem(TMenuHandle menu, std::int32_t id, std::string_view text)
{
    TMenuSlot* slot = ResolveMenu(menu);
    if (slot == nullptr)
        return;
    QWidget* widget = slot->Widget.data();
    auto* action = new QAction(FromSystemText(text), widget);
    action->setData(id);
    QObject::connect(action, &QAction::triggered, Queue.get(),
                     [this, widget, id]() { OnMenuAction(widget, id); });
    widget->addAction(action);
}

void TQtWindowAdapter::AppendSubMenu(TMenuHandle menu, TMenuHandle subMenu, std::string_view text)
{
    TMenuSlot* slot = ResolveMenu(menu);
    TMenuSlot* sub = ResolveMenu(subMenu);
    if (slot == nullptr || sub == nullptr || sub->IsBar || sub->Widget->parent() != nullptr ||
        menu == subMenu)
        return;
    auto* popup = static_cast<QMenu*>(sub->Widget.data());
    popup->setTitle(FromSystemText(text));
    popup->setParent(slot->Widget.data(), popup->windowFlags());
    sub->ParentMenu = menu;
    if (slot->IsBar)
        static_cast<QMenuBar*>(slot->Widget.data())->addMenu(popup);
    else
        static_cast<QMenu*>(slot->Widget.data())->addMenu(popup);
}

void TQtWindowAdapter::AppendSeparator(TMenuHandle menu)
{
    TMenuSlot* slot = ResolveMenu(menu);
    if (slot == nullptr)
        return;
    if (slot->IsBar)
        static_cast<QMenuBar*>(slot->Widget.data())->addSeparator();
    else
        static_cast<QMenu*>(slot->Widget.data())->addSeparator();
}

void TQtWindowAdapter::ClearMenu(TMenuHandle menu)
{
    TMenuSlot* slot = ResolveMenu(menu);
    if (slot == nullptr)
        return;
    QWidget* widget = slot->Widget.data();
    const QList<QAction*> actions = widget->actions();
    for (QAction* action : actions) {
        widget->removeAction(action);
        if (QMenu* sub = QMenu::menuInAction(action); sub != nullptr && sub->parent() == widget)
            delete sub;
        if (action->parent() == widget)
            delete action;
    }
}

bool TQtWindowAdapter::SetMenu(TWndHandle window, TMenuHandle bar)
{
    THostWidget* host = HostOf(window);
    TMenuSlot* slot = ResolveMenu(bar);
    if (host == nullptr || host->Frame == nullptr || (slot != nullptr && !slot->IsBar))
        return false;
    if (TMenuSlot* old = ResolveMenu(host->Menu)) {
        old->Window = {};
        host->Frame->MenuBar = nullptr;
        old->Widget->hide();
        old->Widget->setParent(nullptr);
    }
    host->Menu = {};
    if (slot == nullptr) {
        host->Frame->Arrange();
        return true;
    }
    auto* menuBar = static_cast<QMenuBar*>(slot->Widget.data());
    menuBar->setParent(host->Frame);
    host->Frame->MenuBar = menuBar;
    menuBar->show();
    slot->Window = window;
    host->Menu = bar;
    host->Frame->Arrange();
    return true;
}

TMenuHandle TQtWindowAdapter::GetMenu(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr || ResolveMenu(host->Menu) == nullptr)
        return {};
    return host->Menu;
}

QAction* TQtWindowAdapter::FindAction(TMenuHandle menu, std::int32_t id)
{
    TMenuSlot* slot = ResolveMenu(menu);
    if (slot == nullptr)
        return nullptr;
    std::vector<QWidget*> pending{slot->Widget.data()};
    while (!pending.empty()) {
        QWidget* widget = pending.back();
        pending.pop_back();
        for (QAction* action : widget->actions()) {
            if (QMenu* sub = QMenu::menuInAction(action)) {
                pending.push_back(sub);
                continue;
            }
            if (!action->isSeparator() && action->data().isValid() && action->data().toInt() == id)
                return action;
        }
    }
    return nullptr;
}

void TQtWindowAdapter::OnMenuAction(QWidget* menu, std::int32_t id)
{
    // Up to the bar, whose window gets the command.
    QWidget* widget = menu;
    while (widget != nullptr && qobject_cast<QMenuBar*>(widget) == nullptr)
        widget = qobject_cast<QMenu*>(widget) != nullptr ? widget->parentWidget() : nullptr;
    if (widget == nullptr)
        return;
    const QVariant value = widget->property(kMenuProperty);
    if (!value.isValid())
        return;
    const qulonglong bits = value.toULongLong();
    const TMenuHandle bar{static_cast<std::uint32_t>(bits & 0xFFFFFFFFu),
                          static_cast<std::uint32_t>(bits >> 32)};
    TMenuSlot* slot = ResolveMenu(bar);
    if (slot == nullptr)
        return;
    SendMessage(slot->Window, WM_COMMAND, MakeWParam(static_cast<std::uint32_t>(id), 0), 0);
}

bool TQtWindowAdapter::EnableMenuItem(TMenuHandle menu, std::int32_t id, bool enabled)
{
    QAction* action = FindAction(menu, id);
    if (action == nullptr)
        return false;
    action->setEnabled(enabled);
    return true;
}

bool TQtWindowAdapter::CheckMenuItem(TMenuHandle menu, std::int32_t id, bool checked)
{
    QAction* action = FindAction(menu, id);
    if (action == nullptr)
        return false;
    action->setCheckable(true);
    action->setChecked(checked);
    return true;
}

bool TQtWindowAdapter::IsMenuItemGrayed(TMenuHandle menu, std::int32_t id)
{
    QAction* action = FindAction(menu, id);
    return action != nullptr && !action->isEnabled();
}

bool TQtWindowAdapter::IsMenuItemChecked(TMenuHandle menu, std::int32_t id)
{
    QAction* action = FindAction(menu, id);
    return action != nullptr && action->isChecked();
}

bool TQtWindowAdapter::SetMenuItemText(TMenuHandle menu, std::int32_t id, std::string_view text)
{
    QAction* action = FindAction(menu, id);
    if (action == nullptr)
        return false;
    action->setText(FromSystemText(text));
    return true;
}

std::string TQtWindowAdapter::GetMenuItemText(TMenuHandle menu, std::int32_t id)
{
    QAction* action = FindAction(menu, id);
    return action != nullptr ? ToSystemText(action->text()) : std::string{};
}

bool TQtWindowAdapter::TriggerMenuItem(TMenuHandle menu, std::int32_t id)
{
    QAction* action = FindAction(menu, id);
    if (action == nullptr || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

} // namespace vk27
