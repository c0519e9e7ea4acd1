// The list controls of a panel: their items with labels and values, and the chosen item;
// see panel.h.
#include "panel.h"

#include "panel_registry.h"

#include <QComboBox>
#include <QString>
#include <QVariant>

using namespace panel_registry;

// Afterwards no item is chosen: GetCtrlIndex gives -1 and GetCtrlVal kUiOutOfRange.
int ClearListCtrl(int panel, int control)
{
    return WithWidget<QComboBox>(panel, control, [](QComboBox& list) -> int {
        list.clear();
        return kUiOk;
    });
}

namespace {
// The variant keeps the type the caller chose, text or integer; later searches by value and
// integer reads depend on it.
int InsertItem(int panel, int control, int index, const std::string& label, const QVariant& value)
{
    return WithWidget<QComboBox>(panel, control, [&](QComboBox& list) -> int {
        // With 3 items, -1 and 3 both append, while 4 and -2 are refused.
        const int at = index == -1 ? list.count() : index;
        if (at < 0 || at > list.count()) return kUiOutOfRange;
        list.insertItem(at, QString::fromStdString(label), value);
        return kUiOk;
    });
}

// Runs fn on the list item at index; the result of fn, or why it could not run.
template <class Fn>
int WithItem(int panel, int control, int index, Fn&& fn)
{
    return WithWidget<QComboBox>(panel, control, [&](QComboBox& list) -> int {
        // Unlike in an insertion, -1 is refused here. The check runs before fn, which may
        // therefore use index as it stands.
        if (index < 0 || index >= list.count()) return kUiOutOfRange;
        return fn(list);
    });
}
} // namespace

int InsertListItem(int panel, int control, int index, const std::string& label, const std::string& value)
{
    return InsertItem(panel, control, index, label, QString::fromStdString(value));
}

int InsertListItem(int panel, int control, int index, const std::string& label, int value)
{
    return InsertItem(panel, control, index, label, value);
}

int GetNumListItems(int panel, int control, int& count)
{
    return WithWidget<QComboBox>(panel, control, [&count](QComboBox& list) -> int {
        count = list.count();
        return kUiOk;
    });
}

int GetListItemLabel(int panel, int control, int index, std::string& label)
{
    return WithItem(panel, control, index, [&](QComboBox& list) -> int {
        label = list.itemText(index).toStdString();
        return kUiOk;
    });
}

// Only the label changes; the item keeps its value, its place and its being chosen or not.
int SetListItemLabel(int panel, int control, int index, const std::string& label)
{
    return WithItem(panel, control, index, [&](QComboBox& list) -> int {
        list.setItemText(index, QString::fromStdString(label));
        return kUiOk;
    });
}

int GetListItemValue(int panel, int control, int index, std::string& value)
{
    return WithItem(panel, control, index, [&](QComboBox& list) -> int {
        // An integer value is turned into text, so any item made by InsertListItem can be read
        // this way.
        value = list.itemData(index).toString().toStdString();
        return kUiOk;
    });
}

int GetListItemValue(int panel, int control, int index, int& value)
{
    return WithItem(panel, control, index, [&](QComboBox& list) -> int {
        const QVariant data = list.itemData(index);
        // The type must match exactly: the text "12" would convert, but is refused so that text
        // and integer items stay distinct. value is then left as it was.
        if (data.typeId() != QMetaType::Int) return kUiWrongKind;
        value = data.toInt();
        return kUiOk;
    });
}

int GetCtrlIndex(int panel, int control, int& index)
{
    return WithWidget<QComboBox>(panel, control, [&index](QComboBox& list) -> int {
        index = list.currentIndex();
        return kUiOk;
    });
}
