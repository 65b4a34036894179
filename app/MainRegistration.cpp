// The scan run and the writing of a disk's records; the work itself is done
// by ScanRun and Registration, the window parts here.
#include "app/Main.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/TableKinds.h"
#include "ops/DiskFacts.h"
#include "ops/Registration.h"
#include "ops/RegistrationFacts.h"
#include "ops/ScanRun.h"
#include "ops/SearchIndex.h"
#include "ops/WorkerHost.h"
#include "views/Deletetable.h"
#include "views/DiskFactsText.h"
#include "views/FolderAnal.h"
#include "views/HDDFormUnit.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"
#include "views/Tablechange.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QTabWidget>
#include <QTimer>

#include <utility>

namespace {
const QString SetupTab = QStringLiteral("自動登録");
constexpr int ListRetryMs = 2000;
constexpr auto ListsNotRefreshed = QT_TRANSLATE_NOOP(
    "TMainForm",
    "登録したレコードは書き込まれていますが、ディスクの一覧を今は読み直せませんでした。"
    "一覧は読めるようになりしだい更新します。");
} // namespace

ScanChoices TMainForm::registeredChoices() const {
    const TSetupHDDfrm* setup = m_forms.SetupHDDfrm;
    return {setup->getregistMode(), setup->getDrivename(), setup->getpath(), setup->getFilter()};
}

void TMainForm::AutoRegistration() {
    TSetupHDDfrm* setup = m_forms.SetupHDDfrm;
    clearCancel();
    if (!FilesProcess1) {
        FilesProcess1 = std::make_unique<TFilesProcess>();
        FilesProcess1->setFileProcessCallback(
            [this](TFilesProcess* Sender, const QString& FileName, qint64 Progress, bool& Abort) {
                return FilesProcess1FileProcessCallback(Sender, FileName, Progress, Abort);
            });
    }
    WorkerHost host(this, *this, fCancel);
    ScanRun run(*FilesProcess1, *m_detection, host,
                [this](const QString& caption) { setWindowTitle(caption); });
    // Saved first, so that every way out puts back the caption seen before.
    FOldcaption = windowTitle();
    const auto complete = [&] {
        m_scanRun = nullptr;
        run.finish();
        ListBox1->show();
        setWindowTitle(FOldcaption);
        setup->setCancelFlag(false);
        setup->setRegistFlag(true);
        clearCancel();
        SetDockTab(SetupTab);
    };
    try {
        ListBox1->hide();
        setup->setRegistFlag(false);
        const ScanChoices choices = registeredChoices();
        // A count of unreadable folders belongs to the scan that showed it.
        if (statusText(2).startsWith(ScanRun::unreadableStatus(0).chopped(1)))
            setStatusText(2, QString());
        run.begin();
        AdvOfficePager1->setCurrentIndex(0);
        m_scanRun = &run;
        runWork([&] { run.execute(choices, FOldcaption); });
    } catch (...) {
        complete();
        throw;
    }
    complete();
}

bool TMainForm::FilesProcess1FileProcessCallback(TFilesProcess* Sender, const QString& FileName,
                                                 qint64 Progress, bool& Abort) {
    Q_UNUSED(Sender);
    Q_UNUSED(Progress);
    if (m_scanRun == nullptr) {
        Abort = fCancel;
        return true;
    }
    return m_scanRun->fileFound(FileName, Abort);
}

void TMainForm::SelectRegHDDMode() {
    if (m_forms.SetupHDDfrm->getAppendMode()) {
        AppendHDD();
        DispAppendHDD();
    } else {
        RegistHDDSQL();
        DispHDDSQL();
    }
    SetDockTab(SetupTab);
}

bool TMainForm::rebuildDiskLists(const QString& HDDName) {
    QStringList names;
    try {
        // Disk tables only: AllHDDSearch is left out as well, so that an
        // all-disk search never copies its own results.
        names = diskTableNames(ADOConnection1.tableNames());
    } catch (const DbError& e) {
        m_listsStale = true;
        m_listError = e.text();
        if (m_listRetry == nullptr) {
            m_listRetry = new QTimer(this);
            m_listRetry->setInterval(ListRetryMs);
            connect(m_listRetry, &QTimer::timeout, this, &TMainForm::retryDiskLists);
        }
        m_listRetry->start();
        return false;
    }
    m_listsStale = false;
    if (m_listRetry != nullptr)
        m_listRetry->stop();
    FList = names;
    TableCombo->clear();
    TableCombo->addItems(FList);
    const int last = FList.lastIndexOf(HDDName);
    TableCombo->setCurrentIndex(last >= 0 ? last : (FList.isEmpty() ? -1 : 0));
    markPartialDisks();
    return true;
}

void TMainForm::handDiskLists() {
    m_forms.frmFolderAnal->setHDDName(FList);
    m_forms.frmDeletetable->setTableList(FList);
    m_forms.SearchFrm->setHDDName(FList);
    m_forms.formTableChange->setTableList(FList);
    markPartialDisks();
}

void TMainForm::markPartialDisks() {
    const QList<DiskFacts> partial = DiskFactsTable(ADOConnection1).partialDisks();
    const QList<QComboBox*> lists{
        TableCombo,
        m_forms.formTableChange != nullptr ? m_forms.formTableChange->TableCombo : nullptr,
        m_forms.SearchFrm != nullptr ? m_forms.SearchFrm->TableCombo : nullptr,
        m_forms.frmDeletetable != nullptr ? m_forms.frmDeletetable->TableCombo : nullptr,
        m_forms.frmFolderAnal != nullptr ? m_forms.frmFolderAnal->cmbHDDName : nullptr};
    for (QComboBox* combo : lists) {
        for (int i = 0; combo != nullptr && i < combo->count(); ++i) {
            const QString name = combo->itemText(i);
            const auto it = std::find_if(partial.begin(), partial.end(), [&](const DiskFacts& f) {
                return sameTableName(f.disk, name);
            });
            const QVariant note =
                it == partial.end() ? QVariant() : QVariant(DiskFactsText::partialNote(*it));
            combo->setItemData(i, note, Qt::ToolTipRole);
            combo->setItemData(i, note, Qt::AccessibleDescriptionRole);
        }
    }
}

void TMainForm::retryDiskLists() {
    // Not under a running operation or an open message box: the lists
    // change between two things the user does, never inside one.
    if (!m_listsStale || m_handlerDepth > 0 || QApplication::activeModalWidget() != nullptr)
        return;
    if (rebuildDiskLists(TableCombo->currentText()))
        handDiskLists();
}

void TMainForm::RegistHDDSQL() {
    AdvOfficePager1->setCurrentIndex(0);
    const QString name = m_forms.SetupHDDfrm->getHDDName();
    // The table is made anew on the worker's connection: the browser lets go of it first.
    if (ADOTable1->isOpen() && sameTableName(ADOTable1->tableName(), name))
        ADOTable1->close();
    m_regTableReady = false;
    m_registeredKeys.reset();
    // The browser shows the disk by ID afterwards.
    m_registeredView = ADOTable1->view();
    m_registeredView.sortById = true;
    if (!sameTableName(ADOTable1->tableName(), name)) {
        // A sort belongs to the table it was chosen on.
        m_registeredView.sortColumn.clear();
        m_registeredView.sortDescending = false;
    }
    bool listsRead = true;
    const ScanChoices choices = registeredChoices();
    const QString replaceable = m_forms.SetupHDDfrm->getReplaceTable();
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        TableDataset table(catalog);
        Registration reg(catalog, host, *m_detection, table);
        reg.setReplaceable(replaceable);
        reg.setSelectTab([&host, this] { host.onWindow([this] { SetDockTab(SetupTab); }); });
        RegistrationFacts facts(catalog, name, choices, m_options.deviceLinks, false);
        facts.attach(reg);
        const Registration::Outcome outcome = reg.registNew(name);
        facts.ended(outcome);
        FTableCount = reg.tableCountBefore();
        m_regTableReady = outcome != Registration::Outcome::NotStarted;
        if (outcome == Registration::Outcome::Finished ||
            outcome == Registration::Outcome::Failed) {
            host.onWindow([&] {
                repaint();
                listsRead = rebuildDiskLists(name);
            });
        }
        // The records are committed: the end is reported as such, and lists
        // that could not be read just now are a matter of their own.
        if (outcome == Registration::Outcome::Finished)
            reg.completeNew();
        // A disk of millions is not read again on the window's thread.
        if (m_regTableReady) {
            try {
                m_registeredKeys = TableDataset::rowKeysOf(catalog, name, m_registeredView);
            } catch (const DbError&) {
                m_registeredKeys.reset();
            }
        }
    });
    if (m_regTableReady)
        m_forms.SetupHDDfrm->setRegisteredTable(name);
    if (!listsRead)
        warning(tr(ListsNotRefreshed) + u'\n' + m_listError);
    // After the end message: the index is built while the window is in use.
    if (m_regTableReady)
        requestSearchIndex({name});
}

void TMainForm::DispHDDSQL() {
    TSetupHDDfrm* setup = m_forms.SetupHDDfrm;
    if (!m_regTableReady) {
        setup->setCancelFlag(false);
        return;
    }
    const QString name = setup->getHDDName();
    // Lists that could not be read at the end of the registration: the
    // message box just closed may have given the other program time.
    if (m_listsStale)
        (void)rebuildDiskLists(name);
    if (FTableCount > 0 && MF) {
        ADOTable1->close();
        ADOTable1->setTableName(name);
        ADOTable1->setSortById(true);
        std::optional<std::vector<qint64>> keys = std::exchange(m_registeredKeys, std::nullopt);
        if (keys && ADOTable1->view() == m_registeredView)
            ADOTable1->openWithRowKeys(std::move(*keys));
        else
            ADOTable1->open();
        MF->setTable(ADOTable1.get(), DataSource1);
        MF->Gridfit();
        MF->setRecoreCount(ADOTable1->recordCount());
        MF->setWindowTitle(name);
        handDiskLists();
    } else {
        // A name that is not a disk table's (…Folders, …Model) stays out of
        // the lists here too, as the list rebuild leaves it out.
        if (isDiskTableName(name)) {
            if (!FList.contains(name))
                FList.append(name);
            m_forms.formTableChange->setTableName(name);
            m_forms.SearchFrm->setTableName(name);
            m_forms.frmDeletetable->setTableName(name);
            m_forms.frmFolderAnal->setTableName(name);
        }
        HDDTableCreate(name);
        MF->setRecoreCount(ADOTable1->recordCount());
        MF->setWindowTitle(name);
        markPartialDisks();
    }
    activatePage(name);
    setup->setCancelFlag(false);
}

void TMainForm::AppendHDD() {
    AdvOfficePager1->setCurrentIndex(0);
    const QString name = m_forms.SetupHDDfrm->getHDDName();
    const ScanChoices choices = registeredChoices();
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        TableDataset table(catalog);
        Registration reg(catalog, host, *m_detection, table);
        reg.setSelectTab([&host, this] {
            host.onWindow([this] {
                m_forms.SetupHDDfrm->setCancelFlag(false);
                SetDockTab(SetupTab);
            });
        });
        // The added rows are indexed afterwards, not one by one as written.
        SearchIndex(catalog).suspend(name);
        RegistrationFacts facts(catalog, name, choices, m_options.deviceLinks, true);
        facts.attach(reg);
        facts.ended(reg.append(name));
    });
    m_forms.SetupHDDfrm->setCancelFlag(false);
    requestSearchIndex({name});
}

void TMainForm::DispAppendHDD() {
    const QString name = m_forms.SetupHDDfrm->getHDDName();
    // The records were written on the worker's connection: the browser's
    // dataset shows the disk with all of them.
    if (isPlainIdentifier(name) && ADOConnection1.hasTable(name)) {
        if (!openBrowserDataset(name, [](TableDataset& disk) { disk.setSortById(true); }))
            return;
    } else {
        ADOTable1->setSortById(true);
    }
    if (!MF) {
        // No browser yet (the catalogue held no listed disk): show the table.
        HDDTableCreate(name);
    }
    MF->Gridfit();
    MF->setRecoreCount(ADOTable1->recordCount());
    MF->setWindowTitle(name);
    markPartialDisks();
    activatePage(name);
}
