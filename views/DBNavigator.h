#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class ErrorDisplay;
class TableDataset;
class TableModel;
class QTableView;
class QToolButton;

// The record navigator bar under a grid: first, prior, next, last, insert,
// delete, edit, post, cancel, refresh and search, acting on the dataset of a
// data source. Every action runs under the main window's error display. The
// navigator also keeps the grid's current row and the dataset's current
// record in step, both ways; moving to another record posts a pending edit
// first, as grids do.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First,
        Prior,
        Next,
        Last,
        Insert,
        Delete,
        Edit,
        Post,
        Cancel,
        Refresh,
        Search,
        ButtonCount
    };

    explicit DBNavigator(ErrorDisplay& display, QWidget* parent = nullptr);

    // The data source the buttons act on (nullptr: every button disabled).
    // The navigator follows the source to whatever dataset it is given.
    void setDataSource(TableModel* source);
    [[nodiscard]] TableModel* dataSource() const { return m_source; }
    // The grid whose current row follows the dataset and the other way round.
    // Call again whenever the grid has been given a model.
    void setGrid(QTableView* grid);
    // On: the window has a record panel to type in. Insert opens an empty
    // record and Edit the current one for typing there. Off: Insert adds a
    // record numbered after the last ID at once and Edit starts editing the
    // grid's current cell (or the record, when the grid is read-only).
    void setEditsInPanel(bool on) { m_editsInPanel = on; }

    [[nodiscard]] QToolButton* button(Button b) const { return m_buttons.at(b); }
    // Runs a button's action under the error display.
    void click(Button b);
    // The user chose a row of the grid: the dataset moves there, posting a
    // pending edit first.
    void followGrid(int row);
    // Enables the buttons that make sense for the dataset's position and
    // state; the window calls it when its own controls change the state.
    void updateButtons();

Q_SIGNALS:
    // After an action has run, still under the error display. Post is also
    // signalled when moving in the grid posted a pending edit.
    void actionDone(DBNavigator::Button button);

private:
    [[nodiscard]] TableDataset* dataset() const;
    [[nodiscard]] bool gridShowsSource() const;
    void hookDataset();
    void onDatasetRow();
    void syncGridFromDataset();
    bool postPending(TableDataset& ds);
    void run(Button b, TableDataset& ds);
    void insertNumbered(TableDataset& ds);
    void search(TableDataset& ds);

    ErrorDisplay& m_display;
    std::array<QToolButton*, ButtonCount> m_buttons{};
    QPointer<TableModel> m_source;
    QPointer<TableDataset> m_dataset; // the source's dataset, as last hooked
    QPointer<QTableView> m_grid;
    QList<QMetaObject::Connection> m_sourceConnections;
    QMetaObject::Connection m_datasetConnection;
    QMetaObject::Connection m_gridConnection;
    bool m_editsInPanel = false;
    bool m_syncing = false;
};
