#include "ops/TableCreator.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/Transaction.h"
#include "ops/OperationHost.h"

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

bool TableCreator::CreateTable(const QString& HDDName) {
    return create(HDDName, diskColumnLines());
}

bool TableCreator::CreateFolderTable(int num, const QString& FolderName) {
    return create(FolderName, folderColumnLines(num));
}

bool TableCreator::CreateModelTable(const QString& MName) {
    return create(MName, modelColumnLines());
}

bool TableCreator::create(const QString& name, const QStringList& lines) {
    // The name goes into the statement as it is, so anything but a plain
    // identifier is refused before a statement runs.
    if (!isPlainIdentifier(name)) {
        m_host.warning(QString::fromUtf8(FailureMessage));
        return false;
    }
    try {
        Transaction transaction(m_catalog);
        if (m_catalog.hasTable(name))
            m_catalog.exec(QStringLiteral("DROP TABLE ") + name);
        m_catalog.exec(createStatement(name, lines));
        transaction.commit();
        return true;
    } catch (const DbError&) {
        m_host.warning(QString::fromUtf8(FailureMessage));
        return false;
    }
}
