// Switching the browser to another disk, and deleting a disk.
#include "app/Main.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "ops/DiskTables.h"
#include "ops/WorkerHost.h"
#include "views/Deletetable.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"
#include "views/SearchFormUnit.h"
#include "views/Tablechange.h"

#include <QApplication>

namespace {

// The hourglass for the length of a scope, restored on every way out.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() {
        if (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

void TMainForm::TableChange(const QString& HDD) {
    {
        const WaitCursor hourglass;
        // Only the browser's dataset is reopened: dropping the whole
        // connection would also empty the other pages (search results,
        // folder analysis) that read through it.
        ADOConnection1.ensureConnected();
        // A disk dropped by another program: the browser keeps what it shows.
        if (!ADOConnection1.hasTable(HDD))
            throw DbError(tr("テーブル %1 が見つかりません。").arg(HDD));
        // Ordered by ID before the keys are read: the table is read once, on a worker.
        if (!openBrowserDataset(HDD, [](TableDataset& disk) { disk.setSortById(true); }))
            return;
        if (MF.isNull()) {
            showDiskPage(HDD);
        } else {
            MF->setTable(ADOTable1.get(), DataSource1);
            MF->setWindowTitle(HDD);
            MF->Gridfit();
        }
        activatePage(HDD);
    }
    SetDockTab(QStringLiteral("テーブルの切り替え"));
}

void TMainForm::DeleteTable(const QString& HDD) {
    const QString tab = QStringLiteral("テーブルの削除");
    bool releasedBrowser = false;
    // The browser's dataset lets go of the table before it is dropped, so
    // nothing reads a table that is gone.
    auto release = [&] {
        if (ADOTable1->isOpen() && sameTableName(ADOTable1->tableName(), HDD)) {
            ADOTable1->close();
            releasedBrowser = true;
        }
    };
    // Dropped on a worker thread: a large table takes a while to free.
    DiskTables::DropResult result = DiskTables::DropResult::Failed;
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        result = DiskTables(catalog, host).drop(HDD, [&] { host.onWindow(release); });
    });
    if (result == DiskTables::DropResult::Cancelled) {
        SetDockTab(tab);
        return;
    }
    if (result == DiskTables::DropResult::Failed) {
        // The table is still there: it stays listed and shown.
        if (releasedBrowser) {
            ADOTable1->open();
            if (!MF.isNull())
                MF->setRecoreCount(ADOTable1->recordCount());
        }
        SetDockTab(tab);
        return;
    }

    const WaitCursor hourglass;
    for (qsizetype i = FList.size() - 1; i >= 0; --i) {
        if (FList.at(i) == HDD)
            FList.removeAt(i);
    }
    auto refillLists = [this] {
        m_forms.frmFolderAnal->setHDDName(FList);
        m_forms.frmDeletetable->setTableList(FList);
        m_forms.SearchFrm->setHDDName(FList);
        m_forms.formTableChange->setTableList(FList);
        markPartialDisks();
    };
    // The browser goes to the first disk left, or closes when none is.
    auto showFirstDisk = [this] {
        if (!FList.isEmpty()) {
            const QString first = FList.first();
            if (MF.isNull()) {
                HDDTableCreate(first);
            } else {
                if (!openBrowserDataset(first))
                    return;
                MF->setWindowTitle(first);
                // The count follows the table now shown.
                MF->setRecoreCount(ADOTable1->recordCount());
                MF->Gridfit();
            }
        } else {
            ADOTable1->close();
            if (!MF.isNull()) {
                removePage(MF);
                MF->deleteLater();
                MF = nullptr;
            }
        }
    };
    try {
        showFirstDisk();
    } catch (const DbError&) {
        // The table is gone whatever the browser could show: no list offers it.
        refillLists();
        throw;
    }
    refillLists();
    SetDockTab(tab);
}
