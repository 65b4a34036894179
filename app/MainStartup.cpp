// Start-up and shutdown of the main window.
#include "app/Main.h"

#include "db/DbError.h"
#include "db/TableKinds.h"
#include "db/mbd.h"
#include "ops/DiscardedTables.h"
#include "ops/InstanceLock.h"
#include "ops/SearchIndex.h"
#include "ops/SearchIndexer.h"
#include "ops/WorkerThread.h"
#include "views/Deletetable.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"
#include "views/Splash.h"
#include "views/Tablechange.h"
#include "views/UpdateWizard.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStatusBar>

#ifndef TOBREL_UPDATE_LOCATION
#define TOBREL_UPDATE_LOCATION ""
#endif

void TMainForm::runUpdateWizard() {
    TUpdateWizard wizard(m_options.folder, QStringLiteral(TOBREL_UPDATE_LOCATION),
                         QStringLiteral(TOBREL_VERSION), this);
    wizard.exec();
}

void TMainForm::setSplashProgress(TSplash* splash, int percent) {
    splash->setProgress(percent);
    Q_EMIT splashProgressChanged(percent);
}

QString TMainForm::temporaryPath() const {
    return QFileInfo(databasePath()).dir().filePath(QStringLiteral("temp.mdb"));
}

void TMainForm::FormShow() {
    if (m_options.updateWizard)
        runUpdateWizard();

    // The splash closes when the sequence ends, on an error too: a splash
    // left over the window would hide the error message.
    TSplash splash(QStringLiteral(TOBREL_VERSION));
    splash.show();
    splash.repaint();
    wait100ms();

    // Said first, so that it stays also when the catalogue fails to open.
    if (!m_options.startupNotice.isEmpty())
        setStatusText(0, m_options.startupNotice);
    FList.clear();
    m_catalogReady = false;
    if (!openCatalogueAtStart(splash))
        return;
    m_catalogReady = true;
    try {
        // Another program may have dropped an index and left its triggers,
        // which would refuse every write to their disk.
        (void)SearchIndex(ADOConnection1).repair();
    } catch (const DbError&) {
    }
    // Tables a closed or killed run renamed aside and did not drop.
    sweepDiscardedTables();

    // Disk tables in the catalogue's listing order; folder, model and
    // all-disk search tables are not listed.
    FList = diskTableNames(ADOConnection1.tableNames());
    TableCombo->clear();
    TableCombo->addItems(FList);
    if (!FList.isEmpty()) {
        TableCombo->setCurrentIndex(0);
        ADOTable1->setTableName(FList.first());
        DataSource1->setDataset(ADOTable1.get());
        ADOTable1->open();
        ADOTable1->first();
    }
    wait100ms();
    setSplashProgress(&splash, 30);

    dockTool(m_forms.SetupHDDfrm);
    dockTool(m_forms.SearchFrm);
    m_forms.SearchFrm->setTableList(FList);
    dockTool(m_forms.formTableChange);
    m_forms.formTableChange->setTableList(FList);
    if (!FList.isEmpty())
        HDDTableCreate(FList.first());
    wait100ms();
    setSplashProgress(&splash, 50);

    dockTool(m_forms.frmDeletetable);
    if (!FList.isEmpty())
        m_forms.frmDeletetable->setTableList(FList);
    // The folder analysis window has no other way in: it is the fifth tab.
    dockTool(m_forms.frmFolderAnal);
    m_forms.frmFolderAnal->setHDDName(FList);
    markPartialDisks();

    setSplashProgress(&splash, 100);
    activateWindow();
    // Not finish(this): that waits up to a second for the window, which is
    // being shown by this very sequence.
    splash.close();
    restoreDockLayout();
    SetDockTab(QStringLiteral("自動登録"));
}

void TMainForm::FormClose() {
    if (m_closing)
        return;
    m_closing = true;
    // A local file taken at start, when its server could not be reached,
    // is free again once closed (and compacted).
    const auto unlock = qScopeGuard([this] { m_localLock.reset(); });
    // A build step under way ends first: the compaction needs the file to itself.
    m_searchIndexer.reset();
    ADOConnection1.disconnect();
    // A file that did not open as a catalogue at start is not ours to
    // rewrite; a server keeps its tables in shape itself, for every program
    // that shares them.
    if (!m_catalogReady || onServer())
        return;
    try {
        // On a worker thread, so the window repaints and says what it does;
        // nothing in it can be used meanwhile.
        setEnabled(false);
        setStatusText(0, tr(" カタログを最適化しています..... "));
        const QString path = databasePath();
        const QString temporary = temporaryPath();
        runOnWorkerThread([&] {
            // Tables renamed aside and not dropped yet are not copied.
            DiscardedTables::dropAllIn(path);
            compactCatalogFile(path, temporary);
        });
        setStatusText(0, QString());
    } catch (const DbError& e) {
        // The catalogue is untouched; the program still closes, or a
        // catalogue in a read-only folder could never be closed.
        showError(DbError(tr("カタログのコンパクト化に失敗しました。"
                             "カタログは元のまま残っています。\n%1")
                              .arg(e.text())));
    } catch (const std::exception& e) {
        showError(e);
    }
}

// The hidden page of model controls is not built (nothing reaches it), so there is
// nothing to lay out here; the pages lay themselves out.
void TMainForm::FormResize() {}
