/*
 * Gives each test a fresh, open catalogue on the engine that TOBREL_TEST_ENGINE selects: a file in
 * a temporary folder by default, or a new database on the shared PostgreSQL server. newCatalogue
 * picks the location, TempCatalog opens it and can fill a disk table, and queryRows reads any
 * result back as lists of variants. ready is meant for initTestCase and skips; newCatalogue aborts
 * the program when the server is missing.
 */
#include "TempCatalog.h"

#include "PgServer.h"

#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "ops/TableCreator.h"

#include <QDir>

#include <unistd.h>

bool TestEngine::onServer() {
    return qEnvironmentVariable("TOBREL_TEST_ENGINE") == QLatin1String("postgresql");
}

bool TestEngine::ready(QString* whyNot) {
    if (!onServer())
        return true;
    QString why;
    if (PgServer::shared(&why) == nullptr) {
        *whyNot = QStringLiteral("PostgreSQL not available: ") + why;
        return false;
    }
    PgServer::exportPassword();
    return true;
}

QString TestEngine::newCatalogue(const QString& folder) {
    if (!onServer())
        return QDir(folder).filePath(QStringLiteral("Vinmark.mdb"));
    QString why;
    PgServer* server = PgServer::shared(&why);
    if (server == nullptr)
        qFatal("no test server: %s", qPrintable(why));
    PgServer::exportPassword();
    // Database names join the process ID to a per-process counter, e.g. t4711_1 then t4711_2, so
    // that separate test programs on one server get distinct names.
    static int serial = 0;
    const QString name = QStringLiteral("t%1_%2").arg(::getpid()).arg(++serial);
    if (!server->createDatabase(name, &why))
        qFatal("cannot create a test database: %s", qPrintable(why));
    return server->url(name);
}

TempCatalog::TempCatalog()
    : m_location(TestEngine::newCatalogue(m_dir.path())), m_catalog(std::make_unique<Catalog>()) {
    if (m_catalog->open(m_location) == Catalog::OpenResult::Failed)
        qFatal("cannot open a temporary catalogue: %s", qPrintable(m_catalog->lastError()));
}

void TempCatalog::createDisk(const QString& name, const QStringList& paths) {
    m_catalog->exec(
        TableCreator::createStatementFor(*m_catalog, name, TableCreator::diskColumnLines()));
    Transaction transaction(*m_catalog);
    for (int i = 0; i < paths.size(); ++i) {
        const QString& p = paths.at(i);
        // For /x/a.jpg the file name is a.jpg and EX is .jpg; a name without a dot gets an empty
        // EX. Each row gets ID i, HDDName set to the table name, DRIVEName "/" and FileSize "1".
        const QString fileName = p.mid(p.lastIndexOf(u'/') + 1);
        const int dot = fileName.lastIndexOf(u'.');
        m_catalog->exec(
            QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?)").arg(quotedIdentifier(name)),
            {i, name, QStringLiteral("/"), p, fileName, QStringLiteral("1"),
             dot >= 0 ? fileName.mid(dot) : QString()});
    }
    transaction.commit();
}

QList<QVariantList> queryRows(Catalog& catalog, const QString& sql) {
    SqlStatement st(catalog, sql);
    QList<QVariantList> out;
    while (st.step()) {
        QVariantList row;
        for (int c = 0; c < st.columnCount(); ++c)
            row.append(st.value(c));
        out.append(row);
    }
    return out;
}

QList<QVariantList> TempCatalog::rows(const QString& sql) {
    return queryRows(*m_catalog, sql);
}
