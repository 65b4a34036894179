/*
 * Searches a folder table for names beginning with "QX-". QXModelSerch reopens the folder dataset
 * on table HDD and collects its folderN columns, then gather reads the whole table with one SQL
 * statement and keeps, per column, the values that match. The columns are then walked in order:
 * each sets the dataset's filter for the grid while add appends its values, skipping any name
 * already seen. Every loop checks for a cancel through an EventPump; cancel() puts the status,
 * filter, grids and tab back through the host and the hooks. writeModels stands apart and posts a
 * given list into a model dataset.
 */
#include "ops/ModelDetection.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/Transaction.h"
#include "ops/EventPump.h"
#include "ops/OperationHost.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// What "column like 'QX-*'" matches: ASCII letters without regard to case.
bool startsLikeQX(const unsigned char* text, int bytes) {
    // The length test comes first, so the three bytes read always exist: "qX-1" matches, while
    // "QX" (two bytes) and "QX_1" do not; only ASCII letters are compared.
    return bytes >= 3 && (text[0] == 'Q' || text[0] == 'q') && (text[1] == 'X' || text[1] == 'x') &&
           text[2] == '-';
}

// A matching value with its row ID, so values can be put in ID order when the dataset delivers by
// ID.
struct Match {
    qint64 id;
    QString value;
};

} // namespace

ModelDetection::ModelDetection(Catalog& catalog, OperationHost& host, TableDataset& folderDataset,
                               ModelDetectionHooks hooks)
    : m_catalog(catalog), m_host(host), m_folders(folderDataset), m_hooks(std::move(hooks)) {}

// The first occurrence wins: a repeat from a later row or column is dropped, so candidates keep
// the order of first appearance and the hook hears of each name once.
void ModelDetection::add(const QString& name) {
    if (m_seen.contains(name))
        return;
    m_seen.insert(name);
    m_candidates.append(name);
    if (m_hooks.addCandidate)
        m_hooks.addCandidate(name);
}

void ModelDetection::cancel() {
    m_host.information(tr(CancelMessage));
    m_host.clearCancel();
    m_host.setProgressMode(false);
    // The folder table is shown whole again.
    m_folders.setFiltered(false);
    if (m_hooks.attachResultGrids)
        m_hooks.attachResultGrids();
    if (m_hooks.setDockTab)
        m_hooks.setDockTab(QString::fromUtf8(SwitchTab));
}

// Returns before the dataset, the hooks or the status are touched.
ModelDetection::Outcome ModelDetection::QXModelSerch(const QString& HDD) {
    if (!m_catalog.isConnected())
        return Outcome::NotConnected;
    // The dataset is reopened on HDD even when it already shows that table.
    m_folders.close();
    m_folders.setTableName(HDD);
    m_folders.open();
    if (m_hooks.detachResultGrids)
        m_hooks.detachResultGrids();

    // The folder columns as the table has them (Folder1 … FolderN, or the
    // lone Folder0 of a table whose paths had no folder level).
    static const QRegularExpression folderColumn(QStringLiteral("^folder(\\d+)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QStringList columns;
    QStringList numbers;
    // Columns keep field order; the digits are kept as written, so "FOLDER3" gives the number "3".
    for (const QString& f : m_folders.fieldNames()) {
        const QRegularExpressionMatch m = folderColumn.match(f);
        if (m.hasMatch()) {
            columns.append(f);
            numbers.append(m.captured(1));
        }
    }
    // N may be 0: gather then returns true with no lists, the loop is skipped and the search
    // finishes with no candidates.
    const int N = static_cast<int>(columns.size());

    m_candidates.clear();
    m_seen.clear();
    if (m_hooks.clearCandidates)
        m_hooks.clearCandidates();
    m_host.setProgressMode(true);
    m_host.setProgress(0);
    m_host.setStatusText(0, tr(" モデル検出中 ..... "));

    QList<QStringList> matches;
    if (!gather(HDD, columns, matches)) {
        cancel();
        return Outcome::Cancelled;
    }
    EventPump pump(m_host, m_sliceMs);
    for (int n = 1; n <= N; ++n) {
        if (pump.pumpAndCheckCancel()) {
            cancel();
            return Outcome::Cancelled;
        }
        // The name is rebuilt in lower case from the digits, e.g. "folder3".
        const QString column = QStringLiteral("folder") + numbers.at(n - 1);
        m_folders.setFiltered(false);
        // The filter only changes what the grid shows; the values added come from gather, in the
        // same column order.
        m_folders.setFilter(column, QString::fromUtf8(Pattern));
        m_host.setProgress(0);
        m_host.setStatusText(0, tr(" フォルダー検出中 ") + column + QStringLiteral("   ") +
                                    QString::number(n) + u'/' + QString::number(N));
        const QStringList& values = matches.at(n - 1);
        const qint64 count = values.size();
        int shown = 0;
        for (qint64 j = 1; j <= count; ++j) {
            if (pump.pumpAndCheckCancel()) {
                cancel();
                return Outcome::Cancelled;
            }
            add(values.at(j - 1));
            // Truncated: with count 3 the bar shows 33, 66, then 100, and is updated only when the
            // value changes; count 0 skips the loop, so there is no division.
            const int p = static_cast<int>(j * 100 / count);
            if (p != shown) {
                shown = p;
                m_host.setProgress(p);
            }
        }
    }
    // Unfiltered before the hooks run, so the dataset ends showing the whole table.
    m_folders.setFiltered(false);
    if (m_hooks.finished)
        m_hooks.finished(static_cast<int>(m_candidates.size()));
    if (m_hooks.attachResultGrids)
        m_hooks.attachResultGrids();
    m_host.setStatusText(0, tr(" フォルダー検出終了 "));
    if (m_hooks.setDockTab)
        m_hooks.setDockTab(QString::fromUtf8(SwitchTab));
    return Outcome::Finished;
}

bool ModelDetection::gather(const QString& HDD, const QStringList& columns,
                            QList<QStringList>& matches) {
    matches.clear();
    // No folder columns: no query is run and matches stays empty.
    if (columns.isEmpty())
        return true;
    // One pass over the table for all columns, instead of one filtered pass
    // and a row look-up per match for each column.
    QStringList quoted;
    // The names matched ^folder\d+$, so they hold no quote to escape.
    for (const QString& c : columns)
        quoted.append(u'"' + c + u'"');
    SqlStatement st(m_catalog,
                    QStringLiteral("SELECT \"ID\", %1 FROM %2%3")
                        .arg(quoted.join(u','), quotedIdentifier(HDD), m_catalog.notIndexed()));
    std::vector<std::vector<Match>> found(static_cast<size_t>(columns.size()));
    EventPump pump(m_host, m_sliceMs);
    const int n = static_cast<int>(columns.size());
    while (st.step()) {
        if (pump.pumpAndCheckCancel())
            return false;
        for (int c = 0; c < n; ++c) {
            // Statement column c + 1 holds folder column c, since column 0 is the ID.
            if (st.isNull(c + 1))
                continue;
            // The view is read from the current row only, so it is copied into a QString before
            // the next step.
            const std::string_view text = st.utf8View(c + 1);
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
            if (!startsLikeQX(bytes, static_cast<int>(text.size())))
                continue;
            // A NULL ID becomes the smallest qint64 and so sorts first.
            const qint64 id = st.isNull(0) ? std::numeric_limits<qint64>::min() : st.intValue(0);
            found[static_cast<size_t>(c)].push_back(
                {id, QString::fromUtf8(text.data(), qsizetype(text.size()))});
        }
    }
    // The dataset delivers rows by ascending ID when ordered, else as stored.
    const bool byId = m_folders.sortById();
    for (auto& list : found) {
        if (byId) {
            auto less = [](const Match& a, const Match& b) { return a.id < b.id; };
            // The sort is skipped when scan order is already ascending; stable_sort keeps scan
            // order among equal IDs.
            if (!std::is_sorted(list.begin(), list.end(), less))
                std::stable_sort(list.begin(), list.end(), less);
        }
        QStringList values;
        values.reserve(static_cast<qsizetype>(list.size()));
        for (Match& m : list)
            values.append(std::move(m.value));
        matches.append(values);
    }
    return true;
}

// The ID written is the entry's index, 0 to n − 1, not a continuation of rows already in the
// table.
int ModelDetection::writeModels(Catalog& catalog, TableDataset& models, const QString& HDD,
                                const QStringList& entries, const OperationHost& host) {
    // One transaction: thousands of names would otherwise cost a disk sync each.
    // A failure or a cancel keeps the names posted before it.
    int written = 0;
    Transaction transaction(catalog);
    try {
        for (int i = 0; i < entries.size(); ++i) {
            if (host.cancelRequested())
                break;
            // Each record is appended after moving to the last one.
            models.last();
            models.append();
            models.setFieldValue(QStringLiteral("ID"), i);
            models.setFieldValue(QStringLiteral("HDDName"), HDD);
            models.setFieldValue(QStringLiteral("ModelName"), entries.at(i));
            models.post();
            ++written;
        }
    } catch (...) {
        // Drops the half-filled record before the commit tries to keep the earlier ones.
        models.cancel();
        // The first error is the one reported: keeping the earlier names is
        // worth a try, but its own failure (they went with a rolled-back
        // transaction) must not take that error's place.
        try {
            transaction.commit();
        } catch (const DbError&) {
        }
        try {
            models.refresh();
        } catch (const DbError&) {
        }
        // Rethrows the first error, whatever the commit or refresh did.
        throw;
    }
    // Reached after the last entry or a cancel; the names posted so far are kept.
    transaction.commit();
    return written;
}
