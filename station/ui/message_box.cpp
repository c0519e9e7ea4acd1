// Message boxes go to the installed handler, else to a modal Qt box; without a running
// application object (a library used on its own) they go to standard error.
#include "message_box.h"

#include "station_log.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <cstdio>
#include <utility>

namespace {
MessageHandler& Handler()
{
    static MessageHandler handler;
    return handler;
}

MessageObserver& Observer()
{
    static MessageObserver observer;
    return observer;
}

MessageWording& LibraryWording()
{
    static MessageWording wording;
    return wording;
}

int gLibraryBoxesLogged = 0;
} // namespace

LibraryBoxesLogged::LibraryBoxesLogged()
{
    ++gLibraryBoxesLogged;
}

LibraryBoxesLogged::~LibraryBoxesLogged()
{
    --gLibraryBoxesLogged;
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

MessageObserver SetMessageObserver(MessageObserver observer)
{
    return std::exchange(Observer(), std::move(observer));
}

void SetLibraryMessageWording(MessageWording wording)
{
    LibraryWording() = std::move(wording);
}

void MessagePopup(const std::string& title, const std::string& text)
{
    LogLine("box", title + ": " + text);
    if (Observer()) Observer()(title, text);
    if (Handler()) {
        Handler()(title, text);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return;
    }
    const QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok,
                    active);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // Without a window manager (the offscreen and eglfs platforms) nothing gives the window
    // its keyboard back, and the scanner's keys would go nowhere.
    if (active) active->activateWindow();
}

void StationMessageBox(const char* title, const char* text) noexcept
{
    try {
        const std::string boxTitle = title != nullptr ? title : "";
        const std::string boxText = text != nullptr ? text : "";
        if (gLibraryBoxesLogged > 0) {
            LogLine("database", boxTitle + ": " + boxText);
            return;
        }
        MessagePopup(boxTitle, LibraryWording() ? LibraryWording()(boxTitle, boxText) : boxText);
    } catch (...) {
        // A box that cannot be shown leaves the library's result to speak for itself.
    }
}
