#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

class Catalog;
class SqlStatement;

// One table of the catalogue opened by name, with a current record, an
// optional order by ID and an optional "column like pattern" filter. Rows are
// read on demand: the dataset keeps only the row keys of the visible rows and
// a small cache of recently read rows, so a table of millions opens at once.
class TableDataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TableDataset(Catalog& catalog, QObject* parent = nullptr);
    ~TableDataset() override;

    void setTableName(const QString& name);
    [[nodiscard]] QString tableName() const { return m_table; }

    // Opens the named table; throws DbError when the name is not a plain
    // identifier or the table does not exist. Opening an open dataset does nothing.
    void open();
    // Opens with row keys found on another connection (a worker's) for this
    // dataset's table, filter and order, instead of reading them itself.
    void openWithRowKeys(std::vector<qint64> rowids);
    // After openWithRowKeys with the first keys of the view: the whole list,
    // read since. Rows that follow the first ones are appended where they
    // begin with them; otherwise the rows are shown anew. The current record
    // stays current.
    void completeRowKeys(std::vector<qint64> rowids);
    // The rows a first screen shows.
    static constexpr int FirstScreenRows = 128;
    // Keys found elsewhere whose first part the dataset shows (opened with
    // those first keys): the rest follow the rows shown, which keep their
    // places, the current record among them. False, changing nothing, when
    // the dataset shows anything else by now.
    bool extendRowKeys(const std::vector<qint64>& rowids);
    // The keys of the visible rows, moved out; the dataset is closed.
    [[nodiscard]] std::vector<qint64> takeRowKeys();

    // What decides which rows a dataset shows and in what order.
    struct View {
        bool sortById = false;
        bool filtered = false;
        QString filterColumn;
        QString filterPattern;
        QString sortColumn; // empty: the dataset's own order
        bool sortDescending = false;
        bool operator==(const View&) const = default;
    };
    [[nodiscard]] View view() const {
        return {m_sortById,      m_filtered,   m_filterColumn,
                m_filterPattern, m_sortColumn, m_sortDescending};
    }
    // The row keys a dataset with `view` shows for `table`, read on
    // `catalog` (a worker's), for openWithRowKeys on the window's dataset.
    [[nodiscard]] static std::vector<qint64> rowKeysOf(Catalog& catalog, const QString& table,
                                                       const View& view);
    // The first `count` of them (all when negative): for a view sorted by a
    // column the engine keeps only those while it reads the table, far
    // sooner than the whole order (for setSortFirstRows); in the own order a
    // server stops reading once it has them (for openWithRowKeys, then
    // completeRowKeys).
    [[nodiscard]] static std::vector<qint64> firstRowKeysOf(Catalog& catalog, const QString& table,
                                                            const View& view, int count);
    void close();
    [[nodiscard]] bool isOpen() const { return m_state != State::Inactive; }
    [[nodiscard]] State state() const { return m_state; }
    // Reads the rows again (after writes made behind the dataset's back).
    void refresh();

    // Rows in ascending ID (true) or in stored order (false). Kept across opens.
    void setSortById(bool on);
    [[nodiscard]] bool sortById() const { return m_sortById; }

    // The rows shown ordered by one column, as a grid header sorts them: ID
    // and FileSize by their numbers (they may be stored as text), other
    // columns as the engine compares text; rows that tie keep the dataset's
    // own order. An empty column returns to the own order. While sorted, the
    // navigation follows the sorted rows; the stored rows are not touched.
    // The first row of the new order becomes current. Kept while the same
    // table is open again; another table starts in its own order.
    void setSort(const QString& column, bool descending);
    // A sort's first rows, read elsewhere by firstRowKeysOf, go in front of
    // the others, which keep their places until setSortWithRowKeys brings
    // the whole order. The first row becomes current.
    void setSortFirstRows(const QString& column, bool descending,
                          const std::vector<qint64>& firstRowids);
    // The sort with the row keys read on another connection (a worker's) by
    // rowKeysOf for this dataset's view with that sort. The current record
    // stays current wherever it moves.
    void setSortWithRowKeys(const QString& column, bool descending, std::vector<qint64> rowids);
    [[nodiscard]] QString sortColumn() const { return m_sortColumn; }
    [[nodiscard]] bool sortDescending() const { return m_sortDescending; }
    // Whether a column sorts by its numbers.
    [[nodiscard]] static bool sortsNumerically(const QString& column);
    // Whether sorting by column (empty: the own order) costs one pass over
    // the table and no sort: the own order or its reverse.
    [[nodiscard]] bool sortReadsInOnePass(const QString& column) const;

    // The filter "column like 'pattern'": '*' at the pattern's start or end
    // stands for any run of characters; every other character is literal.
    // ASCII letter case is ignored. The filter belongs to the dataset, not to
    // the table: it stays in force when another table is opened.
    void setFilter(const QString& column, const QString& pattern);
    void setFiltered(bool on);
    [[nodiscard]] bool isFiltered() const { return m_filtered; }
    // The filter as an expression, e.g. path like '*O''Neil*'.
    [[nodiscard]] QString filterText() const;
    // The filter pattern as a LIKE pattern, escape character '\'.
    [[nodiscard]] static QString likePattern(const QString& pattern);

    // Navigation. next() on the last row stays there and sets eof().
    void first();
    void next();
    void prior();
    void last();
    [[nodiscard]] bool eof() const { return m_eof; }
    [[nodiscard]] int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    [[nodiscard]] int recordCount() const;
    // The visible row holding the record with this rowid, -1 when none does.
    [[nodiscard]] int rowOfKey(qint64 rowid) const;

    // Fields; names match without regard to ASCII letter case.
    [[nodiscard]] QStringList fieldNames() const { return m_fields; }
    [[nodiscard]] int fieldCount() const { return static_cast<int>(m_fields.size()); }
    [[nodiscard]] int fieldIndex(const QString& name) const; // -1 when absent
    // Value of a field in the current record (or the edit buffer while editing);
    // throws DbError for an unknown field.
    [[nodiscard]] QVariant fieldValue(const QString& name) const;
    [[nodiscard]] QString fieldText(const QString& name) const;
    // Value of field `field` in visible row `row`, for grids.
    [[nodiscard]] QVariant valueAt(int row, int field) const;

    // Writing: append() or edit(), setFieldValue(), post(); cancel() drops the buffer.
    void append();
    void edit();
    void setFieldValue(const QString& name, const QVariant& value);
    void post();
    void cancel();
    void deleteCurrent();
    // In-place edit of one cell.
    void setValueAt(int row, int field, const QVariant& value);

    // While suspended, row changes are not signalled one by one; resuming
    // signals one reset. For bulk writes with a grid attached.
    void setNotificationsSuspended(bool on);

    // Called by the catalogue when it goes away.
    void detachFromCatalog();

Q_SIGNALS:
    void reset(); // opened, closed, refreshed, filter or order changed
    void rowsAppended(int first, int last);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);

private:
    using Row = QVector<QVariant>;
    static constexpr int PageSize = 128;
    static constexpr int MaxPages = 64;

    void loadRowKeys();
    void loadSqliteRowKeys(int idField, int filterField);
    void loadServerRowKeys(int idField, int filterField);
    // Keys (and IDs, as a second column) of a statement's rows, appended.
    void readServerKeys(SqlStatement& st, bool withIds);
    // The first m_keyLimit keys only, in the own order.
    void loadFirstServerRowKeys(int idField, int filterField);
    [[nodiscard]] QString serverFilter(int filterField) const;
    // Puts the keys read in ID order where asked; IDs come in m_rowIdsRead.
    void finishRowKeys(bool ordered, bool byOwnIds);
    [[nodiscard]] QVector<Row> serverRows(int begin, int end) const;
    // Ordered by the sort column: one statement, the engine sorts.
    void loadSortedRowKeys(int sortField, int filterField);
    // The current record's key; -1 when there is none.
    [[nodiscard]] qint64 currentKey() const;
    // After the keys were read in a new order: the record of key rowid is
    // current again (the first when it is gone), and views are reset.
    void keepCurrent(qint64 rowid);
    void ensureFresh() const;
    [[nodiscard]] const Row& rowAt(int row) const;
    void dropCache() const;
    void moveTo(int row);
    void emitReset();
    [[nodiscard]] QString quotedTable() const;
    [[nodiscard]] QString quotedField(int field) const;
    // A field's value as a number, as the ID and FileSize orders compare it.
    [[nodiscard]] QString numberOf(int field) const;
    [[nodiscard]] int requireField(const QString& name) const;
    void insertBuffer();
    void updateRow(qint64 rowid, const QVector<int>& fields, const Row& values);

    Catalog* m_catalog;
    QString m_table;
    QString m_stored; // the name as the catalogue holds it, once opened
    QStringList m_fields;
    State m_state = State::Inactive;
    bool m_sortById = false;
    QString m_sortColumn;
    bool m_sortDescending = false;
    int m_keyLimit = -1;       // firstRowKeysOf's count
    bool m_integerIds = false; // ID holds integers by its type (see Catalog)
    QString m_filterColumn;
    QString m_filterPattern;
    bool m_filtered = false;

    mutable std::vector<qint64> m_rowids;           // keys of the visible rows, in order
    std::vector<qint64> m_rowIdsRead;               // their IDs, while the keys are read
    std::optional<std::vector<qint64>> m_givenKeys; // for openWithRowKeys
    mutable bool m_stale = false;
    int m_current = -1;
    bool m_eof = false;

    Row m_buffer;
    QVector<bool> m_bufferSet;
    qint64 m_editRowid = 0; // the record an edit was begun on, whatever moves meanwhile
    bool m_suspended = false;
    bool m_changedWhileSuspended = false;

    mutable QHash<int, QVector<Row>> m_pages;
    mutable QVector<int> m_pageOrder; // least recently used first
    mutable std::unique_ptr<SqlStatement> m_rowStatement;
    std::unique_ptr<SqlStatement> m_insertStatement;
};
