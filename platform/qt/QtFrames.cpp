/*
 * Reads the primary screen's refresh rate through Qt and builds the frame predictor from it;
 * without an application object the rate is 0.
 */
#include "platform/qt/QtFrames.h"

#include <QGuiApplication>
#include <QScreen>

namespace vk27 {

double ScreenRefreshHz()
{
    if (QGuiApplication::instance() == nullptr)
        return 0.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->refreshRate() : 0.0;
}

std::unique_ptr<TPredictedFrames> MakeScreenFrameSource(IPerfCounter& counter)
{
    return TPredictedFrames::Make(counter, ScreenRefreshHz());
}

} // namespace vk27
