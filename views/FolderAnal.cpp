/*
 * Builds the folder analysis window: a disk row with analyse and cancel buttons, and a model
 * search area with its candidate list, pickup count and delete and register buttons. Each button
 * slot runs inside m_display.guard, so a thrown error goes to the error display instead of
 * unwinding into Qt. The slots that start work refuse while m_busy is set or another operation
 * runs, and set m_busy only around their OperationStarter call. FModelReg is set by a model search
 * and read by registration, so the search should run before registering.
 */
#include "views/FolderAnal.h"

#include "views/CandidateList.h"
#include "views/DiskComboBox.h"
#include "views/DiskList.h"
#include "views/ErrorDisplay.h"
#include "views/LabelIcon.h"
#include "views/OperationStarter.h"
#include "views/PageControl.h"
#include "views/ValueLabel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A flat button whose picture is its label; the label is its accessible name.
QToolButton* imageButton(const QString& name, const QString& label, QWidget* parent) {
    // Every button of this window gets the same tint.
    return labelButton(name, label, QColor(0x3a, 0x6e, 0xa5), parent);
}

} // namespace

TfrmFolderAnal::TfrmFolderAnal(ErrorDisplay& display, PageControl& pages,
                               OperationStarter& operations, QWidget* parent)
    : QWidget(parent), m_display(display), m_pages(pages), m_ops(operations) {
    setObjectName(QStringLiteral("frmFolderAnal"));
    setWindowTitle(tr("フォルダー分析"));
    auto* layout = new QVBoxLayout(this);

    GroupBox1 = new QGroupBox(tr("フォルダ-の分析"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* top = new QGridLayout(GroupBox1);
    HDDLabel = new QLabel(tr("HDD Name:"), GroupBox1);
    HDDLabel->setObjectName(QStringLiteral("HDDLabel"));
    cmbHDDName = new DiskComboBox(GroupBox1);
    cmbHDDName->setObjectName(QStringLiteral("cmbHDDName"));
    cmbHDDName->setEditable(true);
    cmbHDDName->setInsertPolicy(QComboBox::NoInsert); // typing chooses, never adds
    cmbHDDName->setAccessibleName(tr("HDD Name:"));
    cmbHDDName->setAccessibleDescription(tr("分析するディスク"));
    HDDLabel->setBuddy(cmbHDDName);
    btnAnal = imageButton(QStringLiteral("btnAnal"), tr("フォルダー分析"), GroupBox1);
    btnCancel = imageButton(QStringLiteral("btnCancel"), tr("Cancel"), GroupBox1);
    top->addWidget(HDDLabel, 0, 0);
    top->addWidget(cmbHDDName, 0, 1, 1, 2);
    top->addWidget(btnAnal, 1, 1);
    top->addWidget(btnCancel, 1, 2);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(2, 1);
    layout->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(tr("機種検索"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* bottom = new QVBoxLayout(GroupBox2);
    btnModel = imageButton(QStringLiteral("btnModel"), tr("QXシリーズ機種検索"), GroupBox2);
    // The list model belongs to the window rather than the group box, so it is destroyed with the
    // window.
    m_candidates = new CandidateList(this);
    ListBox2 = new QListView(GroupBox2);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->setModel(m_candidates);
    // The candidates' text cannot be typed over in the view; btnDelete is the path that takes rows
    // out.
    ListBox2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox2->setAccessibleName(tr("機種の候補"));
    auto* countRow = new QHBoxLayout;
    GradientLabel8 = new QLabel(tr("ピックアップした件数:"), GroupBox2);
    GradientLabel8->setObjectName(QStringLiteral("GradientLabel8"));
    // The label starts as "0" and is rewritten by setPickupCount, which reads GradientLabel8's
    // caption, so that label must already exist here.
    lblTotalPickup = new QLabel(QStringLiteral("0"), GroupBox2);
    lblTotalPickup->setObjectName(QStringLiteral("lblTotalPickup"));
    setPickupCount(0);
    GradientLabel8->setBuddy(lblTotalPickup);
    countRow->addWidget(GradientLabel8);
    countRow->addWidget(lblTotalPickup, 1);
    auto* deleteRow = new QHBoxLayout;
    GradientLabel10 = new QLabel(tr("(チェックした機種を削除)"), GroupBox2);
    GradientLabel10->setObjectName(QStringLiteral("GradientLabel10"));
    btnDelete = imageButton(QStringLiteral("btnDelete"), tr("削除"), GroupBox2);
    deleteRow->addWidget(GradientLabel10, 1);
    deleteRow->addWidget(btnDelete);
    btnModelReg = imageButton(QStringLiteral("btnModelReg"), tr("機種登録"), GroupBox2);
    bottom->addWidget(btnModel);
    bottom->addWidget(ListBox2, 1);
    bottom->addLayout(countRow);
    bottom->addLayout(deleteRow);
    bottom->addWidget(btnModelReg);
    layout->addWidget(GroupBox2, 1);

    connect(btnAnal, &QToolButton::clicked, this, &TfrmFolderAnal::btnAnalClick);
    connect(btnCancel, &QToolButton::clicked, this, &TfrmFolderAnal::btnCancelClick);
    connect(btnModel, &QToolButton::clicked, this, &TfrmFolderAnal::btnModelClick);
    connect(btnDelete, &QToolButton::clicked, this, &TfrmFolderAnal::btnDeleteClick);
    connect(btnModelReg, &QToolButton::clicked, this, &TfrmFolderAnal::btnModelRegClick);
    // activated fires only on a user's choice, not when setHDDName or setTableName refill the box,
    // so refilling it never switches pages.
    connect(cmbHDDName, &QComboBox::activated, this, &TfrmFolderAnal::cmbHDDNameChange);
}

void TfrmFolderAnal::setHDDName(const QStringList& list) {
    DiskList::setHDDName(cmbHDDName, list);
}

void TfrmFolderAnal::setTableName(const QString& tn) {
    DiskList::setTableName(cmbHDDName, tn);
}

void TfrmFolderAnal::setBusy(bool busy) {
    // The flag is stored as well as shown through the buttons, so a slot called directly still
    // refuses while work runs.
    m_busy = busy;
    // Cancel stays usable; everything that starts work waits.
    for (QToolButton* b : {btnAnal, btnModel, btnDelete, btnModelReg})
        b->setEnabled(!busy);
}

QString TfrmFolderAnal::disk() const {
    return DiskList::selected(cmbHDDName);
}

void TfrmFolderAnal::selectOwnTab() {
    // OwnTab is a UTF-8 literal, hence the conversion.
    m_pages.SetDockTab(QString::fromUtf8(OwnTab));
}

void TfrmFolderAnal::btnAnalClick() {
    m_display.guard([this] {
        if (m_busy || m_display.refuseWhileOtherRuns(this))
            return;
        const QString D = disk();
        if (D.isEmpty()) {
            m_display.information(tr(NoDiskMessage));
            return;
        }
        // The folder table is the disk name with "Folders" appended, e.g. "Disk1" gives
        // "Disk1Folders"; its page is opened before the analysis starts.
        const QString F = D + QStringLiteral("Folders");
        // Clears status field 0 so no earlier operation's text stays beside the new one.
        m_display.setStatusText(0, QString());
        m_ops.openFolderPage(F);
        // The buttons that start work stay disabled until the analysis call returns.
        setBusy(true);
        m_ops.FolderAnalysys(D);
        setBusy(false);
        selectOwnTab();
    });
}

void TfrmFolderAnal::btnCancelClick() {
    m_display.guard([this] {
        m_display.setStatusText(0, QString());
        m_ops.AutoCancel();
        selectOwnTab();
    });
}

void TfrmFolderAnal::cmbHDDNameChange() {
    m_display.guard([this] {
        const QString D = disk();
        // Only a disk that already has a page is brought forward; an empty choice or a disk
        // without a page leaves the pages as they are, and the dock tab is reselected in either
        // case.
        if (!D.isEmpty() && m_pages.findPage(D) != nullptr)
            m_pages.activatePage(D);
        selectOwnTab();
    });
}

void TfrmFolderAnal::btnModelClick() {
    m_display.guard([this] {
        if (m_busy || m_display.refuseWhileOtherRuns(this))
            return;
        m_display.setStatusText(0, QString());
        // Cleared first, so a refused search cannot leave an earlier search's permission in place
        // for btnModelRegClick.
        FModelReg = false;
        const QString F = disk() + QStringLiteral("Folders");
        // A model search needs the analysis result page; without it the user is told and nothing
        // runs.
        if (m_pages.findPage(F) == nullptr) {
            m_display.information(tr(NoResultMessage));
            return;
        }
        // Set before the search so registration may use its candidates; the catch below clears it
        // again if the search throws.
        FModelReg = true;
        setBusy(true);
        try {
            m_ops.SearchQXModel(F);
        } catch (...) {
            // A search that failed (e.g. the folder table is gone) leaves a
            // candidate list that belongs to no disk: it may not be registered.
            FModelReg = false;
            throw;
        }
        setBusy(false);
    });
}

void TfrmFolderAnal::setPickupCount(int count) {
    showLabelValue(lblTotalPickup, GradientLabel8->text(), QString::number(count));
}

void TfrmFolderAnal::btnDeleteClick() {
    m_display.guard([this] {
        // Deleting only edits the local candidate list, so another window's running operation does
        // not block it.
        if (m_busy)
            return;
        m_display.setStatusText(0, QString());
        m_candidates->removeChecked();
        // The count follows the list after removal: with 5 candidates and 2 checked, 3 is shown.
        setPickupCount(m_candidates->rowCount());
        selectOwnTab();
    });
}

void TfrmFolderAnal::btnModelRegClick() {
    m_display.guard([this] {
        if (m_busy || m_display.refuseWhileOtherRuns(this))
            return;
        m_display.setStatusText(0, QString());
        const QString D = disk();
        if (D.isEmpty()) {
            m_display.information(tr(NoDiskMessage));
            return;
        }
        // The names are written on a worker: nothing else starts meanwhile.
        setBusy(true);
        // FModelReg tells the registration whether the last search from this window completed; it
        // is false after a refused or failed search.
        m_ops.QXModelReg(D, FModelReg, *m_candidates);
        setBusy(false);
        // Runs after the busy mark is cleared.
        m_ops.QXModelCreate(D);
    });
}
