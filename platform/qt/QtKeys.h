// The adapter's key route: every key pressed in the program passes the application's filter,
// which offers it to the message loop's accelerators as a virtual key.
#pragma once

#include "platform/qt/QtAdapter.h"

#include <QObject>

namespace vk27 {

/// Watches the application's events: keys go to the adapter's key route, and any input marks
/// that the user is waiting.
class TKeyFilter final : public QObject {
public:
    explicit TKeyFilter(TQtWindowAdapter& adapter) : Adapter(adapter) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TQtWindowAdapter& Adapter;
};

} // namespace vk27
