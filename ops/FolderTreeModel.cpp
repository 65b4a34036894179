/*
 * Presents a FolderTree as a one-column QAbstractItemModel, storing each folder's index in the
 * model index's internal id. index and rowCount read the parent's children vector, or the roots
 * for the invisible root. parent and indexOf rebuild an index from a folder's parent and its row.
 * Rows are set by finish, so the tree given should already be finished.
 */
#include "ops/FolderTreeModel.h"

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void FolderTreeModel::setTree(std::shared_ptr<const FolderTree> tree) {
    beginResetModel();
    m_tree = std::move(tree);
    endResetModel();
}

int FolderTreeModel::folderAt(const QModelIndex& index) const {
    // Indexes from other models are refused, so their internal ids are never read as folder
    // numbers.
    if (!m_tree || !index.isValid() || index.model() != this)
        return FolderTree::NoFolder;
    return static_cast<int>(index.internalId());
}

const std::vector<int>* FolderTreeModel::childrenOf(const QModelIndex& parent) const {
    if (!m_tree)
        return nullptr;
    if (!parent.isValid())
        return &m_tree->roots();
    // Only column 0 has children; any other column is treated as a leaf.
    if (parent.column() != 0)
        return nullptr;
    return &m_tree->folder(folderAt(parent)).children;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const std::vector<int>* children = childrenOf(parent);
    if (children == nullptr || column != 0 || row < 0 || row >= static_cast<int>(children->size()))
        return {};
    return createIndex(row, 0, static_cast<quintptr>((*children)[static_cast<size_t>(row)]));
}

QModelIndex FolderTreeModel::indexOf(int folder) const {
    if (!m_tree || folder < 0 || folder >= m_tree->folderCount())
        return {};
    return createIndex(m_tree->folder(folder).row, 0, static_cast<quintptr>(folder));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    const int folder = folderAt(child);
    if (folder == FolderTree::NoFolder)
        return {};
    // For a drive the parent is NoFolder, which indexOf turns into the invisible root.
    return indexOf(m_tree->folder(folder).parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    const std::vector<int>* children = childrenOf(parent);
    return children != nullptr ? static_cast<int>(children->size()) : 0;
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    const int folder = folderAt(index);
    if (folder == FolderTree::NoFolder)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_tree->folder(folder).name;
    default:
        return {};
    }
}
