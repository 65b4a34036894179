#include "views/Deletetable.h"

#include "app/Main.h"
#include "views/DiskList.h"

#include <QComboBox>
#include <QVBoxLayout>

TfrmDeletetable::TfrmDeletetable(TMainForm& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName(QStringLiteral("frmDeletetable"));
    setWindowTitle(QStringLiteral("テーブルの削除"));
    auto* layout = new QVBoxLayout(this);
    TableCombo = new QComboBox(this);
    TableCombo->setObjectName(QStringLiteral("TableCombo"));
    layout->addWidget(TableCombo);
    layout->addStretch(1);
}

void TfrmDeletetable::setTableList(const QStringList& List) {
    DiskList::setTableList(TableCombo, List);
}

void TfrmDeletetable::setTableName(const QString& tn) {
    DiskList::setTableName(TableCombo, tn);
}
