/*
 * Attaches a context menu to the rows of a QTableView. Right clicks come through
 * customContextMenuRequested and keyboard requests through the event filter; both end in popup,
 * which builds the menu with fill. fill reads the grid's dataset at each call, so the menu follows
 * whatever model the grid shows. Opening is left to the Openers callbacks, and export to the
 * ErrorDisplay.
 */
#include "views/RowMenu.h"

#include "views/ErrorDisplay.h"

#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "db/TableModel.h"
#include "scan/FileNameCodec.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

namespace {

// Yields the dataset only when the grid's model is a TableModel and its dataset is open; any other
// case gives null, which leaves the menu empty.
TableDataset* datasetOf(const QTableView* grid) {
    const auto* model = qobject_cast<const TableModel*>(grid->model());
    TableDataset* ds = model != nullptr ? model->dataset() : nullptr;
    return ds != nullptr && ds->isOpen() ? ds : nullptr;
}

} // namespace

RowMenu::RowMenu(QTableView* grid, Openers openers, ErrorDisplay* exporter)
    : QObject(grid), m_grid(grid), m_openers(std::move(openers)), m_exporter(exporter) {
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A click on empty space below the rows gives an invalid index and shows nothing.
        const QModelIndex index = m_grid->indexAt(pos);
        if (!index.isValid())
            return;
        // The row clicked becomes current, as a left click makes it.
        m_grid->setCurrentIndex(index);
        popup(index.row(), pos);
    });
    grid->installEventFilter(this);
}

bool RowMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool shiftF10 =
                key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
            // The key event is consumed so the grid does not also react to it.
            if (key->key() == Qt::Key_Menu || shiftF10) {
                popupAtCurrent();
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu &&
                   static_cast<QContextMenuEvent*>(event)->reason() ==
                       QContextMenuEvent::Keyboard) {
            popupAtCurrent();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void RowMenu::popupAtCurrent() {
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    // Scrolling first makes visualRect fall inside the viewport, so the menu appears next to the
    // row.
    m_grid->scrollTo(current);
    popup(current.row(), m_grid->visualRect(current).center());
}

void RowMenu::popup(int row, const QPoint& pos) {
    auto* menu = new QMenu(m_grid);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(tr("行のメニュー"));
    fill(*menu, row);
    // An empty menu, with no open dataset or a row out of range, is discarded instead of showing a
    // blank popup.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(m_grid->viewport()->mapToGlobal(pos));
}

QString RowMenu::cellText(int row, const QString& field) const {
    const TableDataset* ds = datasetOf(m_grid);
    const int f = ds != nullptr ? ds->fieldIndex(field) : -1;
    // The value goes through displayFileName whatever the field, the same conversion the readable
    // memo uses.
    return f >= 0 ? displayFileName(ds->valueAt(row, f).toString()) : QString();
}

void RowMenu::fill(QMenu& menu, int row) const {
    const TableDataset* ds = datasetOf(m_grid);
    // A row index that is stale against the current record count yields no actions.
    if (ds == nullptr || row < 0 || row >= ds->recordCount())
        return;
    const TableKind kind = classifyTableName(ds->tableName());
    const bool files = kind == TableKind::Disk || kind == TableKind::AllHDDSearch;
    if (files && m_openers.openFile) {
        QAction* open = menu.addAction(tr(OpenText));
        connect(open, &QAction::triggered, this, [this, row] { m_openers.openFile(row); });
        menu.setDefaultAction(open); // what a double-click does
    }
    if (files && m_openers.openFolder) {
        connect(menu.addAction(tr(OpenFolderText)), &QAction::triggered, this,
                [this, row] { m_openers.openFolder(row); });
    }
    // The separator follows only the open actions, so a menu that only copies does not start with
    // one.
    if (!menu.isEmpty())
        menu.addSeparator();
    // The texts as the record panel shows them, taken now: the row may move
    // before the menu is answered.
    const auto addCopy = [&menu, this](const char* text, const QString& value) {
        connect(menu.addAction(tr(text)), &QAction::triggered, this,
                [value] { QGuiApplication::clipboard()->setText(value); });
    };
    if (ds->fieldIndex(QStringLiteral("Path")) >= 0)
        addCopy(CopyPathText, cellText(row, QStringLiteral("Path")));
    if (ds->fieldIndex(QStringLiteral("FileName")) >= 0)
        addCopy(CopyFileNameText, cellText(row, QStringLiteral("FileName")));
    if (ds->fieldIndex(QStringLiteral("ModelName")) >= 0)
        addCopy(CopyModelNameText, cellText(row, QStringLiteral("ModelName")));
    if (m_exporter != nullptr) {
        menu.addSeparator();
        // The page as it is now: its table, filter and order.
        const QString table = ds->tableName();
        // The view is captured here, so a later change of filter or order does not change what the
        // action exports.
        const TableDataset::View view = ds->view();
        connect(menu.addAction(tr(ExportText)), &QAction::triggered, this,
                [this, table, view] { m_exporter->exportRows(table, view); });
    }
}
