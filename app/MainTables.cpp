// Table creation and the table pages of the main window.
#include "app/Main.h"

#include "ops/WorkerHost.h"

#include "db/Identifier.h"
#include "db/TableKinds.h"
#include "ops/TableCreator.h"
#include "views/HDDFormUnit.h"

// Tables are made on a worker: dropping a large table, or waiting for the
// background index builder's write lock, never holds the window.
bool TMainForm::CreateTable(const QString& HDDName) {
    bool made = false;
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        made = TableCreator(catalog, host).CreateTable(HDDName);
    });
    return made;
}

bool TMainForm::CreateFolderTable(int num, const QString& FolderName) {
    bool made = false;
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        made = TableCreator(catalog, host).CreateFolderTable(num, FolderName);
    });
    return made;
}

bool TMainForm::CreateModelTable(const QString& MName) {
    bool made = false;
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        made = TableCreator(catalog, host).CreateModelTable(MName);
    });
    return made;
}

void TMainForm::HDDTableCreate(const QString& lst) {
    ADOTable1->close();
    ADOTable1->setTableName(lst);
    // Ordered by ID from the start: one read of the row keys, not two.
    ADOTable1->setSortById(true);
    ADOTable1->open();
    showDiskPage(lst);
}

void TMainForm::showDiskPage(const QString& lst) {
    // An earlier browser stays as a page; MF now names the new one.
    MF = new TformHDD(*this, *this, *this, m_options.fileLauncher, m_options.deviceLinks,
                      AdvOfficePager1);
    MF->setTable(ADOTable1.get(), DataSource1);
    MF->setWindowTitle(lst);
    addPage(MF);
    MF->Gridfit();
}

bool TMainForm::AllHDDTableCreate(const QString& lst) {
    // The table is made anew (emptied) for every all-disk search; the earlier
    // result pages show it too, so they let go of it first and read it again
    // when the search has ended.
    for (TformHDD* page : searchResultPages())
        page->ownTable()->dataset().close();
    bool made = false;
    try {
        made = CreateTable(lst);
    } catch (...) {
        showSearchResults();
        throw;
    }
    // When it cannot be made, the name may lead to another table (a disk
    // "allhddsearch"): nothing may be written under it.
    if (!made) {
        showSearchResults();
        return false;
    }
    // Every search adds one more page with a dataset of its own; earlier ones stay.
    MF2 = new TformHDD(*this, *this, *this, m_options.fileLauncher, m_options.deviceLinks,
                       AdvOfficePager1);
    PageTable& table = MF2->ownTable(ADOConnection1);
    table.dataset().setTableName(lst);
    table.dataset().open();
    MF2->setTable(&table.dataset(), table.source());
    MF2->setWindowTitle(lst);
    addPage(MF2);
    return true;
}

QList<TformHDD*> TMainForm::searchResultPages() const {
    // Only the all-disk search's pages own their dataset; disk browsers share ADOTable1.
    QList<TformHDD*> pages;
    for (int i = 0; i < AdvOfficePager1->count(); ++i) {
        auto* page = qobject_cast<TformHDD*>(AdvOfficePager1->widget(i));
        if (page != nullptr && page->ownTable() != nullptr)
            pages.append(page);
    }
    return pages;
}

void TMainForm::showSearchResults(const TableDataset::View* view, const std::vector<qint64>* keys) {
    // Rows written behind the datasets' backs (on the worker's connection,
    // or into a table made anew): each page reads them once, its count with them.
    for (TformHDD* page : searchResultPages()) {
        TableDataset& rows = page->ownTable()->dataset();
        // Keys the worker read for this very view: the window reads none itself.
        if (view != nullptr && keys != nullptr && rows.view() == *view &&
            sameTableName(rows.tableName(), AllHDDSearchTable)) {
            rows.openWithRowKeys(*keys);
        } else if (rows.isOpen())
            rows.refresh();
        else if (isPlainIdentifier(rows.tableName()) && ADOConnection1.hasTable(rows.tableName()))
            rows.open();
        if (rows.isOpen())
            page->setRecoreCount(rows.recordCount());
    }
}
