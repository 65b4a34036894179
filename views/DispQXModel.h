#pragma once

#include <QWidget>

class ErrorDisplay;
class TableDataset;
class TableModel;
class DBNavigator;
class QTableView;

// A model list page: one model table in a grid over a navigator. The
// dataset and data source belong to the main window.
class TfrmDispQXModel : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDispQXModel(ErrorDisplay& display, QWidget* parent = nullptr);

    void ConnectDataBase(TableDataset* ADO, TableModel* DS, const QString& HDD);
    void DisconnectGrid();
    void ConnectGrid();
    // Every column as wide as its widest content plus 50.
    void GridFit();

    [[nodiscard]] QString tableName() const { return FHDDName; }

    QWidget* Panel1 = nullptr;
    QTableView* Grid1 = nullptr;
    DBNavigator* DBAdvGlowNavigator1 = nullptr;

private:
    ErrorDisplay& m_display;
    QString FHDDName;
    TableDataset* FADOTbl = nullptr;
    TableModel* FDSource = nullptr;
};
