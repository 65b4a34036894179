// Folder analysis and model detection: the window parts around the
// widget-free operations, which run on a worker thread. Every hook that
// touches a page, a list or a window dataset is carried to the window's thread.
#include "app/Main.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "ops/FolderAnalysis.h"
#include "ops/FolderTree.h"
#include "ops/ModelDetection.h"
#include "ops/TableCreator.h"
#include "ops/WorkerHost.h"
#include "views/CandidateList.h"
#include "views/DispFolderAnal.h"
#include "views/DispQXModel.h"
#include "views/FolderAnal.h"
#include "views/GridSorter.h"
#include "views/HDDFormUnit.h"
#include "views/RowMenu.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QScopeGuard>

#include <utility>

namespace {
const QString SwitchTab = QStringLiteral("テーブルの切り替え");

// Runs fn and keeps a first error from being hidden by a second one.
template <class Fn> void quietly(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception&) {
    }
}
} // namespace

void TMainForm::openFolderDataset(TfrmDispAnal& page, const QString& table) {
    TableDataset& folders = page.ownTable(ADOConnection1).dataset();
    if (folders.isOpen() && sameTableName(folders.tableName(), table))
        return;
    folders.close();
    folders.setTableName(table);
    folders.open();
}

void TMainForm::openFolderPage(const QString& caption) {
    auto* page = qobject_cast<TfrmDispAnal*>(findPage(caption));
    if (page == nullptr) {
        page = new TfrmDispAnal(*this, AdvOfficePager1);
        // Sorted by a header click; folders are no files: the menu copies only.
        new GridSorter(*this, page->Grid2);
        new RowMenu(page->Grid2, {}, this);
        page->setWindowTitle(caption);
        addPage(page);
        activatePage(caption);
    }
    FF = page;
}

void TMainForm::openFromWorker(const std::function<TableDataset*()>& which, const QString& table,
                               Catalog& catalog, WorkerHost& host,
                               const std::function<void(TableDataset&)>& adjust) {
    // The dataset is looked at on the window only: its page may be closed meanwhile.
    QPointer<TableDataset> dataset;
    TableDataset::View view;
    host.onWindow([&] {
        TableDataset* shown = which();
        if (shown == nullptr ||
            (!adjust && shown->isOpen() && sameTableName(shown->tableName(), table)))
            return;
        dataset = shown;
        shown->close();
        shown->setTableName(table);
        if (adjust)
            adjust(*shown);
        view = shown->view();
    });
    if (dataset.isNull())
        return;
    // Only the window changes the dataset: a view changed meanwhile reads its own keys.
    const auto unchanged = [&] {
        return dataset && dataset->view() == view && sameTableName(dataset->tableName(), table);
    };
    // A server takes a while to send the keys of a big table: the first
    // screen is shown meanwhile.
    bool firstShown = false;
    if (catalog.isServer()) {
        std::vector<qint64> first =
            TableDataset::firstRowKeysOf(catalog, table, view, TableDataset::FirstScreenRows);
        host.onWindow([&] {
            if (!unchanged())
                return;
            dataset->openWithRowKeys(std::move(first));
            firstShown = true;
        });
    }
    std::vector<qint64> keys = TableDataset::rowKeysOf(catalog, table, view);
    host.onWindow([&] {
        if (!dataset)
            return;
        if (unchanged() && firstShown && dataset->isOpen())
            dataset->completeRowKeys(std::move(keys));
        else if (unchanged())
            dataset->openWithRowKeys(std::move(keys));
        else if (!dataset->isOpen())
            dataset->open();
    });
}

bool TMainForm::openBrowserDataset(const QString& table,
                                   const std::function<void(TableDataset&)>& adjust) {
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        openFromWorker([this] { return ADOTable1.get(); }, table, catalog, host,
                       adjust ? adjust : [](TableDataset&) {});
    });
    return ADOTable1->isOpen() && sameTableName(ADOTable1->tableName(), table);
}

void TMainForm::FolderAnalysys(const QString& HDD) {
    // A disk another program deleted: said before the browser lets go of
    // the disk it shows.
    ADOConnection1.ensureConnected();
    if (!ADOConnection1.hasTable(HDD))
        throw DbError(tr("テーブル %1 が見つかりません。").arg(HDD));
    // The result page of this run: its own dataset shows the folder table.
    const QPointer<TfrmDispAnal> page = FF;
    FolderAnalysis::Outcome outcome = FolderAnalysis::Outcome::NoRecords;
    QString written; // the folder table the worker ended on, when it made one
    // Filled on the worker as the rows are written; the page's tree afterwards.
    const auto tree = std::make_shared<FolderTree>();
    const auto job = [&](Catalog& catalog, WorkerHost& host) {
        // The disk's records in the browser, in the order the analysis reads
        // them, read again: rows may have been written since they were shown.
        openFromWorker([this] { return ADOTable1.get(); }, HDD, catalog, host,
                       [this](TableDataset& disk) {
                           // In the order the analysis reads them, not as a header sorted them.
                           disk.setSort(QString(), false);
                           if (!MF)
                               disk.setSortById(true);
                       });
        host.onWindow([&] {
            if (MF) {
                MF->setWindowTitle(HDD);
                MF->setTable(ADOTable1.get(), DataSource1);
            } else {
                showDiskPage(HDD);
            }
        });
        TableDataset folders(catalog);
        const auto ended = qScopeGuard([&] {
            if (folders.isOpen())
                written = folders.tableName();
        });
        FolderAnalysisHooks h;
        h.setDockTab = [&host, this](const QString& t) { host.onWindow([&] { SetDockTab(t); }); };
        h.detachResultGrid = [&host, &page, this] {
            host.onWindow([&] {
                if (!page)
                    return;
                page->DisconnectGrid();
                // The table is made anew on the worker's connection: let go of it first.
                page->clearFolderTree();
                page->ownTable(ADOConnection1).dataset().close();
            });
        };
        h.attachResultGrid = [&host, &folders, &page, &catalog, this] {
            openFromWorker(
                [&]() -> TableDataset* {
                    return page ? &page->ownTable(ADOConnection1).dataset() : nullptr;
                },
                folders.tableName(), catalog, host,
                // In ID order, as the result shows it: read here, not on the
                // window's thread (a folder table can be large).
                [](TableDataset& shown) { shown.setSortById(true); });
            host.onWindow([&] {
                if (page)
                    page->ConnectGrid(page->ownTable()->source());
            });
        };
        h.showResult = [&host, &page, this] {
            host.onWindow([&] {
                if (!page)
                    return;
                PageTable& table = page->ownTable(ADOConnection1);
                page->setTable(&table.dataset(), table.source());
            });
        };
        h.activatePage = [&host, this](const QString& caption) {
            host.onWindow([&] { activatePage(caption); });
        };
        FolderAnalysis analysis(catalog, host, folders, std::move(h));
        analysis.setFolderTree(tree.get());
        outcome = analysis.FolderAnalysys(HDD);
    };
    try {
        runOperation(job);
    } catch (...) {
        if (!written.isEmpty() && page)
            quietly([&] { openFolderDataset(*page, written); });
        throw;
    }
    // A cancelled step 3 leaves the records written so far: the page's
    // dataset holds them, its grid stays detached.
    if (!written.isEmpty() && page)
        openFolderDataset(*page, written);
    if (outcome == FolderAnalysis::Outcome::Finished && page)
        page->setFolderTree(ADOConnection1, written, tree);
    FFolderAnal = outcome == FolderAnalysis::Outcome::Finished;
}

void TMainForm::SearchQXModel(const QString& HDD) {
    // Read anew, its keys on a worker: a folder table can hold millions of rows.
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        openFromWorker([this] { return ADOTable4.get(); }, HDD, catalog, host,
                       [](TableDataset&) {});
    });
    QXModelSerch(HDD);
}

void TMainForm::QXModelSerch(const QString& HDD) {
    if (!ADOConnection1.isConnected()) {
        FModelSerace = false;
        return;
    }
    TfrmFolderAnal* w = m_forms.frmFolderAnal;
    CandidateList* list = w->candidates();
    // The result page of the searched table, whose own dataset shows it.
    const QPointer<TfrmDispAnal> page = qobject_cast<TfrmDispAnal*>(findPage(HDD));
    // The worker reads the records in the order the result page shows them.
    const bool byId = !page || page->ownTable(ADOConnection1).dataset().sortById();
    ModelDetection::Outcome outcome = ModelDetection::Outcome::NotConnected;
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        TableDataset folders(catalog);
        folders.setSortById(byId);
        ModelDetectionHooks h;
        h.setDockTab = [&host, this](const QString& t) { host.onWindow([&] { SetDockTab(t); }); };
        h.detachResultGrids = [&host, &page, &HDD, &catalog, this] {
            host.onWindow([&] {
                if (page)
                    page->DisconnectGrid();
            });
            // Usually open on it already since the analysis: kept, not read again.
            openFromWorker(
                [&]() -> TableDataset* {
                    return page ? &page->ownTable(ADOConnection1).dataset() : nullptr;
                },
                HDD, catalog, host);
        };
        h.attachResultGrids = [&host, &page] {
            host.onWindow([&] {
                if (!page)
                    return;
                page->ownTable()->dataset().setFiltered(false);
                page->ConnectGrid(page->ownTable()->source());
            });
        };
        // The list only needs its entries in order: nothing waits for it.
        // They go in batches, one insertion each: hundreds of names posted
        // one by one would be laid out one by one in a single event-loop pass.
        QStringList pending;
        QElapsedTimer sinceSent;
        sinceSent.start();
        const auto send = [&host, list, &pending, &sinceSent] {
            sinceSent.restart();
            if (pending.isEmpty())
                return;
            host.post([list, names = std::exchange(pending, {})] { list->append(names); });
        };
        h.clearCandidates = [&host, list, &pending] {
            pending.clear();
            host.post([list] { list->clear(); });
        };
        h.addCandidate = [&pending, &sinceSent, send](const QString& name) {
            pending.append(name);
            if (pending.size() >= 256 || sinceSent.elapsed() >= 50)
                send();
        };
        h.finished = [&host, w, list, send](int count) {
            send();
            host.post([w, list, count] {
                if (list->rowCount() > 0)
                    w->ListBox2->setCurrentIndex(list->index(0));
                w->setPickupCount(count);
            });
        };
        // Names found before a Cancel or a failure are shown too.
        const auto sendRest = qScopeGuard(send);
        ModelDetection search(catalog, host, folders, std::move(h));
        outcome = search.QXModelSerch(HDD);
    });
    switch (outcome) {
    case ModelDetection::Outcome::Finished:
        FModelSerace = true;
        FModelReg = true;
        break;
    case ModelDetection::Outcome::Cancelled:
        FModelFlag = false;
        FModelSerace = false;
        break;
    case ModelDetection::Outcome::NotConnected:
        FModelSerace = false;
        break;
    }
}

void TMainForm::QXModelReg(const QString& HDD, bool flag, const CandidateList& LBox) {
    if (!flag)
        return;
    const QString MName = HDD + QStringLiteral("Model");
    const QStringList entries = LBox.names();
    // The page that shows this table, not merely the newest model page.
    const QPointer<TfrmDispQXModel> page = qobject_cast<TfrmDispQXModel*>(findPage(MName));
    int written = 0;
    const auto job = [&](Catalog& catalog, WorkerHost& host) {
        // Only a Cancel click made while the names are written stops them.
        host.clearCancel();
        host.onWindow([&] {
            if (!page)
                return;
            page->DisconnectGrid();
            // The table is made anew on the worker's connection: let go of it first.
            if (page->dataset() != nullptr)
                page->dataset()->close();
        });
        // A table that could not be made may be another one under that name
        // (a disk "Hostmodel"): nothing is written then.
        if (!TableCreator(catalog, host).CreateModelTable(MName))
            return;
        TableDataset models(catalog);
        models.setTableName(MName);
        models.open();
        written = ModelDetection::writeModels(catalog, models, HDD, entries, host);
    };
    const auto reopen = [&] {
        if (!page || page->dataset() == nullptr)
            return;
        TableDataset& models = *page->dataset();
        models.close();
        models.setTableName(MName);
        if (isPlainIdentifier(MName) && ADOConnection1.hasTable(MName))
            models.open();
    };
    try {
        runOperation(job);
    } catch (...) {
        quietly(reopen);
        throw;
    }
    reopen();
    if (page) {
        if (page->dataset() != nullptr)
            page->dataset()->first();
        page->ConnectGrid();
    }
    if (written < entries.size()) {
        clearCancel();
        information(QCoreApplication::translate("ModelDetection",
                                                ModelDetection::RegistrationCancelMessage));
        setStatusText(0, QCoreApplication::translate("ModelDetection",
                                                     ModelDetection::RegistrationCancelStatus));
    } else {
        information(
            QCoreApplication::translate("ModelDetection", ModelDetection::RegisteredMessage));
        setStatusText(
            0, QCoreApplication::translate("ModelDetection", ModelDetection::RegisteredStatus));
    }
    SetDockTab(SwitchTab);
}

void TMainForm::QXModelCreate(const QString& lst) {
    const QString MName =
        lst.contains(QStringLiteral("Model")) ? lst : lst + QStringLiteral("Model");
    auto* page = qobject_cast<TfrmDispQXModel*>(findPage(MName));
    const bool added = page == nullptr;
    if (added)
        page = QXModel = new TfrmDispQXModel(*this, AdvOfficePager1);
    // The page's own dataset, on the named table when it exists (a page
    // without one shows nothing under its caption).
    PageTable& table = page->ownTable(ADOConnection1);
    TableDataset& models = table.dataset();
    if (!models.isOpen() || !sameTableName(models.tableName(), MName)) {
        models.close();
        models.setTableName(MName);
        if (isPlainIdentifier(MName) && ADOConnection1.hasTable(MName))
            models.open();
    }
    page->ConnectDataBase(&models, table.source(), MName);
    if (added) {
        addPage(page);
        page->setProperty("tag", AdvOfficePager1->count() - 1);
        page->show();
    }
    activatePage(MName);
    SetDockTab(SwitchTab);
}
