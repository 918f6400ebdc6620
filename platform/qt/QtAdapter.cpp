/*
 * Maps window handles to Qt widgets and carries window calls and messages between the two.
 * CreateWindow builds a host widget, inside a frame if it is top-level, and Register gives it a
 * slot and a handle; later calls go through Resolve, which turns a stale handle into null so that
 * the call does nothing. Messages travel through Dispatch to the one window procedure, and
 * DefWindowProc supplies the default reactions. DestroyWindow frees the slots first, then sends
 * WM_DESTROY and leaves the widgets to deferred deletion. Handlers can re-enter these methods and
 * change the slot table, so slot pointers must not be kept across a message.
 */
#include "platform/qt/QtAdapter.h"

#include "platform/qt/HostWidget.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtLoops.h"

namespace vk27 {

// The choice of encoding is made for the whole text: a single invalid sequence makes every byte
// Latin-1. The bytes C3 A9 decode as UTF-8 to one é, while a lone E9 is invalid UTF-8 and becomes
// é through Latin-1.
QString FromSystemText(std::string_view text)
{
    // The length is passed explicitly, so the view needs no terminating zero and zeros inside it
    // are kept.
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    // Stateless: a sequence cut short at the end is an error too, not kept for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder call is lazy and the decoding runs in the conversion to QString. With auto here,
    // hasError() below would be asked before anything had been decoded.
    QString result = decoder(bytes);
    if (!decoder.hasError())
        return result;
    return QString::fromLatin1(bytes);
}

// The result is UTF-8 whatever the input of FromSystemText was, so a round trip can change the
// bytes: a lone E9 comes back as C3 A9, one byte longer.
std::string ToSystemText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Slots and menus start with one unused entry, so index 0 never belongs to a window or menu and a
// zeroed handle means none. The key filter sits on the application object, where it sees events
// before the widgets that receive them.
TQtWindowAdapter::TQtWindowAdapter()
    : Slots(1), Menus(1), Queue(std::make_unique<TPostQueue>(*this)),
      KeyFilter(std::make_unique<TKeyFilter>(*this))
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(KeyFilter.get());
}

TQtWindowAdapter::~TQtWindowAdapter()
{
    // Comes first because WM_DESTROY handlers run in it and may still call the adapter, which
    // needs its slots, queue and filter intact.
    DestroyAll();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(KeyFilter.get());
    // Posts still queued hold nothing but handles; they go with the queue object.
    QCoreApplication::removePostedEvents(Queue.get());
}

QObject* TQtWindowAdapter::ContextObject() const
{
    return Queue.get();
}

// Top-level windows go first and take their owned windows and children along; the second pass
// picks up hosts that are still live after that. Both loops read the size and the Live flag afresh
// at each step, since handlers may change the table meanwhile.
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
        // A menu that has a parent is left alone here: Qt deletes it together with that parent,
        // and deleting it by hand is needed only for one that nobody owns.
        if (Menus[i].Live && Menus[i].Widget && Menus[i].Widget->parent() == nullptr)
            delete Menus[i].Widget.data();
    }
    // Carries out the deleteLater() calls of DestroyWindow now, without waiting for an event loop
    // that may never run again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Gives null for index 0, an index out of range, a freed slot, an older generation or a widget
// that is gone. If slot 5 was used with generation 1 and then reused with generation 2, the handle
// {5, 1} no longer resolves. The pointer is good only until Register next grows the vector.
TQtWindowAdapter::TSlot* TQtWindowAdapter::Resolve(TWndHandle window)
{
    if (window.Index == 0 || window.Index >= Slots.size())
        return nullptr;
    TSlot& slot = Slots[window.Index];
    if (!slot.Live || slot.Generation != window.Generation || !slot.Widget)
        return nullptr;
    return &slot;
}

// Null for a control as well as for a dead handle, since controls are registered without a host.
// Methods built on this therefore ignore controls.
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

// Takes the most recently freed slot, or appends one. Raising the generation on each use is what
// makes handles to the slot's former window stale.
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
    // The reference is taken only after emplace_back, which may move all slots.
    TSlot& slot = Slots[index];
    ++slot.Generation;
    // After a wrap-around the count continues at 1, so no live slot has generation 0.
    if (slot.Generation == 0)
        slot.Generation = 1;
    slot.Live = true;
    slot.Widget = widget;
    slot.Host = host;
    slot.Parent = parent;
    slot.Id = id;
    const TWndHandle handle{index, slot.Generation};
    // The handle is also stored on the widget, which lets HandleOfWidget get back from a widget to
    // its slot.
    widget->setProperty(kHandleProperty, QVariant::fromValue<qlonglong>(handle.Pack()));
    return handle;
}

// Releases the slot but leaves the widget to the caller. Clearing the host's Live flag stops
// Dispatch from sending it anything more. The generation stays, so that the next Register can
// count on from it.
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
    // The stored property outlives the slot: a widget waiting for its deferred deletion still
    // carries its old handle, and this check turns that into an empty one.
    return slot.Live && slot.Generation == handle.Generation ? handle : TWndHandle{};
}

// ---- Windows

TWndHandle TQtWindowAdapter::CreateWindow(const TWndCreateParams& params)
{
    // A child needs a live parent with a host, so a control or a dead handle as parent yields an
    // empty handle. A top-level window is created in any case; its parent only serves as owner.
    const bool child = (params.Style & WS_CHILD) != 0;
    THostWidget* parentHost = HostOf(params.Parent);
    if (child && parentHost == nullptr)
        return {};
    // Each side is limited on its own: -5 becomes 0, 20000 becomes 16384, and CW_USEDEFAULT gives
    // 640 for the width and 480 for the height.
    const std::int32_t width =
        params.Width == CW_USEDEFAULT ? 640 : std::clamp(params.Width, 0, kMaxWindowSide);
    const std::int32_t height =
        params.Height == CW_USEDEFAULT ? 480 : std::clamp(params.Height, 0, kMaxWindowSide);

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
        // Host and frame must know each other before Register and SetMenu, because TopLevelWidget
        // finds the frame through the host.
        host->Frame = frame;
        frame->Host = host;
        frame->setWindowTitle(FromSystemText(params.Caption));
        // A zero size is the hidden message window's; the toolkit needs at least a pixel.
        frame->resize(std::max(width, 1), std::max(height, 1));
        // If either coordinate is left to default, both are, and the window system places the
        // window.
        if (params.X != CW_USEDEFAULT && params.Y != CW_USEDEFAULT)
            frame->move(params.X, params.Y);
        handle = Register(host, host, params.Parent, 0);
        if (params.Menu)
            SetMenu(handle, params.Menu);
        frame->Arrange();
        if (QWidget* owner = TopLevelWidget(params.Parent)) {
            // winId() forces the native window into being; before that windowHandle() may be null.
            // The transient parent then ties the window to its owner without a Qt parent.
            frame->winId();
            owner->winId();
            if (frame->windowHandle() != nullptr && owner->windowHandle() != nullptr)
                frame->windowHandle()->setTransientParent(owner->windowHandle());
        }
    }
    // Until this is set NoteResize ignores the host, so the layout steps above send no WM_SIZE.
    // LastSize below is the size that later changes are measured against.
    host->Handle = handle;
    host->ResizeSurface();
    host->LastSize = host->size();
    // A new window is invalid as a whole, as on the desktop: its first paint draws everything.
    host->Update = QRegion(host->rect());
    host->Erase = true;
    if ((params.Style & WS_DISABLED) != 0)
        TopLevelWidget(handle)->setEnabled(false);
    // A child that is not to be visible is hidden explicitly, as Qt would otherwise show it along
    // with its parent. A top-level window stays hidden by itself.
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

// Already null while WM_DESTROY is being handled, because the slot is freed by then. The handler
// gets the object as an argument instead.
void* TQtWindowAdapter::GetWindowObject(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    return host != nullptr ? host->Object : nullptr;
}

bool TQtWindowAdapter::IsWindow(TWndHandle window)
{
    return Resolve(window) != nullptr;
}

// Runs in a fixed order: owned windows, release of all slots in the tree, WM_DESTROY to each host,
// deletion of the widgets. During WM_DESTROY the handle therefore no longer resolves, and a second
// DestroyWindow on it does nothing.
void TQtWindowAdapter::DestroyWindow(TWndHandle window)
{
    TSlot* slot = Resolve(window);
    if (slot == nullptr)
        return;
    // A control gets no WM_DESTROY. Its pointer is read before Unregister clears the slot, and its
    // deletion is deferred because the call may come from one of its own signals.
    if (slot->Host == nullptr) {
        QWidget* control = slot->Widget.data();
        Unregister(window.Index);
        control->hide();
        control->deleteLater();
        return;
    }
    // Owned top-level windows go first.
    std::vector<TWndHandle> owned;
    // Handles are collected first, since each recursive call changes the table being searched.
    // Windows owned by these in turn are found by the recursion.
    for (std::uint32_t i = 1; i < Slots.size(); ++i) {
        const TSlot& other = Slots[i];
        if (other.Live && other.Host != nullptr && other.Host->Frame != nullptr && other.Parent == window)
            owned.push_back({i, other.Generation});
    }
    for (const TWndHandle& each : owned)
        DestroyWindow(each);
    // The handlers of the owned windows may have destroyed this window too, or grown the table and
    // left the old pointer dangling.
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
    // Must be filled before the loop below, as Unregister clears the Live flag that is tested
    // here.
    std::vector<std::pair<THostWidget*, TWndHandle>> destroyed;
    for (THostWidget* each : hosts) {
        if (each->Live)
            destroyed.emplace_back(each, each->Handle);
    }
    for (std::uint32_t i = 1; i < Slots.size(); ++i) {
        TSlot& other = Slots[i];
        // Matches the host, its child hosts and its controls, so all handles in the tree go stale
        // before the first handler runs.
        if (other.Live && other.Widget && (other.Widget == host || host->isAncestorOf(other.Widget)))
            Unregister(i);
    }
    for (auto& [each, handle] : destroyed) {
        // Timers stop before the handler runs, so none fires for a window whose object is gone.
        for (const auto& [qtId, timerId] : each->QtTimers)
            each->killTimer(qtId);
        each->QtTimers.clear();
        each->TimerIds.clear();
        TMessage message;
        message.Id = WM_DESTROY;
        if (WndProc != nullptr) {
            try {
                // Called directly, since Dispatch refuses a host that is no longer live. An
                // exception is logged and the remaining hosts still get their message.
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
    // Deferred because this may run inside an event of the same widget, for example when WM_CLOSE
    // reaches DefWindowProc.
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
        // Closing is only the default: a window procedure that keeps WM_CLOSE to itself keeps the
        // window open.
        DestroyWindow(window);
        return;
    case WM_MOUSEWHEEL:
        WheelToParent(window, message);
        return;
    default:
        return;
    }
}

void TQtWindowAdapter::WheelToParent(TWndHandle window, TMessage& message)
{
    const TSlot* slot = Resolve(window);
    QWidget* parent = slot != nullptr ? Widget(slot->Parent) : nullptr;
    if (parent == nullptr)
        return;
    // The position is relative to the sending window and is converted for the parent: (5, 7) in a
    // child placed at (100, 50) becomes (105, 57). A parent that does not handle the wheel either
    // comes back here and passes it one level further up.
    const QPoint at =
        slot->Widget->mapTo(parent, QPoint(LowWordSigned(message.LParam), HighWordSigned(message.LParam)));
    message.Result = SendMessage(slot->Parent, WM_MOUSEWHEEL, message.WParam, MakeLParam(at.x(), at.y()));
}

// Does nothing for a null or dead host, and then leaves the message's Result as the caller set it.
// The same holds for a handler that throws before setting it.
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

// The handler runs before this returns. A control or a dead handle gives 0, which a caller cannot
// tell from a handler's own 0.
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

TWndHandle TQtWindowAdapter::GetParent(TWndHandle window)
{
    TSlot* slot = Resolve(window);
    // The stored parent may have been destroyed since, so it is checked again. For a top-level
    // window it is the owner.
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
    // Qt counts a widget as visible only if its ancestors are too, so a shown child in a hidden
    // window gives false.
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
    // Qt sets this attribute when setEnabled(false) is called on the widget itself, whereas
    // isEnabled() is also false below a disabled ancestor.
    return widget != nullptr && !widget->testAttribute(Qt::WA_ForceDisabled);
}

void TQtWindowAdapter::SetActiveWindow(TWndHandle window)
{
    QWidget* widget = TopLevelWidget(window);
    if (widget == nullptr || !widget->isWindow() || !widget->isVisible())
        return;
    widget->raise();
    widget->activateWindow();
    // Holds until NoteActivated clears it, or until GetActiveWindow finds the window gone or
    // hidden.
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
    // The active window may be one of Qt's own dialogs, which is no frame and gives an empty
    // handle. So does a frame whose host is destroyed but not yet deleted.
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
    // The button test covers push buttons, check boxes and radio buttons through their common
    // base. A combo box that is not editable changes only if the text matches one of its items;
    // other kinds of widget ignore the call.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(value);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
        // A read-only text too long for its box shows its start, as a label would.
        if (edit->isReadOnly())
            edit->setCursorPosition(0);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget))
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
    width = std::clamp(width, 0, kMaxWindowSide);
    height = std::clamp(height, 0, kMaxWindowSide);
    THostWidget* host = slot->Host;
    if (host != nullptr && host->Frame != nullptr) {
        host->Frame->setGeometry(x, y, std::max(width, 1), std::max(height, 1));
        host->Frame->Arrange();
    } else {
        slot->Widget->setGeometry(x, y, width, FaceHeight(slot->Widget, height));
    }
    if (host == nullptr)
        return;
    // The desktop sends WM_SIZE at once, also for a hidden window.
    NoteResize(host);
    // Goes by handle, not by host, because the WM_SIZE handler run by NoteResize may have
    // destroyed the window.
    if (repaint)
        InvalidateRect(window, nullptr, true);
}

void TQtWindowAdapter::NoteResize(THostWidget* host)
{
    // Comparing with LastSize makes a repeated report of the same size harmless. It is updated
    // before the dispatch, so a nested call from the handler compares with the new size.
    if (!host->Live || host->Handle.IsNone() || host->size() == host->LastSize)
        return;
    const QSize old = host->LastSize;
    host->LastSize = host->size();
    host->ResizeSurface();
    // What the window grew by has never been painted.
    QRegion grown = QRegion(host->rect()).subtracted(QRegion(QRect(QPoint(0, 0), old)));
    // Going from 100x80 to 120x60 leaves a strip 20 wide and 60 high to paint. Shrinking leaves
    // nothing, yet WM_SIZE is still sent.
    if (!grown.isEmpty()) {
        host->Update += grown;
        host->Erase = true;
        host->update(grown);
    }
    TMessage message;
    message.Id = WM_SIZE;
    // Width goes in the low half and height in the high half; the limit of 16384 fits a signed
    // 16-bit half.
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

// ---- Mouse

void TQtWindowAdapter::SetCursorShape(TWndHandle window, std::int32_t kind)
{
    THostWidget* host = HostOf(window);
    if (host == nullptr)
        return;
    static const Qt::CursorShape kShapes[] = {Qt::ArrowCursor, Qt::SizeHorCursor, Qt::CrossCursor,
                                              Qt::WaitCursor};
    // The kind is an index into the table above, so anything outside 0 to 3 is dropped and the
    // former cursor stays.
    if (kind < 0 || kind > 3)
        return;
    host->CursorKind = kind;
    host->setCursor(kShapes[kind]);
}

std::int32_t TQtWindowAdapter::GetCursorShape(TWndHandle window)
{
    THostWidget* host = HostOf(window);
    // -1 stands for a dead handle or a control, as 0 is already the arrow.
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
    // Starting an id again replaces its timer. Without this the old Qt timer would run on, with
    // its entry in TimerIds overwritten and no way to stop it by id.
    StopTimer(window, timerId);
    // The desktop's shortest period.
    const int period = std::max(periodMs, 10);
    // Short periods need the precise timer, as Qt lets a coarse one drift by a few percent. A
    // period of 0 or 5 becomes 10 and is precise; 500 is coarse.
    const int qtId = host->startTimer(period, period <= 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
    if (qtId == 0)
        return false;
    // The two maps mirror each other, from Qt's id to the window's and back, and must change
    // together.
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
    // Erased last, because the iterator supplies the Qt id for the two lines above.
    host->TimerIds.erase(found);
}

} // namespace vk27
