#include "TempCatalog.h"

#include "db/DbError.h"
#include "db/Transaction.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

QStringList paths(Catalog& c) {
    QStringList out;
    for (const QVariantList& row :
         queryRows(c, QStringLiteral("SELECT \"Path\" FROM \"T\" ORDER BY ") + c.rowKey()))
        out.append(row.at(0).toString());
    return out;
}

void insert(Catalog& c, const QString& path) {
    c.exec(QStringLiteral("INSERT INTO \"T\" VALUES (?)"), {path});
}

// No room for one more page: the next write that needs one fails as on a
// full disk. A server has no such limit; there every failing statement ends
// the whole transaction, which a failing expression shows as well.
void fillTheDisk(Catalog& c) {
    if (!c.isServer())
        c.exec(QStringLiteral("PRAGMA max_page_count = %1")
                   .arg(c.scalar(QStringLiteral("PRAGMA page_count")).toLongLong()));
}

void emptyTheDisk(Catalog& c) {
    if (!c.isServer())
        c.exec(QStringLiteral("PRAGMA max_page_count = 1000000"));
}

QString failingWrite(Catalog& c, const QString& sqliteWrite) {
    return c.isServer() ? QStringLiteral("INSERT INTO \"T\" VALUES ((1 / 0)::text)") : sqliteWrite;
}

} // namespace

class TestTransaction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void commitKeepsAndScopeEndUndoes();
    void nestedScopeIsUndoneAlone();
    void failedWrite_data();
    void failedWrite();
    void endedScopesLeaveALaterTransactionAlone();
    void waitForALockCanBeGivenUp_data();
    void waitForALockCanBeGivenUp();
    void refusedCommitIsNotWaitedForTwice();

private:
    std::unique_ptr<TempCatalog> m_tc;
    Catalog& c() { return m_tc->catalog(); }
};

void TestTransaction::initTestCase() {
    TOBREL_TEST_ENGINE_READY();
}

void TestTransaction::init() {
    m_tc = std::make_unique<TempCatalog>();
    // No index: a one-row insert then has no statement journal to fall back on.
    c().exec(QStringLiteral("CREATE TABLE \"T\" (\"Path\" VARCHAR)"));
}

void TestTransaction::cleanup() {
    m_tc.reset();
}

void TestTransaction::commitKeepsAndScopeEndUndoes() {
    {
        Transaction transaction(c());
        QVERIFY(!transaction.isNested());
        insert(c(), QStringLiteral("kept"));
        transaction.commit();
        QVERIFY(!transaction.isActive());
    }
    {
        Transaction transaction(c());
        insert(c(), QStringLiteral("undone"));
        QVERIFY(transaction.isActive());
    }
    QCOMPARE(paths(c()), QStringList{QStringLiteral("kept")});
    QVERIFY(!c().inTransaction());
}

void TestTransaction::nestedScopeIsUndoneAlone() {
    {
        Transaction outer(c());
        insert(c(), QStringLiteral("outer"));
        {
            Transaction inner(c());
            QVERIFY(inner.isNested());
            insert(c(), QStringLiteral("inner, undone"));
        }
        QVERIFY(outer.isActive());
        {
            Transaction inner(c());
            insert(c(), QStringLiteral("inner, committed"));
            inner.commit();
        }
        QVERIFY(c().inTransaction());
        outer.commit();
    }
    // A committed inner scope still goes with its enclosing transaction.
    {
        Transaction outer(c());
        Transaction inner(c());
        insert(c(), QStringLiteral("inner of an undone one"));
        inner.commit();
    }
    QCOMPARE(paths(c()),
             (QStringList{QStringLiteral("outer"), QStringLiteral("inner, committed")}));
    QVERIFY(!c().inTransaction());
}

// A full disk undoes the failing statement alone when the engine kept a
// journal for it; otherwise the engine rolls back the whole transaction,
// and the scopes around it end without a second error. A server always
// ends the whole transaction.
void TestTransaction::failedWrite_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("engineEnds");
    QTest::newRow("statement undone") << "INSERT INTO T SELECT randomblob(100000)" << false;
    QTest::newRow("transaction rolled back") << "INSERT INTO T VALUES (randomblob(100000))" << true;
}

void TestTransaction::failedWrite() {
    QFETCH(QString, sql);
    QFETCH(bool, engineEnds);
    sql = failingWrite(c(), sql);
    engineEnds = engineEnds || c().isServer();
    {
        Transaction outer(c());
        insert(c(), QStringLiteral("outer"));
        {
            Transaction inner(c());
            insert(c(), QStringLiteral("inner"));
            fillTheDisk(c());
            try {
                c().exec(sql);
                QFAIL("the write did not fail");
            } catch (const DbError& e) {
                if (!c().isServer())
                    QCOMPARE(e.code(), SQLITE_FULL);
            }
            emptyTheDisk(c());
            QCOMPARE(inner.endedByEngine(), engineEnds);
            QCOMPARE(inner.isActive(), !engineEnds);
            if (!engineEnds)
                inner.commit();
        }
        QCOMPARE(outer.endedByEngine(), engineEnds);
        if (engineEnds)
            QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
        else
            outer.commit();
    }
    const QStringList kept =
        engineEnds ? QStringList() : QStringList{QStringLiteral("outer"), QStringLiteral("inner")};
    QCOMPARE(paths(c()), kept);
    QVERIFY(!c().inTransaction());
    Transaction next(c());
    insert(c(), QStringLiteral("next"));
    next.commit();
    QVERIFY(paths(c()).contains(QStringLiteral("next")));
}

// Scopes whose transaction the engine ended may outlive it; when they end,
// a transaction begun since on the connection is not theirs to undo.
void TestTransaction::endedScopesLeaveALaterTransactionAlone() {
    auto outer = std::make_unique<Transaction>(c());
    insert(c(), QStringLiteral("lost"));
    auto inner = std::make_unique<Transaction>(c());
    fillTheDisk(c());
    QVERIFY_THROWS_EXCEPTION(
        DbError,
        c().exec(failingWrite(c(), QStringLiteral("INSERT INTO T VALUES (randomblob(100000))"))));
    emptyTheDisk(c());
    Transaction later(c());
    QVERIFY(!later.isNested());
    insert(c(), QStringLiteral("later"));
    inner.reset();
    outer.reset();
    QVERIFY(later.isActive());
    later.commit();
    QCOMPARE(paths(c()), QStringList{QStringLiteral("later")});
}

// Another connection holds the write lock. The waiting connection's callback
// hears of each look at the lock; it ends the wait by answering false, and so
// does the timeout.
void TestTransaction::waitForALockCanBeGivenUp_data() {
    QTest::addColumn<int>("giveUpAt");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QList<int>>("attempts");
    QTest::newRow("given up by the callback")
        << 3 << Catalog::DefaultBusyTimeoutMs << QList<int>{0, 1, 2, 3};
    QTest::newRow("timeout") << -1 << 0 << QList<int>{0};
}

void TestTransaction::waitForALockCanBeGivenUp() {
    TOBREL_FILE_CATALOGUE_ONLY(); // writers on a server do not wait for each other
    QFETCH(int, giveUpAt);
    QFETCH(int, timeoutMs);
    QFETCH(QList<int>, attempts);
    Catalog other;
    QCOMPARE(other.open(m_tc->file()), Catalog::OpenResult::Opened);
    auto holder = std::make_unique<Transaction>(other);
    insert(other, QStringLiteral("other"));

    QList<int> seen;
    c().setBusyTimeout(timeoutMs);
    c().setBusyCallback([&](int attempt) {
        seen.append(attempt);
        return attempt != giveUpAt;
    });
    try {
        Transaction transaction(c());
        QFAIL("the lock was taken");
    } catch (const DbError& e) {
        QVERIFY2(e.isBusy(), qPrintable(e.text()));
    }
    QCOMPARE(seen, attempts);
    QVERIFY(!c().inTransaction());
    // Readers are not kept waiting by a writer.
    QCOMPARE(paths(c()), QStringList());

    holder->commit();
    seen.clear();
    Transaction transaction(c());
    insert(c(), QStringLiteral("mine"));
    transaction.commit();
    QCOMPARE(seen, QList<int>());
    QCOMPARE(paths(c()), (QStringList{QStringLiteral("other"), QStringLiteral("mine")}));
}

// With a rollback journal (a network file system), a reader keeps a commit
// waiting. The refused commit is undone at once: no second wait follows,
// not even when the scope ends.
void TestTransaction::refusedCommitIsNotWaitedForTwice() {
    TOBREL_FILE_CATALOGUE_ONLY();
    c().exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    insert(c(), QStringLiteral("before"));
    sqlite3* reader = nullptr;
    const auto closeReader = qScopeGuard([&reader] { sqlite3_close(reader); });
    QCOMPARE(sqlite3_open(QFile::encodeName(m_tc->file()).constData(), &reader), SQLITE_OK);
    QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM T;", nullptr, nullptr, nullptr),
             SQLITE_OK);

    int waits = 0;
    c().setBusyCallback([&waits](int attempt) {
        waits += attempt == 0 ? 1 : 0;
        return attempt < 2;
    });
    {
        Transaction transaction(c());
        insert(c(), QStringLiteral("refused"));
        try {
            transaction.commit();
            QFAIL("the commit was not refused");
        } catch (const DbError& e) {
            QVERIFY2(e.isBusy(), qPrintable(e.text()));
        }
        QVERIFY(!transaction.isActive());
        QVERIFY(!transaction.endedByEngine());
        QVERIFY(!c().inTransaction());
    }
    QCOMPARE(waits, 1);
    QCOMPARE(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(paths(c()), QStringList{QStringLiteral("before")});
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
