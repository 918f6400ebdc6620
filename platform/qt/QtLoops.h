// The adapter's message loops: posted messages and quits travel as the toolkit's events to one
// queue object, which hands them to the adapter.
#pragma once

#include "platform/qt/QtAdapter.h"

#include <QObject>

namespace vk27 {

/// Receives the adapter's posted messages and quit requests.
class TPostQueue final : public QObject {
public:
    explicit TPostQueue(TQtWindowAdapter& adapter) : Adapter(adapter) {}

    bool event(QEvent* event) override;

private:
    TQtWindowAdapter& Adapter;
};

} // namespace vk27
