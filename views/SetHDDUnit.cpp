/*
 * Builds the automatic registration window: a disk name, a drive, a folder tree, a filter, an
 * append option, and START, Cancel and 登録 buttons. START checks the name through DiskNameCheck,
 * copies the choices into the F* fields and calls AutoRegistration; 登録 calls SelectRegHDDMode, and
 * Cancel calls AutoCancel. START and 登録 set FCancel, and Cancel clears it; while it is set, START
 * and 登録 do nothing and Cancel is live. 登録 also needs FRegistFlag. The drive box and the folder
 * tree share selectFolder, so picking a drive moves the tree to that drive's root.
 */
#include "views/SetHDDUnit.h"

#include "views/DiskSource.h"
#include "views/DriveComboBox.h"
#include "views/ErrorDisplay.h"
#include "views/FolderIconProvider.h"
#include "views/LabelIcon.h"
#include "views/OperationStarter.h"
#include "views/PageControl.h"

#include "ops/DetectionList.h"
#include "ops/DiskNameCheck.h"
#include "scan/Volumes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Example: "/home/a" becomes "/home/a/", and "/" stays as it is.
QString withSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

TSetupHDDfrm::TSetupHDDfrm(ErrorDisplay& display, PageControl& pages, OperationStarter& operations,
                           DiskSource& disks, QWidget* parent)
    : QWidget(parent), m_display(display), m_pages(pages), m_ops(operations), m_disks(disks) {
    setObjectName(QStringLiteral("SetupHDDfrm"));
    setWindowTitle(tr("自動登録"));
    resize(384, 526);
    auto* layout = new QVBoxLayout(this);
    // Tight, so that the window fits a small screen without scrolling.
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    GroupBox1 = new QGroupBox(tr("HDDの名前"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g1 = new QVBoxLayout(GroupBox1);
    HDDEdit = new QLineEdit(GroupBox1);
    HDDEdit->setObjectName(QStringLiteral("HDDEdit"));
    HDDEdit->setAccessibleName(tr("HDDの名前"));
    // The refused name characters are dropped as they are typed, in eventFilter.
    HDDEdit->installEventFilter(this);
    g1->addWidget(HDDEdit);
    layout->addWidget(GroupBox1);

    GroupBox3 = new QGroupBox(tr("Drive"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* g3 = new QVBoxLayout(GroupBox3);
    DriveComboBoxEx1 = new DriveComboBox(GroupBox3);
    DriveComboBoxEx1->setObjectName(QStringLiteral("DriveComboBoxEx1"));
    DriveComboBoxEx1->setAccessibleName(tr("Drive"));
    DriveComboBoxEx1->setAccessibleDescription(
        tr("Driveモードで走査するドライブ（マウントされたボリューム）"));
    g3->addWidget(DriveComboBoxEx1);
    layout->addWidget(GroupBox3);

    GroupBox2 = new QGroupBox(tr("Folder"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* g2 = new QVBoxLayout(GroupBox2);
    m_dirModel = new QFileSystemModel(this);
    m_dirModel->setIconProvider(FolderIconProvider::create());
    // Only folders and drives are listed; files are never shown.
    m_dirModel->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_dirModel->setRootPath(QStringLiteral("/"));
    DirList = new QTreeView(GroupBox2);
    DirList->setObjectName(QStringLiteral("DirList"));
    DirList->setAccessibleName(tr("Folder list"));
    DirList->setModel(m_dirModel);
    DirList->setHeaderHidden(true);
    // The model reads folders in the background: once the folders above the
    // chosen one have arrived, bring the chosen one into view.
    connect(m_dirModel, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        const QModelIndex current = DirList->currentIndex();
        if (!current.isValid())
            return;
        const QString chosen = m_dirModel->filePath(current);
        // Example: loaded "/home" gives "/home/", and a chosen "/home/a/b" starts with it, so the
        // tree scrolls; the added slash keeps "/homes/x" from matching.
        const QString above = loaded.endsWith(u'/') ? loaded : loaded + u'/';
        if (chosen.startsWith(above))
            DirList->scrollTo(current, QAbstractItemView::PositionAtCenter);
    });
    // Only the name column stays; every other column of the model is hidden.
    for (int c = 1; c < m_dirModel->columnCount(); ++c)
        DirList->hideColumn(c);
    DirList->setRootIndex(m_dirModel->index(QStringLiteral("/")));
    connect(DirList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TSetupHDDfrm::DirListChange);
    RadioButton1 = new QRadioButton(tr("Drive"), GroupBox2);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(tr("Folder"), GroupBox2);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    auto* radios = new QHBoxLayout;
    radios->addWidget(RadioButton1);
    radios->addWidget(RadioButton2);
    radios->addStretch(1);
    g2->addWidget(DirList, 1);
    g2->addLayout(radios);
    layout->addWidget(GroupBox2, 1);

    GroupBox4 = new QGroupBox(tr("Filter"), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    auto* g4 = new QVBoxLayout(GroupBox4);
    Edit1 = new QLineEdit(QStringLiteral("*.*"), GroupBox4);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(tr("Filter"));
    g4->addWidget(Edit1);
    layout->addWidget(GroupBox4);

    chkAppend = new QCheckBox(tr("追加登録"), this);
    chkAppend->setObjectName(QStringLiteral("chkAppend"));
    layout->addWidget(chkAppend);

    // START and Cancel side by side, 登録 below START.
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(bottom);
    // Tight, so that the window fits a small screen without scrolling.
    grid->setContentsMargins(0, 2, 0, 0);
    grid->setVerticalSpacing(4);
    // The buttons carry no caption: their picture shows the label.
    const auto plate = [](const QColor& colour) {
        return LabelPlate{colour, QSize(130, 38), 19, true};
    };
    OKBtn =
        labelButton(QStringLiteral("OKBtn"), tr("START"), plate(QColor(0x2e, 0x7d, 0x32)), bottom);
    CancelBtn = labelButton(QStringLiteral("CancelBtn"), tr("Cancel"),
                            plate(QColor(0xc6, 0x28, 0x28)), bottom);
    registBtn = labelButton(QStringLiteral("registBtn"), tr("登録"),
                            plate(QColor(0x15, 0x65, 0xc0)), bottom);
    grid->addWidget(OKBtn, 0, 0);
    grid->addWidget(CancelBtn, 0, 1);
    grid->addWidget(registBtn, 1, 0);
    layout->addWidget(bottom);
    connect(OKBtn, &QToolButton::clicked, this, &TSetupHDDfrm::OKBtnClick);
    connect(CancelBtn, &QToolButton::clicked, this, &TSetupHDDfrm::CancelBtnClick);
    connect(registBtn, &QToolButton::clicked, this, &TSetupHDDfrm::registBtnClick);

    fillDrives();
    connect(DriveComboBoxEx1, &QComboBox::activated, this, &TSetupHDDfrm::DriveComboBoxEx1Change);
    // The directory list starts at the current directory, as the drive box
    // starts at the volume that holds it; the group keeps its caption until
    // the user moves.
    selectFolder(QDir::currentPath());
    // Set only after selectFolder, so DirListChange ignores the selection made during
    // construction.
    m_ready = true;
    FormCreate();
}

void TSetupHDDfrm::FormCreate() {
    FCancel = false;
    FRegistFlag = false;
}

bool TSetupHDDfrm::getAppendMode() const {
    return chkAppend->isChecked();
}

void TSetupHDDfrm::fillDrives() {
    // The drive box starts at the volume that holds the current directory.
    DriveComboBoxEx1->refresh(volumeRootOf(QDir::currentPath() + QLatin1Char('/')));
}

void TSetupHDDfrm::DriveComboBoxEx1Change() {
    const QString root = DriveComboBoxEx1->currentData().toString();
    // An entry with no root path leaves the tree where it is.
    if (!root.isEmpty())
        selectFolder(root);
}

void TSetupHDDfrm::selectFolder(const QString& path) {
    const QModelIndex index = m_dirModel->index(QDir::cleanPath(path));
    // A path the model does not know leaves the current selection unchanged.
    if (!index.isValid())
        return;
    DirList->setCurrentIndex(index);
    DirList->scrollTo(index);
}

QString TSetupHDDfrm::currentFolder() const {
    const QModelIndex index = DirList->currentIndex();
    // With no folder selected, the current directory takes its place.
    const QString path = index.isValid() ? m_dirModel->filePath(index) : QDir::currentPath();
    return withSlash(path);
}

bool TSetupHDDfrm::isRefusedNameChar(QChar c) {
    // '_' is let through: a disk name is a plain identifier, '_' included.
    static constexpr char16_t refused[] = u".#?!\"$%&()^~|\\,<>/=";
    for (const char16_t r : refused) {
        // The array also holds the literal's terminating zero; skipping it keeps a null character
        // from counting as refused.
        if (r != 0 && c.unicode() == r)
            return true;
    }
    return false;
}

void TSetupHDDfrm::HDDEditKeyPress(QChar& Key) {
    // A null character marks the key as dropped, and eventFilter leaves it out.
    if (isRefusedNameChar(Key))
        Key = QChar(0);
}

bool TSetupHDDfrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == HDDEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only typed characters are filtered; shortcuts (paste) pass.
        if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
            return QWidget::eventFilter(watched, event);
        // Example: typed text "a#" keeps "a", which is inserted directly while the original event
        // is swallowed; a lone "#" is swallowed and nothing is inserted.
        QString accepted;
        for (QChar c : text) {
            HDDEditKeyPress(c);
            if (!c.isNull())
                accepted.append(c);
        }
        // Unchanged text takes the normal path, so the edit handles the key as usual.
        if (accepted == text)
            return QWidget::eventFilter(watched, event);
        if (!accepted.isEmpty())
            HDDEdit->insert(accepted);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TSetupHDDfrm::DirListChange() {
    if (!m_ready)
        return;
    GroupBox2->setTitle(currentFolder());
}

void TSetupHDDfrm::OKBtnClick() {
    m_display.guard([&] {
        // FCancel set means this window has already handed work over and Cancel has not cleared
        // it.
        if (FCancel || m_display.refuseWhileOtherRuns(this))
            return;
        // With an empty name the window comes forward so the user can type one.
        if (HDDEdit->text().isEmpty()) {
            m_display.information(tr("HDDの名前を入力してください。"));
            m_pages.SetDockTab(windowTitle());
            raise();
            return;
        }
        // A name the registration cannot take is refused before a long
        // scan, and an existing disk is replaced only when the user says so.
        DiskNameCheck check(m_disks.catalog(), m_display);
        bool replaceAgreed = false;
        if (!check.accept(HDDEdit->text(), chkAppend->isChecked(), replaceAgreed)) {
            m_pages.SetDockTab(windowTitle());
            raise();
            return;
        }
        // The agreement is kept so that 登録 need not ask again about the same table.
        FReplaceAgreed = replaceAgreed;
        FReplaceTable = check.agreedTable();
        FHDDName = HDDEdit->text();
        FDriveName = DriveComboBoxEx1->currentData().toString();
        FFilter = Edit1->text();
        // FRegistMode is 0 for Drive mode and 1 for Folder mode.
        FRegistMode = RadioButton1->isChecked() ? 0 : 1;
        FPath = currentFolder();
        // Set before AutoRegistration, so START and 登録 are refused from here on and Cancel becomes
        // live.
        FCancel = true;
        // The detection list is emptied so that this run starts with no detected entries.
        m_disks.detectionList().clear();
        m_ops.AutoRegistration();
    });
}

void TSetupHDDfrm::CancelBtnClick() {
    // Cancel does nothing unless START or 登録 has set FCancel.
    if (!FCancel)
        return;
    m_ops.AutoCancel();
    FCancel = false;
}

void TSetupHDDfrm::registBtnClick() {
    // 登録 needs FRegistFlag set and FCancel clear.
    if (!FRegistFlag || FCancel)
        return;
    // Marked busy inside the handler, so that a failure there clears the mark
    // also when it ran from the pumping of another operation.
    m_display.guard([&] {
        if (m_display.refuseWhileOtherRuns(this))
            return;
        // Append was ticked at START and is no longer, or the disk has been
        // registered elsewhere since: the question comes now.
        if (!getAppendMode()) {
            DiskNameCheck check(m_disks.catalog(), m_display);
            const QString existing = check.existingTable(FHDDName);
            // An earlier agreement counts only for the table that exists now; for example, if the
            // agreement at START was for one table and the catalog now has another, confirmReplace
            // asks again.
            const bool agreed = FReplaceAgreed && existing == FReplaceTable;
            if (!existing.isEmpty() && !agreed && !check.confirmReplace(existing))
                return;
            // Recorded as agreed, so a later 登録 with the same table does not ask again.
            FReplaceAgreed = true;
            FReplaceTable = existing;
        }
        // Marks this window busy, so START and 登録 are refused until Cancel clears the mark.
        FCancel = true;
        m_ops.SelectRegHDDMode();
    });
}
