#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

class Catalog;

// A trigram index on the Path column of a disk table, so that a keyword of
// three or more characters is found without reading every row.
//
// Each disk has its own index table "tobrel_fts(<disk>)" (a contentless
// FTS5 table keeping row numbers only), three triggers on the disk table that
// keep it in step with every insert, update and delete, and a line in
// "tobrel:search_index". None of these names is a plain identifier, so no
// table list ever shows them.
//
// The index is built in steps, each one transaction, in row number order:
// while it is built, the triggers follow only the rows already indexed, and
// searches use the scan. A keyword of one trigram whose characters the
// index folds as the scan does is answered by the index alone; for any other
// the index only narrows the rows down and every candidate is checked with
// the same LIKE as the scan, so results are the scan's either way.
class SearchIndex {
    Q_DECLARE_TR_FUNCTIONS(SearchIndex)

public:
    enum class State {
        Missing,  // no index, or one that another program broke
        Building, // partly built: the scan is used
        Ready,
    };

    explicit SearchIndex(Catalog& catalog) : m_catalog(catalog) {}

    [[nodiscard]] static QString indexTableName(const QString& disk);
    [[nodiscard]] static QStringList triggerNames(const QString& disk);
    static constexpr auto StateTable = "tobrel:search_index";
    // The LIKE pattern (escape '\') of a substring search: the keyword's
    // own '%', '_' and '\' stand for themselves.
    [[nodiscard]] static QString substringLike(const QString& keyword);
    // Fewer than three characters give no trigram to look up.
    [[nodiscard]] static bool servesKeyword(const QString& keyword);
    // The index query for a keyword: each distinct trigram must be present.
    [[nodiscard]] static QString matchExpression(const QString& keyword);
    // Whether the index alone answers the keyword as the scan does: one
    // trigram (longer keywords only narrow down, as positions are not kept)
    // of characters the index folds exactly as the scan does. With
    // rowsFoldPlainly, no row holds the Kelvin sign or the long s, which the
    // index takes for k and s.
    [[nodiscard]] static bool exactKeyword(const QString& keyword, bool rowsFoldPlainly = false);

    [[nodiscard]] State state(const QString& disk);

    // The keys of the rows whose Path holds the keyword, as a filtered scan
    // of the table gives them (stored order, or ID order with byId), or none
    // when the index cannot serve the keyword (not ready, keyword too short,
    // or so common that the scan is quicker).
    [[nodiscard]] std::optional<std::vector<qint64>> rowKeys(const QString& disk,
                                                             const QString& keyword, bool byId);

    // The first `count` of those keys, found sooner than the whole: the
    // index's candidates are checked in stored order only until that many
    // hold the keyword. None where rowKeys has none, and in ID order where
    // stored order may not be ID order (only the whole answer, sorted, gives
    // its first rows then).
    [[nodiscard]] std::optional<std::vector<qint64>>
    firstRowKeys(const QString& disk, const QString& keyword, bool byId, int count);

    // The condition that narrows `disk`'s rows to the index's candidates for
    // `keyword` (its match expression bound as parameter `param`), or an
    // empty string when the scan should be used.
    [[nodiscard]] QString candidateCondition(const QString& disk, const QString& keyword,
                                             int param);

    // Before many rows are added at once: the triggers stop following rows
    // beyond the present ones, so the writing is not slowed down; the next
    // build indexes the new rows.
    void suspend(const QString& disk);
    // Removes the disk's index; for a disk table being dropped or replaced,
    // inside the caller's transaction.
    void drop(const QString& disk);
    // As drop, for a disk table being replaced: the index's table is renamed
    // aside (DiscardedTables) to be dropped later, not dropped now.
    void discard(const QString& disk);
    // Indexes up to `rows` more rows in one transaction, starting the index
    // afresh when there is none; returns true once the index is ready.
    bool buildStep(const QString& disk, int rows);
    // Merges some of a ready index's segments in one short transaction, so
    // that a search reads fewer of them; false once nothing is left to merge.
    bool tidyStep(const QString& disk);
    // Steps until the index is ready or `stop` is set, then tidies it; true
    // when ready.
    bool build(const QString& disk, const std::atomic_bool& stop, int rowsPerStep = 50000);
    // Triggers whose index table another program dropped would make every
    // write to their disk table fail: they are removed with the index's line.
    // Returns the disks concerned.
    QStringList repair();

private:
    // Row numbers only (contentless, no positions): the candidates are
    // checked against the table anyway, and the index stays small.
    static constexpr auto IndexForm =
        "fts5(Path, content='', columnsize=0, detail='none', tokenize='trigram')";
    // Pages of merging in one tidyStep: about as long as a build step.
    static constexpr int TidyPages = 500;
    // Kept by the build and the triggers: "ordered", every ID is an integer
    // and no lower than the one stored before it, so ID order is stored
    // order; "plainfold", no row holds a character the index folds onto an
    // ASCII letter.
    [[nodiscard]] bool flag(const QString& disk, const char* column);
    // Whether a ready index has few enough candidates for the keyword that
    // checking each is quicker than reading every row.
    [[nodiscard]] bool fewCandidates(const QString& disk, const QString& keyword);
    [[nodiscard]] std::optional<std::vector<qint64>> exactRowKeys(const QString& disk,
                                                                  const QString& keyword);
    [[nodiscard]] bool hasStateTable();
    [[nodiscard]] bool schemaHas(const QString& name);
    [[nodiscard]] bool indexTablesPresent(const QString& disk);
    // Makes again, empty, the index's own tables another program dropped.
    void restoreIndexTables(const QString& disk);
    // The index of disk, its triggers and state; aside: its table renamed
    // aside (DiscardedTables) rather than dropped.
    void dropUnchecked(const QString& disk, bool aside = false);
    // The triggers follow every row, the rows up to `upTo`, or none.
    void createTriggers(const QString& disk, std::optional<qint64> upTo, bool none);

    Catalog& m_catalog;
};
