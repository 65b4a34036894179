#include "views/FolderAnal.h"

#include "app/Main.h"
#include "views/DiskList.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TfrmFolderAnal::TfrmFolderAnal(TMainForm& main, QWidget* parent) : QWidget(parent), m_main(main) {
    setObjectName(QStringLiteral("frmFolderAnal"));
    setWindowTitle(QStringLiteral("フォルダー分析"));
    auto* layout = new QVBoxLayout(this);
    cmbHDDName = new QComboBox(this);
    cmbHDDName->setObjectName(QStringLiteral("cmbHDDName"));
    cmbHDDName->setEditable(true);
    ListBox2 = new QListWidget(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    lblTotalPickup = new QLabel(this);
    lblTotalPickup->setObjectName(QStringLiteral("lblTotalPickup"));
    layout->addWidget(cmbHDDName);
    layout->addWidget(ListBox2, 1);
    layout->addWidget(lblTotalPickup);
}

void TfrmFolderAnal::setHDDName(const QStringList& list) {
    DiskList::setHDDName(cmbHDDName, list);
}

void TfrmFolderAnal::setTableName(const QString& tn) {
    DiskList::setTableName(cmbHDDName, tn);
}
