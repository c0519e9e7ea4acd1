// The values and looks of a panel's controls: texts, numbers and chosen items, captions,
// visibility, dimming, entry lengths, colours, ranges and the active control; see panel.h.
#include "panel.h"

#include "panel_registry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>

using namespace panel_registry;

namespace {
// A style of the widget's own from its text and field colours, so that the panel's style
// sheet cannot override them; the same colour again costs the widget no new style and its
// window no new layout.
void SetOwnColor(QWidget& widget, const char* property, int color)
{
    // An unset property converts to 0 with ok false, so testing ok as well lets black (0x000000)
    // be set the first time instead of passing for a colour already there.
    bool ok = false;
    if (widget.property(property).toInt(&ok) == color && ok) return;
    widget.setProperty(property, color);
    // setStyleSheet replaces the whole sheet, so the text is built again from both stored colours;
    // otherwise setting the field colour would drop the text colour set before.
    QString style;
    const int text = widget.property("ctrlTextColor").toInt(&ok);
    if (ok) style += QStringLiteral("color: %1; ").arg(ColorOf(text).name());
    const int field = widget.property("ctrlFieldColor").toInt(&ok);
    if (ok) {
        // The filled part of a bar is a sub-control and needs selectors of its own. Text 0x0000FF
        // and field 0x00FF00 give "QProgressBar { color: #0000ff; } QProgressBar::chunk {
        // background: #00ff00; }".
        if (qobject_cast<QProgressBar*>(&widget) != nullptr) {
            style = QStringLiteral("QProgressBar { %1} QProgressBar::chunk { background: %2; }")
                        .arg(style, ColorOf(field).name());
        } else {
            style += QStringLiteral("background: %1;").arg(ColorOf(field).name());
        }
    }
    widget.setStyleSheet(style);
}

// Gives the first match when several items share a value, -1 when none has it. Type counts in the
// comparison: the text "1" does not find an item holding the integer 1.
int FindItemWithValue(const QComboBox& list, const QVariant& value)
{
    for (int i = 0; i < list.count(); ++i) {
        if (list.itemData(i) == value) return i;
    }
    return -1;
}
} // namespace

int SetCtrlVal(int panel, int control, const std::string& value)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    const QString text = QString::fromStdString(value);
    if (auto* label = qobject_cast<QLabel*>(c->widget)) {
        label->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(c->widget)) {
        // Qt cuts the text to the box's maximum length, so reading the value back can give less
        // than was set.
        edit->setText(text);
    } else if (auto* list = qobject_cast<QComboBox*>(c->widget)) {
        // The item is sought by its value, not its label; an unknown value leaves the present
        // choice as it was.
        const int index = FindItemWithValue(*list, text);
        if (index < 0) return kUiOutOfRange;
        list->setCurrentIndex(index);
    } else {
        return kUiWrongKind;
    }
    return kUiOk;
}

int SetCtrlVal(int panel, int control, int value)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    if (auto* number = qobject_cast<QSpinBox*>(c->widget)) {
        // QSpinBox would silently move the value to its nearest limit. Refusing it here tells the
        // caller and keeps the old number: 130 in a field from 0 to 100 gives kUiOutOfRange.
        if (value < number->minimum() || value > number->maximum()) return kUiOutOfRange;
        number->setValue(value);
    } else if (auto* list = qobject_cast<QComboBox*>(c->widget)) {
        const int index = FindItemWithValue(*list, value);
        if (index < 0) return kUiOutOfRange;
        list->setCurrentIndex(index);
    } else if (auto* bar = qobject_cast<QProgressBar*>(c->widget)) {
        // QProgressBar ignores a value outside its range, so without the clamp the bar would stay
        // at its old place; with a range of 0 to 100, 130 shows as 100.
        bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    } else {
        return kUiWrongKind;
    }
    return kUiOk;
}

// Leaves value untouched on failure. For a list it gives the chosen item's value as text, so an
// integer value 1 reads as "1".
int GetCtrlVal(int panel, int control, std::string& value)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    if (const auto* label = qobject_cast<QLabel*>(c->widget)) {
        value = label->text().toStdString();
    } else if (const auto* edit = qobject_cast<QLineEdit*>(c->widget)) {
        value = edit->text().toStdString();
    } else if (const auto* list = qobject_cast<QComboBox*>(c->widget)) {
        // The index is -1 for an empty list or one without a choice; the check keeps that apart
        // from an item whose value is an empty text.
        if (list->currentIndex() < 0) return kUiOutOfRange;
        value = list->currentData().toString().toStdString();
    } else {
        return kUiWrongKind;
    }
    return kUiOk;
}

int GetCtrlVal(int panel, int control, int& value)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    if (const auto* number = qobject_cast<QSpinBox*>(c->widget)) {
        value = number->value();
        return kUiOk;
    }
    if (const auto* list = qobject_cast<QComboBox*>(c->widget)) {
        if (list->currentIndex() < 0) return kUiOutOfRange;
        // Passing the chosen index on applies the type check made there: an item with a text value
        // gives kUiWrongKind, not a converted number.
        return GetListItemValue(panel, control, list->currentIndex(), value);
    }
    if (const auto* bar = qobject_cast<QProgressBar*>(c->widget)) {
        value = bar->value();
        return kUiOk;
    }
    return kUiWrongKind;
}

int SetCtrlCaption(int panel, int control, const std::string& caption)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    const QString text = QString::fromStdString(caption);
    // The buddy label comes before the widget's own text, so a button with such a label keeps its
    // text. The pointer turns null when Qt deletes the label, and the widget's own text is then
    // used.
    if (c->caption) {
        c->caption->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(c->widget)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(c->widget)) {
        group->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(c->widget)) {
        label->setText(text);
    } else {
        return kUiWrongKind;
    }
    return kUiOk;
}

int GetCtrlCaption(int panel, int control, std::string& caption)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    // The order of the cases must stay that of SetCtrlCaption, or a caption would be read from
    // another place than it was written to.
    if (c->caption) {
        caption = c->caption->text().toStdString();
    } else if (const auto* button = qobject_cast<QAbstractButton*>(c->widget)) {
        caption = button->text().toStdString();
    } else if (const auto* group = qobject_cast<QGroupBox*>(c->widget)) {
        caption = group->title().toStdString();
    } else if (const auto* label = qobject_cast<QLabel*>(c->widget)) {
        caption = label->text().toStdString();
    } else {
        return kUiWrongKind;
    }
    return kUiOk;
}

int SetCtrlVisible(int panel, int control, bool visible)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    c->widget->setVisible(visible);
    if (c->caption) c->caption->setVisible(visible);
    return kUiOk;
}

int GetCtrlVisible(int panel, int control, bool& visible)
{
    int result = kUiOk;
    const Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    // isVisible would be false for every control while the panel's window is hidden, as it is
    // after loading. isHidden tells whether the control itself is hidden, whatever its window
    // does.
    visible = !c->widget->isHidden();
    return kUiOk;
}

int SetCtrlDimmed(int panel, int control, bool dimmed)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    c->widget->setEnabled(!dimmed);
    if (c->caption) c->caption->setEnabled(!dimmed);
    return kUiOk;
}

int GetCtrlDimmed(int panel, int control, bool& dimmed)
{
    int result = kUiOk;
    const Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    // Qt sets this attribute when the widget itself is disabled. isEnabled would also report a
    // control as dimmed when only a widget around it is disabled.
    dimmed = c->widget->testAttribute(Qt::WA_ForceDisabled);
    return kUiOk;
}

// The length counts QString's UTF-16 units, not the bytes that GetCtrlVal copies into a char
// field: five letters "ä" fit a length of 5 but take 10 bytes in UTF-8. A text already longer is
// cut by Qt.
int SetCtrlMaxLength(int panel, int control, int length)
{
    return WithWidget<QLineEdit>(panel, control, [length](QLineEdit& edit) -> int {
        if (length < 1) return kUiOutOfRange;
        edit.setMaxLength(length);
        return kUiOk;
    });
}

int GetCtrlMaxLength(int panel, int control, int& length)
{
    return WithWidget<QLineEdit>(panel, control, [&length](QLineEdit& edit) -> int {
        length = edit.maxLength();
        return kUiOk;
    });
}

int SetCtrlTextColor(int panel, int control, int color)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    // The control is looked up first, so a wrong number is reported before a bad colour. Nothing
    // is stored for a refused colour.
    if (!IsColor(color)) return kUiOutOfRange;
    SetOwnColor(*c->widget, "ctrlTextColor", color);
    return kUiOk;
}

int SetCtrlFieldColor(int panel, int control, int color)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    if (!IsColor(color)) return kUiOutOfRange;
    SetOwnColor(*c->widget, "ctrlFieldColor", color);
    return kUiOk;
}

int GetCtrlFieldColor(int panel, int control, int& color)
{
    int result = kUiOk;
    const Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    bool ok = false;
    // A colour set by SetCtrlFieldColor is read back exactly from its property; only without one
    // is the widget painted to find out.
    const int set = c->widget->property("ctrlFieldColor").toInt(&ok);
    if (ok) {
        color = set;
        return kUiOk;
    }
    // The designed colour, as the widget paints it.
    c->widget->ensurePolished();
    // One pixel is taken 4 from the left edge at half height, at row 15 for a height of 30. The
    // mask drops the alpha byte, so 0xFFF0F0F0 becomes 0xF0F0F0; an empty picture counts as black.
    const QImage image = c->widget->grab(QRect(4, c->widget->height() / 2, 1, 1)).toImage();
    color = image.isNull() ? 0 : static_cast<int>(image.pixel(0, 0) & 0xFFFFFFu);
    return kUiOk;
}

// Set the range before the value: Qt resets the bar when its present value falls outside the new
// range, as 80 does for 0 to 50. With both limits 0 Qt shows a busy indicator.
int SetCtrlRange(int panel, int control, int minimum, int maximum)
{
    return WithWidget<QProgressBar>(panel, control, [=](QProgressBar& bar) -> int {
        if (minimum > maximum) return kUiOutOfRange;
        bar.setRange(minimum, maximum);
        return kUiOk;
    });
}

int GetCtrlTextColor(int panel, int control, int& color)
{
    int result = kUiOk;
    const Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    bool ok = false;
    const int set = c->widget->property("ctrlTextColor").toInt(&ok);
    // With no colour set, the palette's colour for the widget's foreground role is given, without
    // its alpha byte.
    color = ok ? set : static_cast<int>(c->widget->palette().color(c->widget->foregroundRole()).rgb() & 0xFFFFFFu);
    return kUiOk;
}

int SetActiveCtrl(int panel, int control)
{
    int result = kUiOk;
    Control* c = FindControl(panel, control, result);
    if (c == nullptr) return result;
    // In a window that is not active, the focus takes effect once the window becomes active. kUiOk
    // says that the control was found, not that it holds the keyboard now.
    c->widget->setFocus(Qt::OtherFocusReason);
    return kUiOk;
}

int GetActiveCtrl(int panel, int& control)
{
    const Panel* p = FindPanel(panel);
    if (p == nullptr) return kUiNoSuchPanel;
    control = 0;
    // This is the window's own focus widget, known even while another window is active, so it
    // matches what SetActiveCtrl asked for. Focus on a widget without a number leaves control at
    // 0.
    const QWidget* focus = p->window->focusWidget();
    for (const auto& [id, c] : p->controls) {
        // Without the null test, a control whose widget is deleted would compare equal to a
        // missing focus and be reported as active.
        if (focus != nullptr && c.widget == focus) control = id;
    }
    return kUiOk;
}
