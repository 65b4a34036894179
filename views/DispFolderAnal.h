#pragma once

#include <QWidget>

class TMainForm;
class TableDataset;
class TableModel;
class QTableView;

// A folder analysis result page.
class TfrmDispAnal : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDispAnal(TMainForm& main, QWidget* parent = nullptr);

    void setTable(TableDataset* ADO, TableModel* DS);
    void GridFit();

    QTableView* Grid2 = nullptr;

private:
    TMainForm& m_main;
    TableDataset* FADOTbl = nullptr;
    TableModel* FDSource = nullptr;
};
