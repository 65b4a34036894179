#include "TempCatalog.h"

#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "ops/TableCreator.h"

TempCatalog::TempCatalog() : m_catalog(std::make_unique<Catalog>()) {
    if (m_catalog->open(file()) == Catalog::OpenResult::Failed)
        qFatal("cannot open a temporary catalogue");
}

void TempCatalog::createDisk(const QString& name, const QStringList& paths) {
    m_catalog->exec(TableCreator::createStatement(name, TableCreator::diskColumnLines()));
    Transaction transaction(*m_catalog);
    for (int i = 0; i < paths.size(); ++i) {
        const QString& p = paths.at(i);
        const QString fileName = p.mid(p.lastIndexOf(u'/') + 1);
        const int dot = fileName.lastIndexOf(u'.');
        m_catalog->exec(QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?,?)").arg(name),
                        {i, name, QStringLiteral("/"), p, fileName, QStringLiteral("1"),
                         dot >= 0 ? fileName.mid(dot) : QString()});
    }
    transaction.commit();
}

QList<QVariantList> queryRows(Catalog& catalog, const QString& sql) {
    SqlStatement st(catalog.handle(), sql);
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
