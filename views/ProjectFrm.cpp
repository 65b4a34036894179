/*
 * A picker for files in one folder. The drive combo or the folder tree sets m_folder, and
 * fillFiles then lists that folder's files that match Filter as checkable items. CountCheck
 * enables OK only while at least one item is ticked. OK copies the ticked names into the hidden
 * SelectList, counts them in FCount and emits accepted, and selectedNames reads them back from
 * SelectList. The tree's root is set on first showing, and every showing refills the list and
 * clears its ticks.
 */
#include "views/ProjectFrm.h"

#include "views/DriveComboBox.h"
#include "views/FolderIconProvider.h"

#include "scan/FileNameCodec.h"
#include "scan/Volumes.h"
#include "scan/Wildcard.h"

#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Names of the files (not folders) in a folder, read as bytes so that names
// that are not UTF-8 are listed too; name order, letter case ignored.
QStringList filesIn(const QString& folder, const WildcardMatcher& match) {
    QStringList names;
    const QByteArray dir = encodeFileName(folder);
    // A folder that cannot be opened yields an empty list rather than an error.
    DIR* d = ::opendir(dir.constData());
    if (d == nullptr)
        return names;
    while (const dirent* e = ::readdir(d)) {
        const QByteArrayView name(e->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        const QByteArray full = dir + '/' + name.toByteArray();
        // stat follows links, so a link to a folder is skipped. An entry whose stat fails is kept
        // as a file.
        if (::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        // The pattern is matched against the raw bytes of the name, before decoding.
        if (match.matches(name))
            names.append(decodeFileName(name));
    }
    ::closedir(d);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        // Names equal apart from case are ordered case-sensitively, so the order is fixed: "A.txt"
        // and "a.txt" compare equal ignoring case, and then "A.txt" sorts first.
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

} // namespace

TfrmProject::TfrmProject(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmProject"));
    setWindowTitle(tr("ファイルの設定"));
    auto* layout = new QVBoxLayout(this);

    auto* folderBox = new QGroupBox(tr("フォルダを選択してください"), this);
    FolderPanel = folderBox;
    FolderPanel->setObjectName(QStringLiteral("FolderPanel"));
    auto* fl = new QVBoxLayout(folderBox);
    cmbDrive = new DriveComboBox(folderBox);
    cmbDrive->setObjectName(QStringLiteral("cmbDrive"));
    cmbDrive->setAccessibleName(tr("ドライブ"));
    cmbDrive->setAccessibleDescription(tr("フォルダを探すドライブ"));
    cmbDrive->refresh();
    m_dirs = new QFileSystemModel(this);
    m_dirs->setIconProvider(FolderIconProvider::create());
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    DirList = new QTreeView(folderBox);
    DirList->setObjectName(QStringLiteral("DirList"));
    DirList->setAccessibleName(tr("フォルダ"));
    DirList->setModel(m_dirs);
    // Only the name column stays visible; size, type and date are hidden.
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        DirList->hideColumn(c);
    DirList->header()->hide();
    auto* filterRow = new QHBoxLayout;
    GradientLabel1 = new QLabel(tr("ファイルの種類："), folderBox);
    GradientLabel1->setObjectName(QStringLiteral("GradientLabel1"));
    cmbFile = new QComboBox(folderBox);
    cmbFile->setObjectName(QStringLiteral("cmbFile"));
    cmbFile->addItem(QStringLiteral("*.*"));
    cmbFile->setCurrentIndex(0);
    cmbFile->setAccessibleName(tr("ファイルの種類："));
    cmbFile->setAccessibleDescription(tr("一覧に出すファイルの種類"));
    GradientLabel1->setBuddy(cmbFile);
    filterRow->addWidget(GradientLabel1);
    filterRow->addWidget(cmbFile, 1);
    fl->addWidget(cmbDrive);
    fl->addWidget(DirList, 1);
    fl->addLayout(filterRow);
    layout->addWidget(folderBox, 1);

    auto* fileBox = new QGroupBox(tr("ファイルを選択してください"), this);
    FilePanel = fileBox;
    FilePanel->setObjectName(QStringLiteral("FilePanel"));
    auto* fb = new QVBoxLayout(fileBox);
    listFile = new QListWidget(fileBox);
    listFile->setObjectName(QStringLiteral("listFile"));
    listFile->setAccessibleName(tr("ファイル"));
    listFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* tickRow = new QHBoxLayout;
    btnSelect = new QPushButton(tr("全選択"), fileBox);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnClear = new QPushButton(tr("全解除"), fileBox);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    tickRow->addWidget(btnSelect);
    tickRow->addWidget(btnClear);
    tickRow->addStretch(1);
    SelectList = new QListWidget(fileBox);
    SelectList->setObjectName(QStringLiteral("SelectList"));
    SelectList->hide();
    fb->addWidget(listFile, 1);
    fb->addLayout(tickRow);
    layout->addWidget(fileBox, 1);

    OKPanel = new QWidget(this);
    OKPanel->setObjectName(QStringLiteral("OKPanel"));
    auto* ok = new QHBoxLayout(OKPanel);
    btOK = new QPushButton(QStringLiteral("OK"), OKPanel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancel = new QPushButton(tr("キャンセル"), OKPanel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    ok->addStretch(1);
    ok->addWidget(btOK);
    ok->addWidget(btCancel);
    layout->addWidget(OKPanel);

    // activated fires only for a user's choice, so filling the combo does not change the folder.
    connect(cmbDrive, &QComboBox::activated, this, &TfrmProject::driveChanged);
    connect(DirList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    // m_folder must be set before the refill, because fillFiles reads it.
                    m_folder = m_dirs->filePath(current);
                    DirListChange();
                }
            });
    connect(cmbFile, &QComboBox::currentIndexChanged, this, &TfrmProject::cmbChange);
    connect(listFile, &QListWidget::itemChanged, this, &TfrmProject::CountCheck);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmProject::btnSelectClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmProject::btnClearClick);
    connect(btOK, &QPushButton::clicked, this, &TfrmProject::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &TfrmProject::rejected);

    // The list is still empty here, so OK starts disabled.
    CountCheck();
}

void TfrmProject::setFolder(const QString& folder) {
    m_folder = folder;
    const QModelIndex index = m_dirs->index(folder);
    if (index.isValid()) {
        // With the selection model's signals blocked, the tree's currentChanged handler does not
        // run a second fillFiles. m_folder is kept even when the tree has no index for the folder
        // yet.
        const QSignalBlocker block(DirList->selectionModel());
        DirList->setCurrentIndex(index);
        DirList->scrollTo(index);
    }
    fillFiles();
}

void TfrmProject::driveChanged() {
    const QString root = cmbDrive->currentData().toString();
    // An entry with no root in its data leaves the folder unchanged.
    if (!root.isEmpty())
        setFolder(root);
}

void TfrmProject::DirListChange() {
    // The directory list drives the file list.
    fillFiles();
}

void TfrmProject::fillFiles() {
    // Blocking itemChanged while the list is rebuilt keeps CountCheck from running once per item.
    // It runs once at the end.
    const QSignalBlocker block(listFile);
    listFile->clear();
    const WildcardMatcher match(Filter);
    QFileIconProvider icons;
    const QIcon fileIcon = icons.icon(QFileIconProvider::File);
    for (const QString& name : filesIn(m_folder, match)) {
        auto* item = new QListWidgetItem(fileIcon, displayFileName(name), listFile);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    CountCheck();
}

void TfrmProject::CountCheck() {
    bool ticked = false;
    // The loop stops at the first ticked item.
    for (int i = 0; i < listFile->count() && !ticked; ++i)
        ticked = listFile->item(i)->checkState() == Qt::Checked;
    btOK->setEnabled(ticked);
}

void TfrmProject::btnSelectClick() {
    {
        // The signals stay blocked only for this inner scope, so CountCheck runs once after every
        // item has changed.
        const QSignalBlocker block(listFile);
        for (int i = 0; i < listFile->count(); ++i)
            listFile->item(i)->setCheckState(Qt::Checked);
    }
    CountCheck();
}

void TfrmProject::btnClearClick() {
    {
        const QSignalBlocker block(listFile);
        for (int i = 0; i < listFile->count(); ++i)
            listFile->item(i)->setCheckState(Qt::Unchecked);
    }
    CountCheck();
}

void TfrmProject::cmbChange() {
    // Only index 0 sets the pattern. Any other index leaves Filter as it was, and the list is
    // still refilled.
    if (cmbFile->currentIndex() == 0)
        Filter = QStringLiteral("*.*");
    fillFiles();
}

void TfrmProject::FormShow() {
    // The folder tree is read from the first showing on, not at start-up.
    if (m_dirs->rootPath() != QDir::rootPath())
        m_dirs->setRootPath(QDir::rootPath());
    // With no folder chosen yet, the home folder is listed.
    if (m_folder.isEmpty())
        setFolder(QDir::homePath());
    // Each showing refills the list, so ticks from a previous showing are lost.
    cmbChange();
    CountCheck();
}

void TfrmProject::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TfrmProject::btOKClick() {
    // SelectList and FCount are rebuilt from scratch on every OK, so earlier selections do not
    // pile up.
    FCount = 0;
    SelectList->clear();
    for (int i = 0; i < listFile->count(); ++i) {
        if (listFile->item(i)->checkState() == Qt::Checked) {
            SelectList->addItem(listFile->item(i)->text());
            ++FCount;
        }
    }
    // accepted is emitted only after SelectList is filled, so handlers can call selectedNames.
    Q_EMIT accepted();
}

QStringList TfrmProject::selectedNames() const {
    QStringList names;
    for (int i = 0; i < SelectList->count(); ++i)
        names.append(SelectList->item(i)->text());
    return names;
}
