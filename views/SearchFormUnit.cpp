#include "views/SearchFormUnit.h"

#include "app/Main.h"
#include "views/DiskList.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

TSearchFrm::TSearchFrm(TMainForm& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName(QStringLiteral("SearchFrm"));
    setWindowTitle(QStringLiteral("検索"));
    auto* layout = new QVBoxLayout(this);
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    TableCombo = new QComboBox(this);
    TableCombo->setObjectName(QStringLiteral("TableCombo"));
    layout->addWidget(edtSearch);
    layout->addWidget(TableCombo);
    layout->addStretch(1);
}

void TSearchFrm::setTableList(const QStringList& List) {
    DiskList::setTableList(TableCombo, List);
}

void TSearchFrm::setTableName(const QString& tn) {
    DiskList::setTableName(TableCombo, tn);
}

void TSearchFrm::setHDDName(const QStringList& list) {
    DiskList::setHDDName(TableCombo, list);
}
