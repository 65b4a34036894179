#pragma once

// Fills a catalogue (a file, or a database on the test server) before the
// program starts on it.

#include "db/Catalog.h"
#include "db/Identifier.h"
#include "db/Transaction.h"
#include "ops/TableCreator.h"

#include <QString>
#include <QStringList>
#include <QtTest>

struct DiskRow {
    QString drive;
    QString path;
    QString size;
};

class CatalogFiller {
public:
    explicit CatalogFiller(const QString& file) {
        if (m_catalog.open(file) == Catalog::OpenResult::Failed)
            qFatal("cannot open %s", qPrintable(file));
    }

    // A disk table made with the real statement; IDs 1, 2, 3 ...
    void disk(const QString& name, const QList<DiskRow>& rows) {
        m_catalog.exec(
            TableCreator::createStatementFor(m_catalog, name, TableCreator::diskColumnLines()));
        Transaction transaction(m_catalog);
        int id = 1;
        for (const DiskRow& r : rows) {
            const QString fileName = r.path.mid(r.path.lastIndexOf(u'/') + 1);
            const int dot = fileName.lastIndexOf(u'.');
            m_catalog.exec(
                QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?)").arg(quotedIdentifier(name)),
                {id++, name, r.drive, r.path, fileName, r.size,
                 dot >= 0 ? fileName.mid(dot) : QString()});
        }
        transaction.commit();
    }
    // A table another program made under a name that is not a plain identifier.
    void foreignTable(const QString& name) {
        QString quoted = name;
        quoted.replace(u'"', QStringLiteral("\"\""));
        m_catalog.exec(
            QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INT, \"Path\" VARCHAR)").arg(quoted));
    }
    // A disk table of n generated rows on drive "/media/u/D/".
    void disk(const QString& name, int n) {
        QList<DiskRow> rows;
        for (int i = 1; i <= n; ++i)
            rows.append({QStringLiteral("/media/u/D/"),
                         QStringLiteral("/media/u/D/dir/file%1.txt").arg(i),
                         QString::number(i * 10)});
        disk(name, rows);
    }
    void folderTable(const QString& name) {
        m_catalog.exec(
            TableCreator::createStatementFor(m_catalog, name, TableCreator::folderColumnLines(2)));
    }
    void modelTable(const QString& name) {
        m_catalog.exec(
            TableCreator::createStatementFor(m_catalog, name, TableCreator::modelColumnLines()));
    }
    Catalog& catalog() { return m_catalog; }

private:
    Catalog m_catalog;
};
