#pragma once

#include "views/PageTable.h"

#include <QWidget>

#include <memory>

class ErrorDisplay;
class Catalog;
class TableDataset;
class TableModel;
class DBNavigator;
class GridSorter;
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
    [[nodiscard]] TableDataset* dataset() const { return FADOTbl; }
    // The dataset and model this page owns, made on first use on catalog: a
    // result page keeps showing its own table whatever the other pages show.
    PageTable& ownTable(Catalog& catalog);
    [[nodiscard]] PageTable* ownTable() const { return m_ownTable.get(); }

    QWidget* Panel1 = nullptr;
    QTableView* Grid1 = nullptr;
    DBNavigator* DBAdvGlowNavigator1 = nullptr;

private:
    ErrorDisplay& m_display;
    QString FHDDName;
    TableDataset* FADOTbl = nullptr;
    TableModel* FDSource = nullptr;
    GridSorter* m_sorter = nullptr;
    std::unique_ptr<PageTable> m_ownTable;
};
