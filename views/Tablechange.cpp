#include "views/Tablechange.h"

#include "app/Main.h"
#include "views/DiskList.h"

#include <QComboBox>
#include <QVBoxLayout>

TformTableChange::TformTableChange(TMainForm& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName(QStringLiteral("formTableChange"));
    setWindowTitle(QStringLiteral("テーブルの切り替え"));
    auto* layout = new QVBoxLayout(this);
    TableCombo = new QComboBox(this);
    TableCombo->setObjectName(QStringLiteral("TableCombo"));
    layout->addWidget(TableCombo);
    layout->addStretch(1);
}

void TformTableChange::setTableList(const QStringList& List) {
    DiskList::setTableList(TableCombo, List);
}

void TformTableChange::setTableName(const QString& tn) {
    DiskList::setTableName(TableCombo, tn);
}
