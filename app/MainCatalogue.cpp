// The catalogue in use: opening it at start (a server, or the local file
// when the server cannot be reached), naming it, reading its disk lists
// again, and choosing it for the next start.
#include "app/Main.h"

#include "app/CatalogueChoice.h"
#include "db/DbError.h"
#include "db/PgConnection.h"
#include "db/TableKinds.h"
#include "db/mbd.h"
#include "ops/InstanceLock.h"
#include "views/CatalogueDialog.h"
#include "views/Deletetable.h"
#include "views/DiskList.h"
#include "views/FolderAnal.h"
#include "views/SearchFormUnit.h"
#include "views/Splash.h"
#include "views/Tablechange.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QSysInfo>
#include <QTimer>

QString TMainForm::versionCaption() {
    return QStringLiteral("Tobrel") + QStringLiteral("   Ver.") + QStringLiteral(TOBREL_VERSION) +
           QStringLiteral("   OS:") + QSysInfo::prettyProductName();
}

void TMainForm::showCatalogueName() {
    const QString shown = onServer() ? PgConnection::displayAddress(m_location)
                                     : QDir::toNativeSeparators(m_location);
    const QString text = tr("カタログ: ") + shown;
    // Several programs may share a server's catalogue, on several servers:
    // which one this is stays in sight. A file is named on the status bar,
    // where no status text is overwritten.
    setWindowTitle(onServer() ? versionCaption() + QStringLiteral("   ") + text : versionCaption());
    statusBar()->setToolTip(text);
    statusBar()->setAccessibleDescription(text);
}

bool TMainForm::openCatalogueAtStart(TSplash& splash) {
    showCatalogueName();
    if (onServer()) {
        if (ADOConnection1.open(m_location) == Catalog::OpenResult::Opened)
            return true;
        // The question must not hide behind the splash.
        splash.hide();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Tobrel"),
                        ADOConnection1.lastError() + QStringLiteral("\n\n") +
                            tr("このコンピューターのカタログ（%1）を開きますか？")
                                .arg(QDir::toNativeSeparators(localCataloguePath())),
                        QMessageBox::Open | QMessageBox::Close, this);
        box.button(QMessageBox::Open)->setText(tr("ローカルのカタログを開く"));
        box.button(QMessageBox::Close)->setText(tr("終了"));
        box.setDefaultButton(QMessageBox::Open);
        box.setEscapeButton(QMessageBox::Close);
        box.exec();
        if (box.clickedButton() != box.button(QMessageBox::Open)) {
            QTimer::singleShot(0, this, &QWidget::close);
            return false;
        }
        // One program at a time works on a catalogue file.
        auto lock = std::make_unique<InstanceLock>(localCataloguePath());
        if (!lock->tryLock()) {
            warning(lock->refusalText());
            QTimer::singleShot(0, this, &QWidget::close);
            return false;
        }
        if (!lock->takeOverText().isEmpty())
            setStatusText(0, lock->takeOverText());
        m_localLock = std::move(lock);
        m_location = localCataloguePath();
        showCatalogueName();
    }
    // A compaction killed or failed on a full disk leaves its copy and
    // journal; nothing else writes them, and this program holds the lock.
    removeCompactionLeftovers(databasePath(), temporaryPath());
    // Through a symbolic link, the file it leads to is the catalogue (a
    // dangling link: the catalogue is created where it leads).
    switch (ADOConnection1.open(catalogueFileOf(databasePath()))) {
    case Catalog::OpenResult::Opened:
    case Catalog::OpenResult::Created:
        return true;
    case Catalog::OpenResult::NotADatabase:
        // The file is left as it is, and is not compacted on close either.
        throw DbError(ADOConnection1.lastError());
    case Catalog::OpenResult::Failed:
        break;
    }
    throw DbError(tr("%1 を開けません: %2")
                      .arg(QDir::toNativeSeparators(databasePath()), ADOConnection1.lastError()));
}

void TMainForm::refreshDiskLists(bool quiet) {
    // During an operation the lists stay as they are: its end reads them.
    if (!m_catalogReady || m_closing || operationRunning() || m_handlerDepth > 0)
        return;
    QStringList names;
    try {
        ADOConnection1.ensureConnected();
        names = diskTableNames(ADOConnection1.tableNames());
    } catch (const DbError& e) {
        if (quiet)
            setStatusText(0, e.text());
        else
            showError(e);
        return;
    }
    FList = names;
    m_listsStale = false;
    if (m_listRetry != nullptr)
        m_listRetry->stop();
    DiskList::refresh(TableCombo, FList);
    DiskList::refresh(m_forms.frmFolderAnal->cmbHDDName, FList);
    DiskList::refresh(m_forms.frmDeletetable->TableCombo, FList);
    DiskList::refresh(m_forms.SearchFrm->TableCombo, FList);
    DiskList::refresh(m_forms.formTableChange->TableCombo, FList);
    try {
        markPartialDisks();
    } catch (const DbError&) {
        // Only the notes on unfinished disks are missing.
    }
}

void TMainForm::CatalogueLocationClick() {
    guard([this] {
        // What the next start opens: the remembered server, else the one in
        // use (the command line's), else the local file.
        const QString stored = CatalogueChoice::stored(m_options.settingsFile);
        const QString inUse = onServer() ? PgConnection::displayAddress(m_location)
                                         : QDir::toNativeSeparators(m_location);
        QString next = PgConnection::isServerAddress(stored) ? stored : QString();
        // A password given on the command line is neither shown nor kept.
        if (stored.isEmpty() && onServer())
            next = CatalogueChoice::holdsPassword(m_location)
                       ? PgConnection::displayAddress(m_location)
                       : m_location;
        CatalogueDialog dialog(QDir::toNativeSeparators(localCataloguePath()), inUse, next,
                               &CatalogueChoice::refusal, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QString chosen = dialog.address();
        CatalogueChoice::store(m_options.settingsFile, chosen);
        if (chosen != (onServer() ? m_location : QString()))
            information(tr("カタログの場所を保存しました。次回の起動から使われます。"));
    });
}
