// Folder analysis and model detection: the window parts around the
// widget-free operations.
#include "app/Main.h"

#include "db/Identifier.h"
#include "ops/FolderAnalysis.h"
#include "ops/ModelDetection.h"
#include "views/DispFolderAnal.h"
#include "views/DispQXModel.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"

#include <QLabel>
#include <QListWidget>

namespace {
const QString SwitchTab = QStringLiteral("テーブルの切り替え");
}

FolderAnalysis& TMainForm::folderAnalysis() {
    if (!m_folderAnalysis) {
        FolderAnalysisHooks h;
        h.setDockTab = [this](const QString& t) { SetDockTab(t); };
        h.detachResultGrid = [this] {
            if (FF)
                FF->DisconnectGrid();
        };
        h.attachResultGrid = [this] {
            DataSource3->setDataset(ADOTable3.get());
            if (FF)
                FF->ConnectGrid(DataSource3);
        };
        h.showResult = [this] {
            if (FF)
                FF->setTable(ADOTable3.get(), DataSource3);
        };
        h.activatePage = [this](const QString& caption) { activatePage(caption); };
        m_folderAnalysis =
            std::make_shared<FolderAnalysis>(ADOConnection1, *this, *ADOTable3, std::move(h));
    }
    return *m_folderAnalysis;
}

void TMainForm::FolderAnalysys(const QString& HDD) {
    // The disk's records in the browser, in the order the analysis reads them.
    ADOTable1->close();
    ADOTable1->setTableName(HDD);
    ADOTable1->open();
    if (MF) {
        MF->setWindowTitle(HDD);
        MF->setTable(ADOTable1.get(), DataSource1);
    } else {
        HDDTableCreate(HDD);
    }
    FFolderAnal = folderAnalysis().FolderAnalysys(HDD) == FolderAnalysis::Outcome::Finished;
}

bool TMainForm::RegistFolder2(int num, int totalnum, const QString& HDD) {
    return folderAnalysis().RegistFolder2(num, totalnum, HDD);
}

void TMainForm::SearchQXModel(const QString& HDD) {
    ADOTable4->close();
    ADOTable4->setTableName(HDD);
    ADOTable4->open();
    QXModelSerch(HDD);
}

void TMainForm::QXModelSerch(const QString& HDD) {
    TfrmFolderAnal* w = m_forms.frmFolderAnal;
    ModelDetectionHooks h;
    h.setDockTab = [this](const QString& t) { SetDockTab(t); };
    h.detachResultGrids = [this] {
        if (FF)
            FF->DisconnectGrid();
    };
    h.attachResultGrids = [this] {
        DataSource3->setDataset(ADOTable3.get());
        if (FF)
            FF->ConnectGrid(DataSource3);
    };
    h.clearCandidates = [w] { w->ListBox2->clear(); };
    h.addCandidate = [w](const QString& name) {
        auto* item = new QListWidgetItem(name, w->ListBox2);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    };
    h.finished = [w](int count) {
        if (w->ListBox2->count() > 0)
            w->ListBox2->setCurrentRow(0);
        w->setPickupCount(count);
    };
    ModelDetection search(ADOConnection1, *this, *ADOTable3, std::move(h));
    switch (search.QXModelSerch(HDD)) {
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

void TMainForm::QXModelReg(const QString& HDD, bool flag, QListWidget* LBox) {
    if (!flag)
        return;
    const QString MName = HDD + QStringLiteral("Model");
    // A table that could not be made may be another one under that name
    // (a disk "Hostmodel"): nothing is written then.
    if (!CreateModelTable(MName))
        return;
    // The page that shows this table, not merely the newest model page.
    auto* page = qobject_cast<TfrmDispQXModel*>(findPage(MName));
    if (page != nullptr)
        page->DisconnectGrid();
    ADOTable6->close();
    ADOTable6->setTableName(MName);
    ADOTable6->open();
    QStringList entries;
    for (int i = 0; i < LBox->count(); ++i)
        entries.append(LBox->item(i)->text());
    ModelDetection::writeModels(ADOConnection1, *ADOTable6, HDD, entries);
    ADOTable6->first();
    if (page != nullptr)
        page->ConnectGrid();
    information(QStringLiteral("Model登録終了"));
    setStatusText(0, QStringLiteral(" Model登録終了 "));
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
