// The panel layer over Qt Widgets; see panel.h. This file holds the application and its
// event loop, the loading, showing, placing and discarding of panels, the events of
// controls, keys, closing and menus, and the widgets behind handles for the tests
// (panel_widgets.h). The values of controls are in panel_controls.cpp, tables in
// panel_tables.cpp, lists in panel_lists.cpp; the registry of loaded panels they share
// in panel_registry.h.
#include "panel.h"

#include "delay.h"
#include "paint_pacing.h"
#include "panel_registry.h"
#include "panel_widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QUiLoader>
#include <QWidget>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

using namespace panel_registry;

namespace {
void Invoke(CtrlCallback callback, int panel, int control, int event, void* data, int eventData1, int eventData2 = 0)
{
    if (callback == nullptr) return;
    ++State().callbackDepth;
    callback(panel, control, event, data, eventData1, eventData2);
    --State().callbackDepth;
}

void RaiseControlEvent(int panel, int control, int event, int eventData1, int eventData2 = 0)
{
    int result = kUiOk;
    if (const Control* c = FindControl(panel, control, result)) {
        Invoke(c->callback, panel, control, event, c->callbackData, eventData1, eventData2);
    }
}

void RaiseMenuEvent(int panel, int entry)
{
    Panel* p = FindPanel(panel);
    if (p == nullptr) return;
    const auto it = p->menus.find(entry);
    if (it != p->menus.end()) Invoke(it->second.callback, panel, entry, kEventCommit, it->second.callbackData, 0);
}

int KeyCode(const QKeyEvent& key)
{
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return kEnterKey;
    const QList<uint> characters = key.text().toUcs4();
    if (!characters.isEmpty() && QChar::isPrint(characters.front())) return static_cast<int>(characters.front());
    return 0;
}

// The key with its modifiers, as a key sequence names it; the keypad's own modifier is
// left out, so that Enter counts the same on either side of the keyboard.
int KeyCombination(const QKeyEvent& key)
{
    return key.keyCombination().toCombined() & ~static_cast<int>(Qt::KeypadModifier);
}

// Turns key presses in text entry boxes and the closing of the window into panel events.
class PanelEventFilter : public QObject {
public:
    PanelEventFilter(int panel, QObject* parent) : QObject(parent), panel_(panel) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched) != nullptr) {
            bool ok = false;
            const int control = watched->property("ctrlId").toInt(&ok);
            // A dimmed box takes no key, as it takes no text.
            const auto& key = *static_cast<QKeyEvent*>(event);
            boxKey_ = event;
            boxKeyTime_ = key.timestamp();
            if (ok && static_cast<QWidget*>(watched)->isEnabled())
                RaiseControlEvent(panel_, control, kEventKeyPress, KeyCode(key), KeyCombination(key));
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            const Panel* p = FindPanel(panel_);
            const auto& key = *static_cast<QKeyEvent*>(event);
            if (p == nullptr || p->window != watched || p->keyCallback == nullptr || key.isAutoRepeat()) return false;
            // A key that a text entry box had first is that box's, whether it took it or not:
            // the box leaves Enter, which then reaches its window as the same event.
            if (event == boxKey_ && key.timestamp() == boxKeyTime_) return false;
            // The key goes on as well: the menu bar's keys (Alt) must reach it.
            Invoke(p->keyCallback, panel_, 0, kEventKeyPress, p->keyData, KeyCode(key), KeyCombination(key));
            return false;
        }
        if (event->type() == QEvent::Close && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            const Panel* p = FindPanel(panel_);
            if (p == nullptr || p->window != watched || p->closeCallback == nullptr) return false;
            event->ignore();
            Invoke(p->closeCallback, panel_, 0, kEventCommit, p->closeData, 0);
            return true;
        }
        return false;
    }

private:
    int panel_;
    const QEvent* boxKey_ = nullptr; // the last key a text entry box of the panel had
    quint64 boxKeyTime_ = 0;
};

// The items a file gives a list take their values from its "itemValues" property, one
// integer per item in item order, separated by commas.
void SetDesignedItemValues(QComboBox& list)
{
    const QStringList values = list.property("itemValues").toString().split(',', Qt::SkipEmptyParts);
    for (int i = 0; i < values.size() && i < list.count(); ++i) {
        bool ok = false;
        const int value = values[i].trimmed().toInt(&ok);
        if (ok) list.setItemData(i, value);
    }
}

// Keeps one column of a header as wide as the header's width leaves after the other
// columns, as the header's own stretch mode does. That mode measures the header's labels
// again at every layout of the table, which is every appended row; this sizes the column
// only when the header's width or another column's width changes.
class StretchColumn : public QObject {
public:
    StretchColumn(QHeaderView& header, int column) : QObject(&header), header_(header), column_(column)
    {
        header.setSectionResizeMode(column, QHeaderView::Fixed);
        header.viewport()->installEventFilter(this);
        QObject::connect(&header, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
            if (logical != column_) Fit();
        });
        Fit();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) Fit();
        return false;
    }

private:
    // The stretch mode's own sum: each other shown column within the header's limits; no
    // room left keeps the column as it is.
    void Fit()
    {
        int length = header_.viewport()->width();
        for (int i = 0; i < header_.count(); ++i) {
            if (i == column_ || header_.isSectionHidden(i)) continue;
            length -= std::clamp(header_.sectionSize(i), header_.minimumSectionSize(), header_.maximumSectionSize());
        }
        if (length > 0) header_.resizeSection(column_, std::max(length, header_.minimumSectionSize()));
    }

    QHeaderView& header_;
    int column_;
};

void WireControl(int panel, int control, QWidget* widget, PanelEventFilter* filter)
{
    if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        // The file names the one column that takes the width the others leave.
        bool ok = false;
        const int stretch = table->property("stretchColumn").toInt(&ok);
        if (ok && stretch >= 1 && stretch <= table->columnCount())
            new StretchColumn(*table->horizontalHeader(), stretch - 1);
        // After an append the table follows its last row when it next lays itself out
        // (with the window's next events), so that adding a row forces no layout of its own.
        QScrollBar* bar = table->verticalScrollBar();
        QObject::connect(bar, &QScrollBar::rangeChanged, table, [table, bar](int, int maximum) {
            if (table->property("followLastRow").toBool()) bar->setValue(maximum);
        });
    }
    const auto commit = [panel, control] { RaiseControlEvent(panel, control, kEventCommit, 0); };
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QObject::connect(button, &QAbstractButton::clicked, button, commit);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QObject::connect(edit, &QLineEdit::returnPressed, edit, commit);
        edit->installEventFilter(filter);
    } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
        SetDesignedItemValues(*list);
        QObject::connect(list, &QComboBox::activated, list, commit);
    } else if (auto* number = qobject_cast<QSpinBox*>(widget)) {
        QObject::connect(number, &QSpinBox::editingFinished, number, commit);
    }
}

// Numbers the controls, captions and menu entries of a loaded window; false when a
// number is used twice.
bool IndexPanel(QWidget& window, Panel& panel)
{
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        bool ok = false;
        const int id = widget->property("ctrlId").toInt(&ok);
        if (!ok) continue;
        if (id <= 0 || panel.controls.count(id) != 0) return false;
        panel.controls[id].widget = widget;
    }
    for (QLabel* label : window.findChildren<QLabel*>()) {
        for (auto& [id, control] : panel.controls) {
            if (label->buddy() != nullptr && label->buddy() == control.widget) control.caption = label;
        }
    }
    std::vector<std::pair<QObject*, QAction*>> entries;
    for (QAction* action : window.findChildren<QAction*>()) entries.emplace_back(action, action);
    for (QMenu* menu : window.findChildren<QMenu*>()) entries.emplace_back(menu, menu->menuAction());
    for (const auto& [holder, action] : entries) {
        bool ok = false;
        const int id = holder->property("menuId").toInt(&ok);
        if (!ok) continue;
        if (id <= 0 || panel.menus.count(id) != 0) return false;
        panel.menus[id].action = action;
    }
    return true;
}

bool DisplayReachable()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return true;
    }
    return false;
}

void DeleteWindow(QWidget* window)
{
    if (window == nullptr) return;
    window->hide();
    if (State().callbackDepth > 0) {
        window->deleteLater();
    } else {
        delete window;
    }
}
} // namespace

bool StartUserInterface(int argc, char** argv)
{
    UiState& state = State();
    if (QCoreApplication::instance() == nullptr) {
        if (!DisplayReachable()) return false;
        state.arguments.clear();
        for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) state.arguments.emplace_back(argv[i]);
        if (state.arguments.empty()) state.arguments.emplace_back("MEID");
        state.argv.clear();
        for (std::string& argument : state.arguments) state.argv.push_back(argument.data());
        state.argv.push_back(nullptr);
        state.argc = static_cast<int>(state.arguments.size());
        state.ownApplication = new QApplication(state.argc, state.argv.data());
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return false;
    }
    // Qt takes the user's locale for the C library too; every number the station shows,
    // writes or reads uses the decimal point, whatever the locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setQuitOnLastWindowClosed(false);
    StartPaintPacing();
    TrackEventLoop();
    ++state.startDepth;
    for (auto& call : std::exchange(state.pendingCalls, {})) PostDeferredCall(std::move(call));
    return true;
}

void CloseUserInterface()
{
    UiState& state = State();
    if (state.startDepth == 0 || --state.startDepth > 0) return;
    while (!state.panels.empty()) DiscardPanel(state.panels.begin()->first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete std::exchange(state.ownApplication, nullptr);
}

int RunUserInterface()
{
    if (QCoreApplication::instance() == nullptr) return kUiNoWindowSystem;
    return QCoreApplication::exec();
}

void QuitUserInterface(int code)
{
    QCoreApplication::exit(code);
}

void PostDelayedCall(double seconds, std::function<void()> call)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    const int ms = seconds <= 0 ? 0 : static_cast<int>(std::min(seconds * 1000.0, 2.0e9));
    QTimer::singleShot(ms, application, std::move(call));
}

int KeyOfName(const std::string& name)
{
    const QKeySequence keys =
        QKeySequence::fromString(QString::fromStdString(name).trimmed(), QKeySequence::PortableText);
    if (keys.count() != 1 || keys[0].key() == Qt::Key_unknown) return 0;
    return keys[0].toCombined();
}

void PostDeferredCall(std::function<void()> call)
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
    } else {
        State().pendingCalls.push_back(std::move(call));
    }
}

int LoadPanel(int parentPanel, const std::string& fileName, int resourceId)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return kUiNoWindowSystem;
    QWidget* parentWindow = nullptr;
    if (parentPanel != 0) {
        const Panel* parent = FindPanel(parentPanel);
        if (parent == nullptr) return kUiNoSuchPanel;
        parentWindow = parent->window;
    }
    QFile file(QString::fromStdString(fileName));
    if (!file.exists()) return kUiFileNotFound;
    if (!file.open(QIODevice::ReadOnly)) return kUiFileNotFound;
    QUiLoader loader;
    std::unique_ptr<QWidget> window(loader.load(&file));
    if (!window) return kUiBadFile;
    bool ok = false;
    if (window->property("panelId").toInt(&ok) != resourceId || !ok) return kUiBadFile;

    Panel panel;
    if (!IndexPanel(*window, panel)) return kUiBadFile;
    const int handle = State().nextHandle++;
    auto* filter = new PanelEventFilter(handle, window.get());
    window->installEventFilter(filter);
    for (const auto& [id, control] : panel.controls) WireControl(handle, id, control.widget, filter);
    for (auto& [id, entry] : panel.menus) {
        entry.action->setEnabled(false);
        QObject::connect(entry.action, &QAction::triggered, entry.action,
                         [handle, entryId = id] { RaiseMenuEvent(handle, entryId); });
    }
    if (parentWindow != nullptr) window->setParent(parentWindow, window->windowFlags() | Qt::Window);
    panel.parent = parentPanel;
    panel.window = window.release();
    State().panels.emplace(handle, std::move(panel));
    return handle;
}

int DisplayPanel(int panel)
{
    Panel* p = FindPanel(panel);
    if (p == nullptr) return kUiNoSuchPanel;
    p->window->show();
    FitPanelToScreen(panel); // its frame is known once it is shown
    p->window->raise();
    p->window->activateWindow();
    return kUiOk;
}

int DiscardPanel(int panel)
{
    auto& panels = State().panels;
    const auto it = panels.find(panel);
    if (it == panels.end()) return kUiNoSuchPanel;
    std::vector<int> children;
    for (const auto& [handle, p] : panels) {
        if (p.parent == panel) children.push_back(handle);
    }
    for (const int child : children) DiscardPanel(child);
    const QPointer<QWidget> window = panels.at(panel).window;
    panels.erase(panel);
    DeleteWindow(window);
    return kUiOk;
}

int SetPanelTitle(int panel, const std::string& title)
{
    Panel* p = FindPanel(panel);
    if (p == nullptr) return kUiNoSuchPanel;
    p->window->setWindowTitle(QString::fromStdString(title));
    return kUiOk;
}

int GetPanelTitle(int panel, std::string& title)
{
    const Panel* p = FindPanel(panel);
    if (p == nullptr) return kUiNoSuchPanel;
    title = p->window->windowTitle().toStdString();
    return kUiOk;
}

int GetPanelVisible(int panel, bool& visible)
{
    const Panel* p = FindPanel(panel);
    if (p == nullptr) return kUiNoSuchPanel;
    visible = p->window->isVisible();
    return kUiOk;
}

int PlacePanelBeside(int panel, int otherPanel)
{
    const Panel* p = FindPanel(panel);
    const Panel* other = FindPanel(otherPanel);
    if (p == nullptr || other == nullptr) return kUiNoSuchPanel;
    const QRect beside = other->window->frameGeometry();
    const QSize size = p->window->frameGeometry().size();
    const QRect screen = other->window->screen()->availableGeometry();
    int x = beside.right() + 1;
    if (x + size.width() > screen.right() + 1) x = beside.left() - size.width();
    if (x < screen.left()) x = std::max(screen.left(), screen.right() + 1 - size.width());
    const int y = std::max(screen.top(), std::min(beside.top(), screen.bottom() + 1 - size.height()));
    p->window->move(x, y);
    return kUiOk;
}

int PlacePanelBesideOrOver(int panel, int otherPanel, int control)
{
    const int placed = PlacePanelBeside(panel, otherPanel);
    if (placed != kUiOk) return placed;
    const Panel* p = FindPanel(panel);
    const Panel* other = FindPanel(otherPanel);
    const QRect beside = other->window->frameGeometry();
    const QRect here = p->window->frameGeometry();
    if (!here.intersects(beside)) return kUiOk;
    int result = kUiOk;
    const Control* c = FindControl(otherPanel, control, result);
    if (c == nullptr) return result;
    // The frame of the panel's window around the control's area.
    const QRect area(c->widget->mapToGlobal(QPoint(0, 0)), c->widget->size());
    const QMargins frame(p->window->geometry().left() - here.left(), p->window->geometry().top() - here.top(),
                         here.right() - p->window->geometry().right(), here.bottom() - p->window->geometry().bottom());
    const QRect inside = area.marginsRemoved(frame);
    p->window->setMinimumSize(0, 0);
    p->window->setGeometry(inside);
    return kUiOk;
}

int FitPanelToScreen(int panel)
{
    Panel* p = FindPanel(panel);
    if (p == nullptr) return kUiNoSuchPanel;
    QWidget& window = *p->window;
    const QRect screen = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QSize border = frame.size() - window.geometry().size();
    const QSize room = screen.size() - border;
    const QSize size = window.size().boundedTo(room).expandedTo(window.minimumSize().boundedTo(room));
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    window.resize(size);
    const int x = std::clamp(frame.left(), screen.left(),
                             std::max(screen.left(), screen.right() + 1 - size.width() - border.width()));
    const int y = std::clamp(frame.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - size.height() - border.height()));
    window.move(x, y);
    return kUiOk;
}

int InstallPanelKeyCallback(int panel, CtrlCallback callback, void* callbackData)
{
    Panel* p = FindPanel(panel);
    if (p == nullptr) return kUiNoSuchPanel;
    p->keyCallback = callback;
    p->keyData = callbackData;
    return kUiOk;
}

int InstallPanelCloseCallback(int panel, CtrlCallback callback, void* callbackData)
{
    Panel* p = FindPanel(panel);
    if (p == nullptr) return kUiNoSuchPanel;
    p->closeCallback = callback;
    p->closeData = callbackData;
    return kUiOk;
}

int InstallCtrlCallback(int panel, int control, CtrlCallback callback, void* callbackData)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    c->callback = callback;
    c->callbackData = callbackData;
    return kUiOk;
}

int InstallMenuCallback(int panel, int entry, CtrlCallback callback, void* callbackData)
{
    int result = kUiOk;
    MenuEntry* e = FindMenuEntry(panel, entry, result);
    if (e == nullptr) return result;
    e->callback = callback;
    e->callbackData = callbackData;
    e->action->setEnabled(callback != nullptr);
    return kUiOk;
}

int SetMenuBarEntryName(int panel, int entry, const std::string& name)
{
    int result = kUiOk;
    MenuEntry* e = FindMenuEntry(panel, entry, result);
    if (e == nullptr) return result;
    e->action->setText(QString::fromStdString(name));
    return kUiOk;
}

int GetMenuBarEntryName(int panel, int entry, std::string& name)
{
    int result = kUiOk;
    MenuEntry* e = FindMenuEntry(panel, entry, result);
    if (e == nullptr) return result;
    name = e->action->text().toStdString();
    return kUiOk;
}

QWidget* PanelWindow(int panel)
{
    const Panel* p = FindPanel(panel);
    return p == nullptr ? nullptr : p->window.data();
}

QWidget* CtrlWidget(int panel, int control)
{
    int result = kUiOk;
    const Control* c = FindControl(panel, control, result);
    return c == nullptr ? nullptr : c->widget.data();
}

QAction* MenuEntryAction(int panel, int entry)
{
    int result = kUiOk;
    MenuEntry* e = FindMenuEntry(panel, entry, result);
    return e == nullptr ? nullptr : e->action.data();
}
