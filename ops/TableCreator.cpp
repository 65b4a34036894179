#include "ops/TableCreator.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/TableKinds.h"
#include "db/Transaction.h"
#include "ops/DiscardedTables.h"
#include "ops/OperationHost.h"
#include "ops/SearchIndex.h"

namespace {

// The first key of the server's lock on a name being created ("tobr").
constexpr auto NameLockClass = "1953456754";

// The stored name of the table that `name` denotes, letter case ignored as
// the catalogue ignores it; empty when there is none.
QString storedName(Catalog& catalog, const QString& name) {
    for (const QString& table : catalog.tableNames()) {
        if (sameTableName(table, name))
            return table;
    }
    return {};
}

QString kindText(TableKind kind) {
    switch (kind) {
    case TableKind::Disk:
        return TableCreator::tr("HDDの表");
    case TableKind::Folder:
        return TableCreator::tr("フォルダー分析の表");
    case TableKind::Model:
        return TableCreator::tr("機種の表");
    case TableKind::AllHDDSearch:
        return TableCreator::tr("全HDD検索の結果の表");
    }
    return {};
}

} // namespace

QStringList TableCreator::diskColumnLines() {
    return {QStringLiteral(" ID   INT CONSTRAINT IDX_NO PRIMARY KEY, "),
            QStringLiteral(" HDDName VARCHAR, "),
            QStringLiteral(" DRIVEName VARCHAR, "),
            QStringLiteral(" Path VARCHAR, "),
            QStringLiteral(" FileName VARCHAR, "),
            QStringLiteral(" FileSize VARCHAR, "),
            QStringLiteral(" EX VARCHAR ")};
}

QStringList TableCreator::folderColumnLines(int num) {
    QStringList lines{QStringLiteral(" ID   INT CONSTRAINT IDX_NO PRIMARY KEY, "),
                      QStringLiteral(" HDDName VARCHAR, "), QStringLiteral(" DRIVEName VARCHAR, ")};
    for (int k = 1; k <= num - 1; ++k)
        lines.append(QStringLiteral(" Folder%1 VARCHAR, ").arg(k));
    lines.append(QStringLiteral(" Folder%1 VARCHAR, ").arg(num));
    lines.append(QStringLiteral(" Path VARCHAR "));
    return lines;
}

QStringList TableCreator::modelColumnLines() {
    return {QStringLiteral(" ID   INT CONSTRAINT IDX_NO PRIMARY KEY, "),
            QStringLiteral(" HDDName VARCHAR, "), QStringLiteral(" ModelName VARCHAR ")};
}

QString TableCreator::createStatement(const QString& name, const QStringList& lines) {
    QStringList all{QStringLiteral("CREATE TABLE ") + name, QStringLiteral("( ")};
    all += lines;
    all.append(QStringLiteral(") "));
    return all.join(u'\n');
}

QString TableCreator::createStatementFor(const Catalog& catalog, const QString& name,
                                         const QStringList& lines) {
    if (!catalog.isServer())
        return createStatement(name, lines);
    QStringList quoted;
    for (QString line : lines) {
        line.replace(QLatin1String(" CONSTRAINT IDX_NO"), QString());
        const QString trimmed = line.trimmed();
        const qsizetype gap = trimmed.indexOf(u' ');
        quoted.append(u' ' + quotedIdentifier(trimmed.left(gap)) + trimmed.mid(gap) + u' ');
    }
    return createStatement(quotedIdentifier(name), quoted);
}

bool TableCreator::CreateTable(const QString& HDDName) {
    return create(HDDName, diskColumnLines());
}

bool TableCreator::CreateFolderTable(int num, const QString& FolderName) {
    return create(FolderName, folderColumnLines(num));
}

bool TableCreator::CreateModelTable(const QString& MName) {
    return create(MName, modelColumnLines());
}

bool TableCreator::claimName(const QString& name) {
    if (!m_catalog.isServer())
        return true; // the transaction holds the catalogue's write lock already
    // Held to the end of the transaction, for the name as the catalogue
    // compares it, so that two instances never both find it free.
    QString folded = name;
    for (QChar& c : folded) {
        if (c.unicode() < 128)
            c = c.toLower();
    }
    return m_catalog
        .scalar(QStringLiteral("SELECT pg_try_advisory_xact_lock(%1, hashtext(?1))")
                    .arg(QLatin1String(NameLockClass)),
                {folded})
        .toBool();
}

bool TableCreator::create(const QString& name, const QStringList& lines) {
    // The column names go into the statement as they are, so anything but
    // plain identifiers is refused before a statement runs (a folder table
    // of a negative count would have a column "Folder-1").
    for (const QString& line : lines) {
        if (!isPlainIdentifier(line.trimmed().section(u' ', 0, 0))) {
            m_host.warning(tr(FailureMessage));
            return false;
        }
    }
    return put(name, createStatementFor(m_catalog, name, lines));
}

bool TableCreator::renameInto(const QString& prepared, const QString& name) {
    return put(name, QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                         .arg(quotedIdentifier(prepared), quotedIdentifier(name)));
}

QString TableCreator::conflict(const QString& name) {
    const QString existing = storedName(m_catalog, name);
    // Only a table of the same kind is replaced: a disk "Hostmodel" is not
    // the model table "HostModel", though the catalogue takes the two names
    // for one.
    if (existing.isEmpty() || classifyTableName(existing) == classifyTableName(name))
        return {};
    return tr(FailureMessage) + tr("\n「%1」は%2です。大文字・小文字だけが違う名前は同じ"
                                   "名前と見なされるため、「%3」を作るとその表が消えて"
                                   "しまいます。作成をやめました。")
                                    .arg(existing, kindText(classifyTableName(existing)), name);
}

bool TableCreator::plainName(const QString& name) const {
    // The name goes into statements as it is; a server would also cut a
    // longer one short.
    return isPlainIdentifier(name) &&
           (!m_catalog.isServer() || name.toUtf8().size() <= MaxServerNameBytes);
}

bool TableCreator::mayTake(const QString& name) {
    QString why;
    try {
        why = plainName(name) ? conflict(name) : tr(FailureMessage);
    } catch (const DbError&) {
        why = tr(FailureMessage);
    }
    if (!why.isEmpty())
        m_host.warning(why);
    return why.isEmpty();
}

bool TableCreator::put(const QString& name, const QString& statement) {
    if (!plainName(name)) {
        m_host.warning(tr(FailureMessage));
        return false;
    }
    try {
        Transaction transaction(m_catalog);
        if (!claimName(name)) {
            transaction.rollback();
            m_host.warning(
                tr(FailureMessage) +
                tr("\n「%1」は今、別の場所（他のパソコンなど）で登録されているところです。"
                   "作成をやめました。")
                    .arg(name));
            return false;
        }
        const QString existing = storedName(m_catalog, name);
        if (!existing.isEmpty() && m_replaceable && *m_replaceable != existing) {
            transaction.rollback();
            m_host.warning(tr(FailureMessage) +
                           tr("\n「%1」は、この登録の準備中に別の場所（他のパソコンなど）から"
                              "登録されました。その記録を残すため、作成をやめました。")
                               .arg(existing));
            return false;
        }
        if (const QString why = conflict(name); !why.isEmpty()) {
            // Told once the transaction is over.
            transaction.rollback();
            m_host.warning(why);
            return false;
        }
        if (!existing.isEmpty()) {
            // Renamed aside, dropped later: the drop of a large table could not be cancelled.
            SearchIndex(m_catalog).discard(existing);
            (void)DiscardedTables::discard(m_catalog, existing);
        }
        m_catalog.exec(statement);
        transaction.commit();
        return true;
    } catch (const DbError& e) {
        // Held by another instance for longer than a statement waits: said so.
        m_host.warning(e.isBusy() ? tr(FailureMessage) + u'\n' + e.text() : tr(FailureMessage));
        return false;
    }
}
