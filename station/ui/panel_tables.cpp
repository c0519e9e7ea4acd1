// The table controls of a panel: their rows, cells, cell colours and column labels; see
// panel.h. Rows and columns count from 1.
#include "panel.h"

#include "panel_registry.h"

#include <QString>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVariant>

using namespace panel_registry;

namespace {
// Gives the item at a place counted from 1, or nullptr outside the table. A place still without an
// item gets an empty one, owned by the table, so even reading may create it. The enabled flag
// alone keeps the operator from selecting or editing the cell.
QTableWidgetItem* Cell(QTableWidget& table, int row, int column)
{
    if (row < 1 || row > table.rowCount() || column < 1 || column > table.columnCount()) return nullptr;
    QTableWidgetItem* item = table.item(row - 1, column - 1);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        table.setItem(row - 1, column - 1, item);
    }
    return item;
}

// A new cell takes the alignment of its column's header item, so the file decides it.
void PrepareRow(QTableWidget& table, int row)
{
    // Here row counts from 0, as Qt does. The table takes ownership of each item.
    for (int column = 0; column < table.columnCount(); ++column) {
        auto* item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        if (const QTableWidgetItem* header = table.horizontalHeaderItem(column)) {
            item->setTextAlignment(Qt::Alignment::fromInt(header->textAlignment()));
        }
        table.setItem(row, column, item);
    }
}
} // namespace

int GetNumTableRows(int panel, int control, int& rows)
{
    return WithWidget<QTableWidget>(panel, control, [&rows](QTableWidget& table) -> int {
        rows = table.rowCount();
        return kUiOk;
    });
}

int InsertTableRows(int panel, int control, int index, int count)
{
    return WithWidget<QTableWidget>(panel, control, [index, count](QTableWidget& table) -> int {
        const bool append = index == -1;
        // With 5 rows, index -1 gives 5 and index 2 gives 1, before the second row. Index 6 also
        // gives 5 and adds at the end; index 0 gives -1 and is refused.
        const int first = append ? table.rowCount() : index - 1;
        if (count < 1 || first < 0 || first > table.rowCount()) return kUiOutOfRange;
        for (int i = 0; i < count; ++i) {
            // Each row goes in below the one before, so the new rows stand together and the rows
            // after them move down by count.
            table.insertRow(first + i);
            PrepareRow(table, first + i);
        }
        // Records whether the latest insertion asked to append. Adding at the end by row number,
        // as index 6 does on 5 rows, stores false.
        table.setProperty("followLastRow", append);
        return kUiOk;
    });
}

int DeleteTableRows(int panel, int control, int index, int count)
{
    return WithWidget<QTableWidget>(panel, control, [index, count](QTableWidget& table) -> int {
        const int rows = table.rowCount();
        // With 10 rows, index 4 and count -1 give 7, rows 4 to 10. In an empty table no index
        // passes the check below, so deleting everything there gives kUiOutOfRange.
        const int n = count == -1 ? rows - index + 1 : count;
        if (index < 1 || index > rows || n < 1 || index - 1 + n > rows) return kUiOutOfRange;
        table.model()->removeRows(index - 1, n); // in one go: the table lays itself out once
        return kUiOk;
    });
}

int SetTableCellVal(int panel, int control, int row, int column, int value)
{
    return WithWidget<QTableWidget>(panel, control, [=](QTableWidget& table) -> int {
        QTableWidgetItem* item = Cell(table, row, column);
        if (item == nullptr) return kUiOutOfRange;
        // The variant's type is what makes the cell numeric; GetTableCellVal tests it. The cell's
        // colour and alignment are held apart from the value and stay.
        item->setData(Qt::DisplayRole, value);
        return kUiOk;
    });
}

int SetTableCellVal(int panel, int control, int row, int column, const std::string& value)
{
    return WithWidget<QTableWidget>(panel, control, [&](QTableWidget& table) -> int {
        QTableWidgetItem* item = Cell(table, row, column);
        if (item == nullptr) return kUiOutOfRange;
        item->setData(Qt::DisplayRole, QString::fromStdString(value));
        return kUiOk;
    });
}

int GetTableCellVal(int panel, int control, int row, int column, int& value)
{
    return WithWidget<QTableWidget>(panel, control, [&](QTableWidget& table) -> int {
        const QTableWidgetItem* item = Cell(table, row, column);
        if (item == nullptr) return kUiOutOfRange;
        const QVariant data = item->data(Qt::DisplayRole);
        // A cell never given a value holds an invalid variant and so is no number: kUiWrongKind,
        // not 0.
        if (data.typeId() != QMetaType::Int) return kUiWrongKind;
        value = data.toInt();
        return kUiOk;
    });
}

int GetTableCellVal(int panel, int control, int row, int column, std::string& value)
{
    return WithWidget<QTableWidget>(panel, control, [&](QTableWidget& table) -> int {
        const QTableWidgetItem* item = Cell(table, row, column);
        if (item == nullptr) return kUiOutOfRange;
        const QVariant data = item->data(Qt::DisplayRole);
        // An empty cell reads as an empty text, while a numeric one is refused. This differs from
        // lists, where an integer value is turned into text.
        if (data.isValid() && data.typeId() != QMetaType::QString) return kUiWrongKind;
        value = data.toString().toStdString();
        return kUiOk;
    });
}

int SetTableCellTextColor(int panel, int control, int row, int column, int color)
{
    return WithWidget<QTableWidget>(panel, control, [=](QTableWidget& table) -> int {
        QTableWidgetItem* item = Cell(table, row, column);
        // A bad colour and a place outside the table give the same result code. The colour belongs
        // to the cell's item and goes when its row is deleted.
        if (item == nullptr || !IsColor(color)) return kUiOutOfRange;
        item->setForeground(ColorOf(color));
        return kUiOk;
    });
}

int SetTableColumnLabel(int panel, int control, int column, const std::string& label)
{
    return WithWidget<QTableWidget>(panel, control, [&](QTableWidget& table) -> int {
        if (column < 1 || column > table.columnCount()) return kUiOutOfRange;
        // A column may have no header item yet. An existing one is changed rather than replaced,
        // because PrepareRow takes the alignment of new cells from it.
        QTableWidgetItem* header = table.horizontalHeaderItem(column - 1);
        if (header == nullptr) {
            table.setHorizontalHeaderItem(column - 1, new QTableWidgetItem(QString::fromStdString(label)));
        } else {
            header->setText(QString::fromStdString(label));
        }
        return kUiOk;
    });
}
