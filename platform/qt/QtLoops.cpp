/*
 * Carries posted messages and quits through Qt's event queue and runs the nested loops in which
 * they are delivered. A post becomes an event for the queue object, which hands it back to the
 * adapter. Loops lists the running loops, innermost last: a quit goes to the last one, and a wait
 * for a program holds it back until the wait is over. The paint functions look for windows with an
 * area to repaint and paint one per call.
 */
#include "platform/qt/QtLoops.h"

#include "platform/Process.h"
#include "platform/qt/HostWidget.h"

namespace vk27 {
namespace {

// Registered types are unique in the process, so a matching type is enough for the casts in
// TPostQueue::event.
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

} // namespace

bool TPostQueue::event(QEvent* event)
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

bool TQtWindowAdapter::PostMessage(TWndHandle window, std::uint32_t id, std::uint64_t wParam,
                                   std::int64_t lParam)
{
    if (QCoreApplication::instance() == nullptr)
        return false;
    TMessage message;
    message.Id = id;
    message.WParam = wParam;
    message.LParam = lParam;
    // Counted before the event is queued: for a post from another thread, delivery could otherwise
    // run first and subtract from a count not yet raised.
    PostsPending.fetch_add(1, std::memory_order_relaxed);
    QCoreApplication::postEvent(Queue.get(), new TPostedEvent(window, message));
    return true;
}

void TQtWindowAdapter::DeliverPosted(TWndHandle window, TMessage& message)
{
    // Subtracted before the dispatch, so a handler that calls IsMessageWaiting does not count the
    // message it is handling. A dropped post is subtracted too.
    PostsPending.fetch_sub(1, std::memory_order_relaxed);
    // A stale handle resolves to none: the post is dropped.
    if (THostWidget* host = HostOf(window))
        Dispatch(host, message);
}

TLoopExit TQtWindowAdapter::RunLoop()
{
    // A quit that came while no loop ran is used up here, so it ends one loop only.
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
    // DeliverQuit sets Quit and Code before it ends the loop, while ExitLoop leaves them alone;
    // this tells the caller which of the two happened.
    return {record.Quit, record.Code};
}

void TQtWindowAdapter::ExitLoop()
{
    // Ends the innermost loop that is not a wait. With a wait running inside loop A, A is told to
    // exit, but its exec returns only after the wait has finished.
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
    // Queued rather than applied at once, so messages posted earlier are delivered before the
    // quit.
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
    // processEvents leaves out objects given to deleteLater, so their deletion is asked for by
    // name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TQtWindowAdapter::IsMessageWaiting()
{
    // Reads and clears the mark in one step: an input is reported by one call, while posts are
    // reported until they are delivered.
    const bool input = std::exchange(InputSeen, false);
    return input || PostsPending.load(std::memory_order_relaxed) > 0;
}

namespace {

// Only a window the toolkit will paint counts: a hidden or unexposed one would otherwise hold the
// paced steps back for ever.
bool WillPaint(const THostWidget* host)
{
    if (host == nullptr || host->Update.isEmpty() || !host->isVisible())
        return false;
    const QWindow* window = host->window()->windowHandle();
    return window != nullptr && window->isExposed();
}

} // namespace

bool TQtWindowAdapter::IsPaintWaiting()
{
    for (const TSlot& slot : Slots) {
        if (slot.Live && WillPaint(slot.Host))
            return true;
    }
    return false;
}

bool TQtWindowAdapter::DispatchOnePaint()
{
    for (const TSlot& slot : Slots) {
        if (!slot.Live || !WillPaint(slot.Host))
            continue;
        // repaint paints before it returns, where update would only queue the work.
        slot.Host->repaint(slot.Host->Update);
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
    // Makes ExitLoop pass over this loop and DeliverQuit defer; otherwise either could end the
    // wait while the program still runs.
    record.IsWait = true;
    // The process object may be a fake; a short poll serves every kind.
    QTimer poll;
    // The end of the program is noticed up to about 50 ms late.
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (process.HasEnded())
            loop.exit(0);
    });
    poll.start();
    Loops.push_back(&record);
    loop.exec(QEventLoop::AllEvents);
    Loops.erase(std::find(Loops.begin(), Loops.end(), &record));
    // Posted after the record has left Loops, so the quit reaches the loop outside the wait, or
    // PendingQuit if there is none.
    if (record.DeferredQuit)
        PostQuitMessage(*record.DeferredQuit);
}

} // namespace vk27
