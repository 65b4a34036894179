#pragma once

#include <QWidget>

class TMainForm;
class TableDataset;
class TableModel;
class QTableView;

// A model list page.
class TfrmDispQXModel : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDispQXModel(TMainForm& main, QWidget* parent = nullptr);

    void ConnectDataBase(TableDataset* ADO, TableModel* DS, const QString& HDD);
    void DisconnectGrid();
    void ConnectGrid();
    void GridFit();

    QTableView* Grid1 = nullptr;

private:
    TMainForm& m_main;
    QString FHDDName;
    TableDataset* FADOTbl = nullptr;
    TableModel* FDSource = nullptr;
};
