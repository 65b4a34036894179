#pragma once

#include "db/Catalog.h"

#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

// Every row of a query, as variants, read on the given connection.
[[nodiscard]] QList<QVariantList> queryRows(Catalog& catalog, const QString& sql);

// The engine a test program runs its catalogues on: the file (the default),
// or a PostgreSQL server when TOBREL_TEST_ENGINE is "postgresql". CTest runs
// the programs that concern the catalogue once for each.
namespace TestEngine {
[[nodiscard]] bool onServer();
// For initTestCase: skips the whole program with the reason when the
// server cannot be had, so that a server run never passes by accident.
#define TOBREL_TEST_ENGINE_READY()                                                                 \
    do {                                                                                           \
        QString whyNot_;                                                                           \
        if (!TestEngine::ready(&whyNot_))                                                          \
            QSKIP(qPrintable(whyNot_));                                                            \
    } while (false)
[[nodiscard]] bool ready(QString* whyNot);
// A new, empty catalogue: a file path in `folder`, or a new database.
[[nodiscard]] QString newCatalogue(const QString& folder);
} // namespace TestEngine

// For cases that only a file catalogue has (its journal, compaction, locks
// between programs on one file).
#define TOBREL_FILE_CATALOGUE_ONLY()                                                               \
    do {                                                                                           \
        if (TestEngine::onServer())                                                                \
            QSKIP("a case of the file catalogue");                                                 \
    } while (false)

// A fresh catalogue, opened: a file in a temporary folder, or a database of
// its own on the test server.
class TempCatalog {
public:
    TempCatalog();
    [[nodiscard]] QString dir() const { return m_dir.path(); }
    // Where the catalogue is: the file's path or the server address.
    [[nodiscard]] QString file() const { return m_location; }
    Catalog& catalog() { return *m_catalog; }

    // A disk table created with the real statement, holding `rows` records
    // whose paths are given (IDs 0, 1, 2 ...).
    void createDisk(const QString& name, const QStringList& paths);
    [[nodiscard]] QList<QVariantList> rows(const QString& sql);

private:
    QTemporaryDir m_dir;
    QString m_location;
    std::unique_ptr<Catalog> m_catalog;
};
