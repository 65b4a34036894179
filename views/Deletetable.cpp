/*
 * Builds a tool window with a labelled disk list above a delete button. Clicking the button runs
 * under the error display's guard. It stops if another window's long operation is running, clears
 * status text 0, and reads the chosen disk through DiskList::selected. A non-empty name goes to
 * the operation starter's DeleteTable, and the page control then docks the tab named "テーブルの削除".
 * The two list setters hand all list upkeep to DiskList, which blocks the combo's signals while it
 * changes entries.
 */
#include "views/Deletetable.h"

#include "views/DiskComboBox.h"
#include "views/DiskList.h"
#include "views/ErrorDisplay.h"
#include "views/LabelIcon.h"
#include "views/OperationStarter.h"
#include "views/PageControl.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TfrmDeletetable::TfrmDeletetable(ErrorDisplay& display, PageControl& pages,
                                 OperationStarter& operations, QWidget* parent)
    : QWidget(parent), m_display(display), m_pages(pages), m_ops(operations) {
    setObjectName(QStringLiteral("frmDeletetable"));
    setWindowTitle(tr("テーブルの削除"));
    resize(384, 244);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    UpperPanel = new QWidget(this);
    UpperPanel->setObjectName(QStringLiteral("UpperPanel"));
    auto* upper = new QVBoxLayout(UpperPanel);
    lblHDDName = new QLabel(tr("HDD Name:"), UpperPanel);
    TableCombo = new DiskComboBox(UpperPanel);
    TableCombo->setObjectName(QStringLiteral("TableCombo"));
    TableCombo->setAccessibleDescription(tr("HDD Name: 削除するHDD"));
    lblHDDName->setBuddy(TableCombo);
    upper->addWidget(lblHDDName);
    upper->addWidget(TableCombo);
    // The stretch keeps the label and list at the top however tall the upper panel grows.
    upper->addStretch(1);

    LowerPanel = new QWidget(this);
    LowerPanel->setObjectName(QStringLiteral("LowerPanel"));
    auto* lower = new QHBoxLayout(LowerPanel);
    btnDelHDD =
        labelButton(QStringLiteral("btnDelHDD"), tr("削除"), QColor(0xb5, 0x3a, 0x2f), LowerPanel);
    lower->addStretch(1);
    lower->addWidget(btnDelHDD);

    // Stretch factor 1 gives all extra height to the upper panel, so the button row keeps its
    // natural height at the bottom.
    layout->addWidget(UpperPanel, 1);
    layout->addWidget(LowerPanel);
    connect(btnDelHDD, &QToolButton::clicked, this, &TfrmDeletetable::btnDelHDDClick);
}

void TfrmDeletetable::setTableList(const QStringList& List) {
    DiskList::setTableList(TableCombo, List);
}

void TfrmDeletetable::setTableName(const QString& tn) {
    // DiskList::setTableName appends tn only when no entry equals it, then selects the first
    // entry, so tn itself need not end up chosen.
    DiskList::setTableName(TableCombo, tn);
}

void TfrmDeletetable::btnDelHDDClick() {
    m_display.guard([this] {
        // This check runs inside the guard, so anything it throws is shown by the error display
        // like any other handler error.
        if (m_display.refuseWhileOtherRuns(this))
            return;
        // Status text 0 is cleared before the selection is read, so an earlier message does not
        // linger even when nothing is deleted.
        m_display.setStatusText(0, QString());
        const QString name = DiskList::selected(TableCombo);
        // An empty name means nothing is selected or typed text names no entry; the click then
        // does nothing.
        if (name.isEmpty())
            return;
        m_ops.DeleteTable(name);
        // The dock tab is raised only after DeleteTable has been asked to run.
        m_pages.SetDockTab(QStringLiteral("テーブルの削除"));
    });
}
