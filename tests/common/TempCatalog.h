#pragma once

#include "db/Catalog.h"

#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

// Every row of a query, as variants, read on the given connection.
[[nodiscard]] QList<QVariantList> queryRows(Catalog& catalog, const QString& sql);

// A catalogue file in a fresh temporary folder, opened.
class TempCatalog {
public:
    TempCatalog();
    [[nodiscard]] QString dir() const { return m_dir.path(); }
    [[nodiscard]] QString file() const { return m_dir.filePath(QStringLiteral("Vinmark.mdb")); }
    Catalog& catalog() { return *m_catalog; }

    // A disk table created with the real statement, holding `rows` records
    // whose paths are given (IDs 0, 1, 2 ...).
    void createDisk(const QString& name, const QStringList& paths);
    [[nodiscard]] QList<QVariantList> rows(const QString& sql);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Catalog> m_catalog;
};
