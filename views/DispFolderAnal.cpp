#include "views/DispFolderAnal.h"

#include "app/Main.h"

#include <QTableView>
#include <QVBoxLayout>

TfrmDispAnal::TfrmDispAnal(TMainForm& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName(QStringLiteral("frmDispAnal"));
    setWindowTitle(QStringLiteral("フォルダー分析結果"));
    auto* layout = new QVBoxLayout(this);
    Grid2 = new QTableView(this);
    Grid2->setObjectName(QStringLiteral("Grid2"));
    layout->addWidget(Grid2);
}

void TfrmDispAnal::setTable(TableDataset* ADO, TableModel* DS) {
    FADOTbl = ADO;
    FDSource = DS;
}

void TfrmDispAnal::GridFit() {}
