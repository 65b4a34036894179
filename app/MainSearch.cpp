// The keyword search on one disk and on every disk.
#include "app/Main.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/TableKinds.h"
#include "ops/DiscardedTables.h"
#include "ops/FileSearch.h"
#include "ops/SearchIndex.h"
#include "ops/SearchIndexer.h"
#include "ops/WorkerHost.h"
#include "views/HDDFormUnit.h"

#include <optional>

namespace {
// A screen's rows and more: what a search shows before it has found all.
constexpr int FirstScreenRows = 256;

// Whether the dataset shows these rows, in this order, and no others.
bool showsExactly(const TableDataset& ds, const std::vector<qint64>& keys) {
    if (ds.recordCount() != static_cast<int>(keys.size()))
        return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (ds.rowOfKey(keys[i]) != static_cast<int>(i))
            return false;
    }
    return true;
}
} // namespace

void TMainForm::searchFile(const QString& HDD, const QString& text) {
    if (text.isEmpty())
        return;
    // A disk dropped by another program: say so before the browser lets go
    // of what it shows.
    if (!ADOConnection1.hasTable(HDD))
        throw DbError(tr("テーブル %1 が見つかりません。").arg(HDD));
    // The rows are found on a worker thread; the browser then opens on them.
    // Where the index finds the first rows sooner than all, the browser shows
    // those at once and the rest follow them.
    const bool byId = ADOTable1->sortById();
    std::vector<qint64> keys;
    bool indexWanted = false;
    bool firstShown = false;
    std::vector<qint64> firstKeys;
    try {
        runOperation([&](Catalog& catalog, WorkerHost& host) {
            std::optional<std::vector<qint64>> first =
                FileSearch::firstRowKeys(catalog, HDD, text, byId, FirstScreenRows);
            if (first && first->size() < static_cast<size_t>(FirstScreenRows)) {
                keys = std::move(*first);
                // A server found them by itself: its index may still be wanted.
                if (catalog.isServer() && SearchIndex::servesKeyword(text))
                    indexWanted = SearchIndex(catalog).state(HDD) != SearchIndex::State::Ready;
                return;
            }
            if (first) {
                firstKeys = *first;
                // Delivered before runOperation returns: the references hold.
                host.post([&, first = std::move(*first)]() mutable {
                    try {
                        showSearchResult(HDD, text, std::move(first));
                        firstShown = true;
                    } catch (...) {
                        // The whole answer follows all the same.
                    }
                });
            }
            keys = FileSearch::rowKeys(catalog, HDD, text, byId, &indexWanted);
        });
    } catch (...) {
        // Only the first rows were found: the browser reads the rest itself.
        if (firstShown && showsSearch(HDD, text)) {
            try {
                ADOTable1->refresh();
            } catch (const DbError&) {
            }
        }
        throw;
    }
    if (indexWanted)
        requestSearchIndex({HDD});
    // The rest follow the first rows; unless the browser read the rows
    // itself meanwhile (a header sort), or the rows changed between the two
    // reads, when the whole answer replaces the first rows.
    const bool extended =
        firstShown && (ADOTable1->extendRowKeys(keys) ||
                       (showsSearch(HDD, text) && !showsExactly(*ADOTable1, firstKeys)));
    if (!extended) {
        showSearchResult(HDD, text, std::move(keys));
        return;
    }
    // The columns were fitted to the first rows; the row chosen meanwhile stays.
    if (!MF.isNull())
        MF->setRecoreCount(ADOTable1->recordCount());
}

bool TMainForm::showsSearch(const QString& HDD, const QString& text) const {
    return ADOTable1->isOpen() && ADOTable1->isFiltered() &&
           sameTableName(ADOTable1->tableName(), HDD) &&
           ADOTable1->view().filterPattern == FileSearch::filterPattern(text);
}

void TMainForm::showSearchResult(const QString& HDD, const QString& text,
                                 std::vector<qint64> keys) {
    FileSearch::filterDisk(*ADOTable1, HDD, text, std::move(keys));
    if (MF.isNull()) {
        // No disk browser left (every disk was deleted before this one was
        // registered): give the results one.
        HDDTableCreate(HDD);
    }
    MF->setWindowTitle(HDD);
    MF->setRecoreCount(ADOTable1->recordCount());
    activatePage(HDD);
    MF->Gridfit();
}

void TMainForm::releaseFilter() {
    if (ADOTable1->isOpen() && ADOTable1->isFiltered()) {
        // All of a disk's keys again: read on a worker.
        const QString table = ADOTable1->tableName();
        if (!openBrowserDataset(table, [](TableDataset& disk) { disk.setFiltered(false); }))
            return;
    }
    ADOTable1->setFiltered(false);
    if (!MF.isNull())
        MF->setRecoreCount(ADOTable1->recordCount());
    setStatusText(0, QString());
}

void TMainForm::searchFileAll(const QString& HDD, const QString& text) {
    if (text.isEmpty())
        return;
    // Numbering goes on from the rows already there: 0 right after the table
    // was made afresh for a new search, consecutive across the disks.
    FileSearch search(ADOConnection1);
    Fid = search.nextResultId();
    search.copyMatches(HDD, text, Fid);
    requestSearchIndex(search.tablesWithoutIndex());
    // The rows were written behind the result pages' backs.
    showSearchResults();
    SetDockTab(QStringLiteral("検索"));
}

void TMainForm::searchAllDisks(const QStringList& disks, const QString& text) {
    if (text.isEmpty())
        return;
    setProgressMode(true);
    setProgress(0);
    QStringList withoutIndex;
    // The result page's row keys are read on the worker too, for the order it shows.
    std::optional<TableDataset::View> view;
    if (TformHDD* newest = searchResultPage(); newest != nullptr && newest->ownTable() != nullptr)
        view = newest->ownTable()->dataset().view();
    std::vector<qint64> keys;
    runOperation([&](Catalog& catalog, WorkerHost& host) {
        FileSearch search(catalog);
        // Numbering goes on from the rows already there: 0 in the table made
        // afresh for this search, consecutive across the disks.
        int fid = search.nextResultId();
        for (qsizetype i = 0; i < disks.size(); ++i) {
            search.copyMatches(disks.at(i), text, fid);
            host.setProgress(static_cast<int>((i + 1) * 100 / disks.size()));
        }
        Fid = fid;
        withoutIndex = search.tablesWithoutIndex();
        if (view)
            keys = TableDataset::rowKeysOf(catalog, QString::fromLatin1(AllHDDSearchTable), *view);
    });
    requestSearchIndex(withoutIndex);
    setProgress(0);
    setProgressMode(false);
    // The rows were written on the worker's connection: the result pages
    // read them once, at the end.
    showSearchResults(view ? &*view : nullptr, &keys);
    SetDockTab(QStringLiteral("検索"));
}

void TMainForm::sweepDiscardedTables() {
    if (m_closing || !m_catalogReady)
        return;
    try {
        if (DiscardedTables::names(ADOConnection1).isEmpty())
            return;
    } catch (const DbError&) {
        return;
    }
    if (!m_searchIndexer)
        m_searchIndexer = std::make_unique<SearchIndexer>(m_location);
    m_searchIndexer->requestSweep();
}

void TMainForm::requestSearchIndex(const QStringList& disks) {
    if (disks.isEmpty() || m_closing || !m_catalogReady)
        return;
    if (!m_searchIndexer)
        m_searchIndexer = std::make_unique<SearchIndexer>(m_location);
    m_searchIndexer->request(disks);
}
