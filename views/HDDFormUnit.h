#pragma once

#include <QWidget>

class TMainForm;
class TableDataset;
class TableModel;
class QComboBox;
class QLabel;
class QTableView;

// The record browser: one table of the catalogue, the current record above
// the grid. Docked as a page captioned with the table name.
class TformHDD : public QWidget {
    Q_OBJECT
public:
    explicit TformHDD(TMainForm& main, QWidget* parent = nullptr);

    void setTable(TableDataset* D, TableModel* S);
    void Gridfit();
    void setRecoreCount(int count);
    void SGridAutoFit(QTableView* G, TableDataset* D);
    void FormResize();
    void DBGrid1DblClick();
    void DriveComboChange();

    [[nodiscard]] TableDataset* dataset() const { return FADOTbl; }

    QTableView* DBGrid1 = nullptr;
    QLabel* lblrecord = nullptr;
    QComboBox* DriveCombo = nullptr;

private:
    TMainForm& m_main;
    TableDataset* FADOTbl = nullptr;
    TableModel* FDSource = nullptr;
};
