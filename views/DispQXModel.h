#pragma once

#include <QWidget>

class TMainForm;
class TableDataset;
class TableModel;
class DBNavigator;
class QTableView;

// A model list page: one model table in a grid over a navigator. The
// dataset and data source belong to the main window.
class TfrmDispQXModel : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDispQXModel(TMainForm& main, QWidget* parent = nullptr);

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
    TMainForm& m_main;
    QString FHDDName;
    TableDataset* FADOTbl = nullptr;
    TableModel* FDSource = nullptr;
};
