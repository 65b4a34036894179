#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

#include "db/TableDataset.h"

// Shows a dataset to grids. Rows are read from the dataset as the view asks
// for them, so a grid over a million rows costs only what is on screen.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(QObject* parent = nullptr);

    // Points the model at a dataset (nullptr detaches: the grid shows nothing).
    void setDataset(TableDataset* dataset);
    [[nodiscard]] TableDataset* dataset() const { return m_dataset; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Runs the write of a cell typed into a grid; the window passes its error
    // display. Without one, a refused write leaves the cell as it was.
    using Guard = std::function<void(const std::function<void()>&)>;
    void setGuard(Guard guard) { m_guard = std::move(guard); }

    // Turns a stored cell into the text shown; file names are shown readably.
    void setDisplayTransform(std::function<QString(const QVariant&)> transform) {
        m_transform = std::move(transform);
    }

Q_SIGNALS:
    // Following the dataset failed (a table dropped by another program, a
    // catalogue gone): the grid shows no rows until the dataset is reset.
    // Emitted once the model is consistent again; the window shows the text.
    void failed(const QString& text);

private:
    void onReset();
    void onRowsAppended(int first, int last);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    // Rows and columns of the dataset as it is now; the text of the failure
    // when it cannot be read (and then 0 and 0).
    [[nodiscard]] QString count(int& rows, int& columns) const;
    // Shows nothing and reports the failure.
    void resetAfterFailure(const QString& text);

    QPointer<TableDataset> m_dataset;
    QList<QMetaObject::Connection> m_connections;
    int m_rows = 0;
    int m_columns = 0;
    std::function<QString(const QVariant&)> m_transform;
    Guard m_guard;
};
