// Folder analysis and model detection: the window parts around the
// widget-free operations, which run on a worker thread. Every hook that
// touches a page, a list or a window dataset is carried to the window's thread.
#include "app/Main.h"

#include "db/Identifier.h"
#include "ops/FolderAnalysis.h"
#include "ops/ModelDetection.h"
#include "ops/TableCreator.h"
#include "ops/WorkerHost.h"
#include "views/CandidateList.h"
#include "views/DispFolderAnal.h"
#include "views/DispQXModel.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"

#include <QLabel>
#include <QListView>
#include <QScopeGuard>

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

void TMainForm::openFolderDataset(const QString& table) {
    if (ADOTable3->isOpen() && sameTableName(ADOTable3->tableName(), table))
        return;
    ADOTable3->close();
    ADOTable3->setTableName(table);
    ADOTable3->open();
}

void TMainForm::openFolderDataset(const QString& table, const TableDataset::View& view,
                                  std::vector<qint64> keys) {
    if (ADOTable3->isOpen() && sameTableName(ADOTable3->tableName(), table))
        return;
    ADOTable3->close();
    ADOTable3->setTableName(table);
    ADOTable3->setSortById(view.sortById);
    if (ADOTable3->view() == view)
        ADOTable3->openWithRowKeys(std::move(keys));
    else
        ADOTable3->open();
}

void TMainForm::FolderAnalysys(const QString& HDD) {
    // The disk's records in the browser, in the order the analysis reads them.
    // Their keys are read on the worker: a disk of millions does not hold the window.
    const TableDataset::View browserView = ADOTable1->view();
    const auto showDisk = [&](std::vector<qint64> keys) {
        ADOTable1->close();
        ADOTable1->setTableName(HDD);
        // Reordered or filtered meanwhile: the keys no longer fit.
        if (ADOTable1->view() == browserView)
            ADOTable1->openWithRowKeys(std::move(keys));
        else
            ADOTable1->open();
        if (MF) {
            MF->setWindowTitle(HDD);
            MF->setTable(ADOTable1.get(), DataSource1);
        } else {
            HDDTableCreate(HDD);
        }
    };
    // The result page shows the folder rows by ID (its setTable orders them so).
    TableDataset::View folderView = ADOTable3->view();
    folderView.sortById = true;
    FolderAnalysis::Outcome outcome = FolderAnalysis::Outcome::NoRecords;
    QString written; // the folder table the worker ended on, when it made one
    const auto job = [&](Catalog& catalog, WorkerHost& host) {
        std::vector<qint64> keys = TableDataset::rowKeysOf(catalog, HDD, browserView);
        host.onWindow([&] { showDisk(std::move(keys)); });
        TableDataset folders(catalog);
        const auto ended = qScopeGuard([&] {
            if (folders.isOpen())
                written = folders.tableName();
        });
        FolderAnalysisHooks h;
        h.setDockTab = [&host, this](const QString& t) { host.onWindow([&] { SetDockTab(t); }); };
        h.detachResultGrid = [&host, this] {
            host.onWindow([this] {
                if (FF)
                    FF->DisconnectGrid();
                // The table is made anew on the worker's connection: let go of it first.
                ADOTable3->close();
            });
        };
        h.attachResultGrid = [&host, &folders, &catalog, &folderView, this] {
            // Keys of a table of millions are read here, not on the window's thread.
            const QString table = folders.tableName();
            std::vector<qint64> keys = TableDataset::rowKeysOf(catalog, table, folderView);
            host.onWindow([&] {
                openFolderDataset(table, folderView, std::move(keys));
                DataSource3->setDataset(ADOTable3.get());
                if (FF)
                    FF->ConnectGrid(DataSource3);
            });
        };
        h.showResult = [&host, this] {
            host.onWindow([this] {
                if (FF)
                    FF->setTable(ADOTable3.get(), DataSource3);
            });
        };
        h.activatePage = [&host, this](const QString& caption) {
            host.onWindow([&] { activatePage(caption); });
        };
        FolderAnalysis analysis(catalog, host, folders, std::move(h));
        outcome = analysis.FolderAnalysys(HDD);
    };
    try {
        runOperation(job);
    } catch (...) {
        if (!written.isEmpty())
            quietly([&] { openFolderDataset(written); });
        throw;
    }
    // A cancelled step 3 leaves the records written so far: the dataset
    // holds them, the result grid stays detached.
    if (!written.isEmpty())
        openFolderDataset(written);
    FFolderAnal = outcome == FolderAnalysis::Outcome::Finished;
}

void TMainForm::SearchQXModel(const QString& HDD) {
    ADOTable4->close();
    ADOTable4->setTableName(HDD);
    if (!ADOConnection1.isConnected())
        ADOTable4->open();
    QXModelSerch(HDD, ADOTable4.get());
}

void TMainForm::QXModelSerch(const QString& HDD, TableDataset* alsoOpen) {
    if (!ADOConnection1.isConnected()) {
        FModelSerace = false;
        return;
    }
    TfrmFolderAnal* w = m_forms.frmFolderAnal;
    CandidateList* list = w->candidates();
    // The worker reads the records in the order the result page shows them.
    const bool byId = ADOTable3->sortById();
    const TableDataset::View alsoView =
        alsoOpen != nullptr ? alsoOpen->view() : TableDataset::View{};
    ModelDetection::Outcome outcome = ModelDetection::Outcome::NotConnected;
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        if (alsoOpen != nullptr) {
            std::vector<qint64> keys = TableDataset::rowKeysOf(catalog, HDD, alsoView);
            host.onWindow([&] {
                if (alsoOpen->view() == alsoView)
                    alsoOpen->openWithRowKeys(std::move(keys));
                else
                    alsoOpen->open();
            });
        }
        TableDataset folders(catalog);
        folders.setSortById(byId);
        ModelDetectionHooks h;
        h.setDockTab = [&host, this](const QString& t) { host.onWindow([&] { SetDockTab(t); }); };
        h.detachResultGrids = [&host, &HDD, this] {
            host.onWindow([&] {
                if (FF)
                    FF->DisconnectGrid();
                // Usually open on it already since the analysis: kept, not read again.
                openFolderDataset(HDD);
            });
        };
        h.attachResultGrids = [&host, this] {
            host.onWindow([this] {
                ADOTable3->setFiltered(false);
                DataSource3->setDataset(ADOTable3.get());
                if (FF)
                    FF->ConnectGrid(DataSource3);
            });
        };
        // The list only needs its entries in order: nothing waits for it.
        h.clearCandidates = [&host, list] { host.post([list] { list->clear(); }); };
        h.addCandidate = [&host, list](const QString& name) {
            host.post([list, name] { list->append(name); });
        };
        h.finished = [&host, w, list](int count) {
            host.post([w, list, count] {
                if (list->rowCount() > 0)
                    w->ListBox2->setCurrentIndex(list->index(0));
                w->setPickupCount(count);
            });
        };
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
            if (page)
                page->DisconnectGrid();
            // The table is made anew on the worker's connection: let go of it first.
            ADOTable6->close();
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
        ADOTable6->close();
        ADOTable6->setTableName(MName);
        if (isPlainIdentifier(MName) && ADOConnection1.hasTable(MName))
            ADOTable6->open();
    };
    try {
        runOperation(job);
    } catch (...) {
        quietly(reopen);
        throw;
    }
    reopen();
    ADOTable6->first();
    if (page)
        page->ConnectGrid();
    if (written < entries.size()) {
        clearCancel();
        information(QString::fromUtf8(ModelDetection::RegistrationCancelMessage));
        setStatusText(0, QString::fromUtf8(ModelDetection::RegistrationCancelStatus));
    } else {
        information(QString::fromUtf8(ModelDetection::RegisteredMessage));
        setStatusText(0, QString::fromUtf8(ModelDetection::RegisteredStatus));
    }
    SetDockTab(SwitchTab);
}

void TMainForm::QXModelCreate(const QString& lst) {
    const QString MName =
        lst.contains(QStringLiteral("Model")) ? lst : lst + QStringLiteral("Model");
    // Without a registration just before, the dataset may hold another
    // table: open the named one when it exists, otherwise show nothing.
    if (!ADOTable6->isOpen() || !sameTableName(ADOTable6->tableName(), MName)) {
        ADOTable6->close();
        if (isPlainIdentifier(MName) && ADOConnection1.hasTable(MName)) {
            ADOTable6->setTableName(MName);
            ADOTable6->open();
        }
    }
    DataSource6->setDataset(ADOTable6.get());
    auto* page = qobject_cast<TfrmDispQXModel*>(findPage(MName));
    if (page != nullptr) {
        page->ConnectDataBase(ADOTable6.get(), DataSource6, MName);
    } else {
        QXModel = new TfrmDispQXModel(*this, AdvOfficePager1);
        QXModel->ConnectDataBase(ADOTable6.get(), DataSource6, MName);
        addPage(QXModel);
        QXModel->setProperty("tag", AdvOfficePager1->count() - 1);
        QXModel->show();
    }
    activatePage(MName);
    SetDockTab(SwitchTab);
}
