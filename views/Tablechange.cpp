/*
 * Shows a label and a disk list in a tool window. The main window fills the list with setTableList
 * and marks the disk on show with setTableName, both handed to DiskList helpers. An entry the user
 * picks goes through TableComboChange to the OperationStarter as a table switch, run inside
 * ErrorDisplay's guard.
 */
#include "views/Tablechange.h"

#include "views/DiskComboBox.h"
#include "views/DiskList.h"
#include "views/ErrorDisplay.h"
#include "views/OperationStarter.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

TformTableChange::TformTableChange(ErrorDisplay& display, OperationStarter& operations,
                                   QWidget* parent)
    : QWidget(parent), m_display(display), m_ops(operations) {
    setObjectName(QStringLiteral("formTableChange"));
    setWindowTitle(tr("テーブルの切り替え"));
    resize(384, 239);
    auto* layout = new QVBoxLayout(this);
    lblHDDName = new QLabel(tr("HDD Name:"), this);
    TableCombo = new DiskComboBox(this);
    TableCombo->setObjectName(QStringLiteral("TableCombo"));
    TableCombo->setAccessibleDescription(tr("HDD Name: 表示するHDD"));
    // setBuddy links the label to the list, so the label's shortcut moves focus to the list.
    lblHDDName->setBuddy(TableCombo);
    layout->addWidget(lblHDDName);
    layout->addWidget(TableCombo);
    layout->addStretch(1);
    // Only a pick by the user switches; refilling the list does not.
    connect(TableCombo, &QComboBox::activated, this, &TformTableChange::TableComboChange);
}

void TformTableChange::setTableList(const QStringList& List) {
    DiskList::setTableList(TableCombo, List);
}

void TformTableChange::setTableName(const QString& tn) {
    DiskList::setTableName(TableCombo, tn);
}

void TformTableChange::TableComboChange() {
    m_display.guard([this] {
        const QString name = DiskList::selected(TableCombo);
        // An empty selection switches nothing.
        if (!name.isEmpty())
            m_ops.TableChange(name);
    });
}
