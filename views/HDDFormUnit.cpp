#include "views/HDDFormUnit.h"

#include "app/Main.h"
#include "db/TableDataset.h"
#include "db/TableModel.h"

#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

TformHDD::TformHDD(TMainForm& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName(QStringLiteral("formHDD"));
    setWindowTitle(QStringLiteral("formHDD"));
    auto* layout = new QVBoxLayout(this);
    lblrecord = new QLabel(QStringLiteral("レコード数:"), this);
    lblrecord->setObjectName(QStringLiteral("lblrecord"));
    DriveCombo = new QComboBox(this);
    DriveCombo->setObjectName(QStringLiteral("DriveCombo"));
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(lblrecord);
    layout->addWidget(DriveCombo);
    layout->addWidget(DBGrid1, 1);
}

void TformHDD::setTable(TableDataset* D, TableModel* S) {
    FADOTbl = D;
    FDSource = S;
    S->setDataset(D);
    D->open();
    DBGrid1->setModel(S);
    D->setSortById(true);
    D->first();
    setRecoreCount(D->recordCount());
    SGridAutoFit(DBGrid1, D);
}

void TformHDD::Gridfit() {
    SGridAutoFit(DBGrid1, FADOTbl);
}

void TformHDD::setRecoreCount(int count) {
    lblrecord->setText(QStringLiteral("レコード数: ") + QString::number(count));
}

void TformHDD::SGridAutoFit(QTableView* G, TableDataset* D) {
    Q_UNUSED(G);
    Q_UNUSED(D);
}

void TformHDD::FormResize() {}

void TformHDD::DBGrid1DblClick() {
    m_main.SetDockTab(QStringLiteral("検索"));
}

void TformHDD::DriveComboChange() {
    m_main.SetDockTab(QStringLiteral("検索"));
}
