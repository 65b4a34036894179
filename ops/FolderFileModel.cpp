/*
 * Lists the names of the files directly in one FolderTree folder, reading them from the folder
 * table BatchSize rows at a time. showFolder resets the model and reads the first batch. The view
 * then drives canFetchMore and fetchMore as it scrolls, and m_next marks the next entry of the
 * folder's files vector to read. Each name comes from the Folder column one past the folder's
 * level, looked up by row key: one statement per row on a local catalogue, one array query per
 * batch on a server. A read error stops all further fetching and is reported through failed.
 */
#include "ops/FolderFileModel.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"

#include <QHash>

#include <algorithm>

FolderFileModel::FolderFileModel(Catalog& catalog, QObject* parent)
    : QAbstractListModel(parent), m_catalog(catalog) {}

void FolderFileModel::showFolder(const QString& table, std::shared_ptr<const FolderTree> tree,
                                 int folder) {
    beginResetModel();
    m_table = table;
    m_tree = std::move(tree);
    // An index outside the tree, or no tree at all, falls back to NoFolder, so files() never
    // reaches into a missing tree or folder.
    m_folder =
        m_tree && folder >= 0 && folder < m_tree->folderCount() ? folder : FolderTree::NoFolder;
    m_next = 0;
    m_names.clear();
    endResetModel();
    if (canFetchMore({}))
        fetchMore({});
}

void FolderFileModel::clear() {
    showFolder({}, nullptr, FolderTree::NoFolder);
}

const std::vector<qint64>* FolderFileModel::files() const {
    // Null while no folder is shown, which is what makes canFetchMore report nothing left.
    return m_folder == FolderTree::NoFolder ? nullptr : &m_tree->folder(m_folder).files;
}

int FolderFileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant FolderFileModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_names.at(index.row());
    return {};
}

bool FolderFileModel::canFetchMore(const QModelIndex& parent) const {
    const std::vector<qint64>* list = files();
    return !parent.isValid() && list != nullptr && m_next < list->size();
}

void FolderFileModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    const std::vector<qint64>& list = *files();
    // With 600 files and m_next at 512, for example, end is 600 and the batch holds the last 88.
    const size_t end = std::min(list.size(), m_next + BatchSize);
    // A file directly in a folder of level s is the piece after it: Folder(s+1).
    const int column = m_tree->folder(m_folder).level + 1;
    QStringList batch;
    try {
        // The table name is spliced into the SQL text rather than bound, so it is checked first.
        if (!isPlainIdentifier(m_table))
            throw DbError(tr("テーブル名 \"%1\" は使えません。").arg(m_table));
        if (m_catalog.isServer()) {
            batch = serverBatch(column, list, end);
        } else {
            SqlStatement st(m_catalog, QStringLiteral("SELECT \"Folder%1\" FROM %2 WHERE %3")
                                           .arg(QString::number(column), quotedIdentifier(m_table),
                                                m_catalog.rowKeyIs(QStringLiteral("?1"))));
            for (size_t i = m_next; i < end; ++i) {
                st.reset();
                st.bindInt(1, list[i]);
                // A row removed through the grid since the analysis is left out.
                if (st.step())
                    batch.append(st.textValue(0));
            }
        }
    } catch (const DbError& e) {
        m_next = list.size(); // nothing more to read from a table gone or changed
        Q_EMIT failed(e.text());
        return;
    }
    // m_next moves past skipped rows too, so a missing row is not asked for again.
    m_next = end;
    if (batch.isEmpty())
        return;
    const int first = static_cast<int>(m_names.size());
    beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
    m_names += batch;
    endInsertRows();
}

QStringList FolderFileModel::serverBatch(int column, const std::vector<qint64>& list,
                                         size_t end) const {
    // One statement for the batch: a look-up per row would cross the
    // network once per row.
    QByteArray keys("{");
    for (size_t i = m_next; i < end; ++i) {
        if (i > m_next)
            keys.append(',');
        // Each key is written into a text array literal as the pair (key / 65536, key % 65536);
        // key 65539 becomes "(1,3)".
        keys.append("\"(").append(QByteArray::number(list[i] / 65536)).append(',');
        keys.append(QByteArray::number(list[i] % 65536)).append(")\"");
    }
    keys.append('}');
    SqlStatement st(
        m_catalog,
        QStringLiteral("SELECT %1, \"Folder%2\" FROM %3 WHERE %1 = ANY(?1::tid[])")
            .arg(m_catalog.rowKey(), QString::number(column), quotedIdentifier(m_table)));
    st.bindText(1, QString::fromLatin1(keys));
    QHash<qint64, QString> found;
    while (st.step())
        found.insert(st.intValue(0), st.textValue(1));
    QStringList batch;
    for (size_t i = m_next; i < end; ++i) {
        // A row removed through the grid since the analysis is left out.
        const auto it = found.constFind(list[i]);
        if (it != found.constEnd())
            batch.append(*it);
    }
    return batch;
}
