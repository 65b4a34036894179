#pragma once

#include "ops/FolderTree.h"

#include <QAbstractListModel>
#include <QStringList>

#include <memory>

class Catalog;

// The names of the files directly in one folder of a FolderTree, read from
// the folder table by rowid a batch at a time as the list is scrolled: a
// folder of a hundred thousand files shows its first names at once.
class FolderFileModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int BatchSize = 256;

    explicit FolderFileModel(Catalog& catalog, QObject* parent = nullptr);

    // Lists the files of folder in table; the first batch is read at once.
    void showFolder(const QString& table, std::shared_ptr<const FolderTree> tree, int folder);
    void clear();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    void failed(const QString& text);

private:
    [[nodiscard]] const std::vector<qint64>* files() const;
    // The names of files m_next .. end-1 of list on a server catalogue.
    [[nodiscard]] QStringList serverBatch(int column, const std::vector<qint64>& list,
                                          size_t end) const;

    Catalog& m_catalog;
    QString m_table;
    std::shared_ptr<const FolderTree> m_tree;
    int m_folder = FolderTree::NoFolder;
    size_t m_next = 0; // the next file to read
    QStringList m_names;
};
