#include "delay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>

void Delay(double seconds)
{
    if (seconds <= 0) {
        ProcessSystemEvents();
        return;
    }
    const auto ms = static_cast<qint64>(seconds * 1000.0 + 0.5);
    if (QCoreApplication::instance() == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(std::min<qint64>(deadline.remainingTime(), 20)));
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(deadline.remainingTime(), 5)));
    }
}

void ProcessSystemEvents()
{
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

void ProcessDrawEvents()
{
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
