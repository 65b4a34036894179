#include "views/DispQXModel.h"

#include "app/Main.h"

#include <QTableView>
#include <QVBoxLayout>

TfrmDispQXModel::TfrmDispQXModel(TMainForm& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName(QStringLiteral("frmDispQXModel"));
    setWindowTitle(QStringLiteral("QX　Models"));
    auto* layout = new QVBoxLayout(this);
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    layout->addWidget(Grid1);
}

void TfrmDispQXModel::ConnectDataBase(TableDataset* ADO, TableModel* DS, const QString& HDD) {
    setWindowTitle(HDD);
    FHDDName = HDD;
    FADOTbl = ADO;
    FDSource = DS;
}

void TfrmDispQXModel::DisconnectGrid() {}

void TfrmDispQXModel::ConnectGrid() {}

void TfrmDispQXModel::GridFit() {}
