#pragma once

#include <QPointer>
#include <QWidget>

class QTableView;
class QToolButton;
class TableModel;

// A record navigator bar over a data source: first, prior, next, last,
// insert, delete, edit, post, cancel, refresh and search, acting on the
// data source's table dataset and keeping a grid's current row in step.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, Search };
    static constexpr int ButtonCount = 11;

    explicit DBNavigator(QWidget* parent = nullptr);

    // The data source the buttons act on (nullptr: all buttons disabled).
    void setDataSource(TableModel* source);
    [[nodiscard]] TableModel* dataSource() const { return m_source; }
    // The grid whose current row follows the dataset and the other way round.
    void setGrid(QTableView* grid);
    // Deleting asks first, as a user expects; tests may turn it off.
    void setConfirmDelete(bool on) { m_confirmDelete = on; }

    [[nodiscard]] QToolButton* button(Button b) const { return m_buttons[b]; }
    void click(Button b);

private:
    void updateButtons();
    void syncGridFromDataset();
    void syncDatasetFromGrid();
    void search();

    QToolButton* m_buttons[ButtonCount] = {};
    QPointer<TableModel> m_source;
    QPointer<QTableView> m_grid;
    QList<QMetaObject::Connection> m_connections;
    bool m_confirmDelete = true;
    bool m_syncing = false;
};
