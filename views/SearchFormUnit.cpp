/*
 * Builds the search window and runs keyword searches through OperationStarter, either on the disk
 * table picked in TableCombo or across every listed disk into the AllHDDSearchTable result. Button
 * handlers run inside ErrorDisplay::guard. A SearchFeedback object holds the wait cursor and the
 * status text for the length of one search, so an exception leaves neither behind. m_searching
 * keeps a second click or Return from starting another search while one runs.
 */
#include "views/SearchFormUnit.h"

#include "db/TableKinds.h"
#include "views/DiskComboBox.h"
#include "views/DiskList.h"
#include "views/ErrorDisplay.h"
#include "views/LabelIcon.h"
#include "views/OperationStarter.h"
#include "views/PageControl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Puts back what a search showed while it ran when an error ends it early:
// the hourglass and the running text of panel 0.
class SearchFeedback {
public:
    // Constructing it marks the start of a search, so it must live exactly as long as the search.
    explicit SearchFeedback(ErrorDisplay& display) : m_display(display) {
        m_display.setStatusText(
            0, QCoreApplication::translate("TSearchFrm", TSearchFrm::SearchingText));
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Also reached when an exception leaves search(): the cursor is restored, and the running text
    // is cleared unless finish already replaced it with the result.
    ~SearchFeedback() {
        restoreCursor();
        if (!m_done)
            m_display.setStatusText(0, QString());
    }
    SearchFeedback(const SearchFeedback&) = delete;
    SearchFeedback& operator=(const SearchFeedback&) = delete;

    void finish(const QString& text) {
        m_display.setStatusText(0, text);
        m_done = true;
        restoreCursor();
    }

private:
    void restoreCursor() {
        // m_cursor limits the restore to once, because finish and the destructor both call it and
        // override cursors stack, so a second call would pop one override too many.
        if (m_cursor && QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
        m_cursor = false;
    }

    ErrorDisplay& m_display;
    bool m_cursor = true;
    bool m_done = false;
};

} // namespace

TSearchFrm::TSearchFrm(ErrorDisplay& display, PageControl& pages, OperationStarter& operations,
                       QWidget* parent)
    : QWidget(parent), m_display(display), m_pages(pages), m_ops(operations) {
    setObjectName(QStringLiteral("SearchFrm"));
    setWindowTitle(tr("検索"));
    resize(384, 298);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    UpperPanel = new QWidget(this);
    UpperPanel->setObjectName(QStringLiteral("UpperPanel"));
    auto* upper = new QVBoxLayout(UpperPanel);
    lblSearch = new QLabel(tr("検索キーワード:"), UpperPanel);
    edtSearch = new QLineEdit(UpperPanel);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    lblSearch->setBuddy(edtSearch);
    lblHDDName = new QLabel(tr("HDD Name:"), UpperPanel);
    TableCombo = new DiskComboBox(UpperPanel);
    TableCombo->setObjectName(QStringLiteral("TableCombo"));
    TableCombo->setAccessibleDescription(tr("HDD Name: 検索するHDD"));
    lblHDDName->setBuddy(TableCombo);
    rdHDD = new QRadioButton(tr("対象HDD"), UpperPanel);
    rdHDD->setObjectName(QStringLiteral("rdHDD"));
    rdHDD->setChecked(true);
    // Offered beside the single disk: users expect a search across all disks.
    rdAll = new QRadioButton(tr("全HDD"), UpperPanel);
    rdAll->setObjectName(QStringLiteral("rdAll"));
    auto* targets = new QButtonGroup(this);
    targets->addButton(rdHDD);
    targets->addButton(rdAll);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(rdHDD);
    targetRow->addWidget(rdAll);
    targetRow->addStretch(1);
    upper->addWidget(lblSearch);
    upper->addWidget(edtSearch);
    upper->addSpacing(8);
    upper->addWidget(lblHDDName);
    upper->addWidget(TableCombo);
    upper->addSpacing(8);
    upper->addLayout(targetRow);
    upper->addStretch(1);

    LowerPanel = new QWidget(this);
    LowerPanel->setObjectName(QStringLiteral("LowerPanel"));
    // The button row keeps a fixed height while the upper panel takes any extra space.
    LowerPanel->setFixedHeight(73);
    auto* lower = new QHBoxLayout(LowerPanel);
    btnSearch =
        labelButton(QStringLiteral("btnSearch"), tr("検索"), QColor(0x2f, 0x6f, 0xb5), LowerPanel);
    btnClear =
        labelButton(QStringLiteral("btnClear"), tr("クリア"), QColor(0x6b, 0x6b, 0x6b), LowerPanel);
    lower->addStretch(1);
    lower->addWidget(btnSearch);
    lower->addWidget(btnClear);

    layout->addWidget(UpperPanel, 1);
    layout->addWidget(LowerPanel);

    connect(TableCombo, &QComboBox::activated, this, &TSearchFrm::TableComboChange);
    connect(btnSearch, &QToolButton::clicked, this, &TSearchFrm::btnSearchClick);
    connect(btnClear, &QToolButton::clicked, this, &TSearchFrm::btnClearClick);
    // Return in the keyword edit searches just as the button does.
    connect(edtSearch, &QLineEdit::returnPressed, this, &TSearchFrm::btnSearchClick);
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

void TSearchFrm::TableComboChange() {
    // Picking a disk only brings its page forward; an empty selection does nothing.
    m_display.guard([this] {
        const QString name = DiskList::selected(TableCombo);
        if (!name.isEmpty())
            m_pages.activatePage(name);
    });
}

void TSearchFrm::btnSearchClick() {
    // Checked outside the guard, so a repeated click during a search returns at once.
    if (m_searching)
        return;
    m_display.guard([this] {
        const QString keyword = edtSearch->text();
        if (keyword.isEmpty())
            return;
        m_searching = true;
        // The scope guard clears the flag even when search throws inside the guard.
        const auto idle = qScopeGuard([this] { m_searching = false; });
        search(keyword);
    });
}

void TSearchFrm::search(const QString& keyword) {
    // Only a checked rdAll selects all disks; for example, with neither button checked, oneDisk is
    // true.
    const bool oneDisk = rdHDD->isChecked() || !rdAll->isChecked();
    const QString disk = DiskList::selected(TableCombo);
    const QStringList disks = DiskList::entries(TableCombo);
    // Example: one-disk mode with nothing selected, or all-disk mode with an empty list, shows
    // NoDiskMessage and searches nothing.
    if ((oneDisk && disk.isEmpty()) || (!oneDisk && disks.isEmpty())) {
        m_display.information(tr(NoDiskMessage));
        return;
    }
    // Searching one disk only reads; the all-disk search writes its table.
    if (!oneDisk && m_display.refuseWhileOtherRuns(this))
        return;
    SearchFeedback feedback(m_display);
    initT.start();
    if (oneDisk) {
        FTName = disk;
        m_ops.searchFile(FTName, keyword);
    } else {
        // If the result table cannot be created, the feedback destructor clears the running text
        // and the search ends with no message.
        if (!m_ops.AllHDDTableCreate(QString::fromLatin1(AllHDDSearchTable)))
            return;
        m_ops.searchAllDisks(disks, keyword);
        // The results come to the front (the newest of the result pages).
        m_pages.activatePage(QString::fromLatin1(AllHDDSearchTable));
    }
    // Panel 0 shows the finished text followed by the seconds since initT.start.
    feedback.finish(tr(FinishedText) + initT.secondsText());
    m_display.information(tr(FinishedMessage));
    m_pages.SetDockTab(QStringLiteral("検索"));
}

void TSearchFrm::btnClearClick() {
    m_display.guard([this] {
        m_display.setStatusText(0, QString());
        // Clearing resets FTName to the disk now selected and drops the filter through
        // releaseFilter.
        FTName = DiskList::selected(TableCombo);
        m_ops.releaseFilter();
        m_pages.SetDockTab(QStringLiteral("検索"));
    });
}
