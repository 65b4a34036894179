#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <optional>

class Catalog;
class OperationHost;

// Creates the catalogue's tables, replacing one of the same name (letter case
// ignored). A failure is rolled back, leaves no table behind, warns the user
// and returns false.
class TableCreator {
    Q_DECLARE_TR_FUNCTIONS(TableCreator)

public:
    TableCreator(Catalog& catalog, OperationHost& host) : m_catalog(catalog), m_host(host) {}

    // Which existing table of the name may be replaced: by default any (of
    // the same kind). A new registration names the one its user agreed to
    // replace, or none when there was none: a table of that name another
    // instance has made meanwhile is then kept, and the user told.
    void setReplaceable(const QString& stored) { m_replaceable = stored; }

    [[nodiscard]] bool CreateTable(const QString& HDDName);
    [[nodiscard]] bool CreateFolderTable(int num, const QString& FolderName);
    [[nodiscard]] bool CreateModelTable(const QString& MName);

    // Whether a table may be made under `name`: a plain identifier, and no
    // table of another kind holds the name. Warns when not.
    [[nodiscard]] bool mayTake(const QString& name);
    // Gives the table `prepared` (filled already, under a name no list shows)
    // the name `name`, replacing a table of that name as the creators do. Run
    // within the caller's transaction, it becomes visible at its commit.
    [[nodiscard]] bool renameInto(const QString& prepared, const QString& name);

    // The column lines of each kind of table, blanks included.
    [[nodiscard]] static QStringList diskColumnLines();
    [[nodiscard]] static QStringList folderColumnLines(int num);
    [[nodiscard]] static QStringList modelColumnLines();
    // The statement text: "CREATE TABLE " + name, "( ", the lines, ") " joined by line breaks.
    [[nodiscard]] static QString createStatement(const QString& name, const QStringList& lines);
    // The statement for the catalogue's engine: on a server the names are
    // quoted, as the server would otherwise fold them to lower case, and the
    // key's index is named by the server (index names are shared there by
    // all the tables of a schema).
    [[nodiscard]] static QString createStatementFor(const Catalog& catalog, const QString& name,
                                                    const QStringList& lines);

    static constexpr auto FailureMessage =
        QT_TRANSLATE_NOOP("TableCreator", "表の作成に失敗しました．");
    // The longest table name a server takes, in bytes of UTF-8 (it would
    // silently cut a longer one).
    static constexpr int MaxServerNameBytes = 63;

private:
    [[nodiscard]] bool create(const QString& name, const QStringList& lines);
    // Makes room for `name` and runs `statement`, which makes the table.
    [[nodiscard]] bool put(const QString& name, const QString& statement);
    // A plain identifier the catalogue keeps whole.
    [[nodiscard]] bool plainName(const QString& name) const;
    // Why a table of another kind keeps `name` from being taken; empty when
    // nothing does. Throws DbError.
    [[nodiscard]] QString conflict(const QString& name);

    // False when another instance is creating a table of that name right now.
    [[nodiscard]] bool claimName(const QString& name);

    Catalog& m_catalog;
    OperationHost& m_host;
    std::optional<QString> m_replaceable;
};
