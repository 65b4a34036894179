#pragma once

#include "ops/FolderTree.h"

#include <QAbstractItemModel>

#include <memory>

// Shows a FolderTree: the drives at the top, each folder's subfolders under
// it in name order. The view asks only for the nodes it expands.
class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FolderTreeModel(QObject* parent = nullptr);

    void setTree(std::shared_ptr<const FolderTree> tree);
    [[nodiscard]] const std::shared_ptr<const FolderTree>& tree() const { return m_tree; }
    // The folder an index stands for, FolderTree::NoFolder for none.
    [[nodiscard]] int folderAt(const QModelIndex& index) const;
    [[nodiscard]] QModelIndex indexOf(int folder) const;

    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    [[nodiscard]] const std::vector<int>* childrenOf(const QModelIndex& parent) const;

    std::shared_ptr<const FolderTree> m_tree;
};
