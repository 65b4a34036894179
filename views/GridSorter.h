#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class ErrorDisplay;
class QTableView;
class TableDataset;
class TableModel;

// Sorts a grid's rows when a column header is clicked: ascending, then
// descending, then back to the dataset's own order, with the header's sort
// indicator showing which. The sorted order becomes the dataset's key order
// while it lasts, so the navigator and the record panel follow what the grid
// shows. From the threshold on, the keys are read on a worker thread and
// the window stays live meanwhile.
class GridSorter : public QObject {
    Q_OBJECT
public:
    // A child of the grid; follows whatever data source the grid shows.
    GridSorter(ErrorDisplay& display, QTableView* grid);

    static constexpr int DefaultWorkerThreshold = 20000;
    // Rows from which the keys are read on a worker (0: always).
    void setWorkerThreshold(int rows) { m_workerThreshold = rows; }
    // On a worker, the first rows of a column's order are read and shown
    // first (a table scan), then the whole order (a sort of every row).
    static constexpr int DefaultFirstRows = 1000;
    void setFirstRows(int rows) { m_firstRows = rows; }

    // As a click on the header of column `section`.
    void headerClicked(int section);
    // The indicator shows the dataset's order again (after the grid was
    // given another data source).
    void showOrder();
    [[nodiscard]] bool isSorting() const { return m_sorting; }

Q_SIGNALS:
    // A sort has ended (whether or not the dataset took its keys).
    void sorted();

private:
    [[nodiscard]] TableModel* source() const;
    void sort(TableModel& model, const QString& column, bool descending);
    void sortOnWorker(TableDataset& dataset, const QString& column, bool descending);

    ErrorDisplay& m_display;
    QTableView* m_grid;
    QPointer<TableModel> m_followed;
    QMetaObject::Connection m_resetConnection;
    int m_workerThreshold = DefaultWorkerThreshold;
    int m_firstRows = DefaultFirstRows;
    bool m_sorting = false;
};
