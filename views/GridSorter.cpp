#include "views/GridSorter.h"

#include "db/Catalog.h"
#include "db/Identifier.h"
#include "db/TableDataset.h"
#include "db/TableModel.h"
#include "views/ErrorDisplay.h"

#include <QApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>

GridSorter::GridSorter(ErrorDisplay& display, QTableView* grid)
    : QObject(grid), m_display(display), m_grid(grid) {
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, &GridSorter::headerClicked);
    // Another data source, or the same one on another table.
    connect(header, &QHeaderView::sectionCountChanged, this, &GridSorter::showOrder);
    showOrder();
}

TableModel* GridSorter::source() const {
    return qobject_cast<TableModel*>(m_grid->model());
}

void GridSorter::showOrder() {
    TableModel* model = source();
    if (model != m_followed) {
        disconnect(m_resetConnection);
        m_followed = model;
        m_resetConnection = model != nullptr ? connect(model, &QAbstractItemModel::modelReset, this,
                                                       &GridSorter::showOrder)
                                             : QMetaObject::Connection();
    }
    const TableDataset* ds = model != nullptr ? model->dataset() : nullptr;
    const int section = ds != nullptr && ds->isOpen() ? ds->fieldIndex(ds->sortColumn()) : -1;
    const Qt::SortOrder order =
        ds != nullptr && ds->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder;
    QHeaderView* header = m_grid->horizontalHeader();
    if (header->sortIndicatorSection() != section || header->sortIndicatorOrder() != order)
        header->setSortIndicator(section, order);
}

void GridSorter::headerClicked(int section) {
    TableModel* model = source();
    TableDataset* ds = model != nullptr ? model->dataset() : nullptr;
    if (ds == nullptr || !ds->isOpen() || m_sorting) {
        showOrder(); // the header flipped its indicator on the click
        return;
    }
    const QString column = ds->fieldNames().value(section);
    const bool same = !column.isEmpty() && sameTableName(column, ds->sortColumn());
    // The window stays live during a sort on a worker: the page may go meanwhile.
    const QPointer<GridSorter> self = this;
    if (!same)
        sort(*model, column, false);
    else if (!ds->sortDescending())
        sort(*model, column, true);
    else
        sort(*model, QString(), false);
    if (self == nullptr)
        return;
    showOrder();
    Q_EMIT sorted();
}

void GridSorter::sort(TableModel& model, const QString& column, bool descending) {
    const QPointer<TableDataset> ds = model.dataset();
    // A record being typed is saved first, as moving to another row does.
    if (ds->state() != TableDataset::State::Browse) {
        m_display.guardWrite([&] { ds->post(); });
        if (ds == nullptr || ds->state() != TableDataset::State::Browse)
            return;
    }
    m_display.guard([&] {
        if (ds->recordCount() < m_workerThreshold)
            ds->setSort(column, descending);
        else
            sortOnWorker(*ds, column, descending);
    });
}

void GridSorter::sortOnWorker(TableDataset& dataset, const QString& column, bool descending) {
    const QPointer<TableDataset> ds = &dataset;
    const QPointer<GridSorter> self = this;
    m_sorting = true;
    // The rest of the order is still being read.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const auto done = qScopeGuard([self] {
        if (self != nullptr)
            self->m_sorting = false;
        QApplication::restoreOverrideCursor();
    });
    const QString table = ds->tableName();
    const TableDataset::View before = ds->view();
    TableDataset::View wanted = before;
    wanted.sortColumn = column;
    wanted.sortDescending = descending;
    // The keys are for the rows as they were: a dataset shown otherwise
    // meanwhile (another table, a search) keeps what it shows.
    const auto unchanged = [&](const TableDataset::View& view) {
        return ds != nullptr && ds->isOpen() && ds->tableName() == table && ds->view() == view &&
               ds->state() == TableDataset::State::Browse;
    };
    const bool onePass = ds->sortReadsInOnePass(column);
    const int firstRows = m_firstRows;
    bool firstShown = false;
    std::vector<qint64> keys;
    try {
        m_display.readOnWorker([&](Catalog& catalog) {
            if (!onePass) {
                const std::vector<qint64> first =
                    TableDataset::firstRowKeysOf(catalog, table, wanted, firstRows);
                // Handed to the window's thread, which outlives this sorter.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [&] {
                        if (!unchanged(before))
                            return;
                        try {
                            ds->setSortFirstRows(column, descending, first);
                            firstShown = true;
                        } catch (...) {
                            // The whole order follows all the same.
                        }
                    },
                    Qt::BlockingQueuedConnection);
            }
            keys = TableDataset::rowKeysOf(catalog, table, wanted);
        });
    } catch (...) {
        // Only the first rows are in order: read the whole order here.
        if (firstShown && unchanged(wanted))
            ds->refresh();
        throw;
    }
    if (unchanged(firstShown ? wanted : before))
        ds->setSortWithRowKeys(column, descending, std::move(keys));
}
