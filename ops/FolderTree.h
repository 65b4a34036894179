#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

// The folders of a folder table as a tree: a node per drive and per folder,
// each with the rows of the files directly in it. Built row by row while the
// table is written, so it costs no second read; the file names themselves
// stay in the table and are read when a folder is looked at.
class FolderTree {
public:
    static constexpr int NoFolder = -1;

    struct Folder {
        QString name;
        int parent = NoFolder;
        int level = 0;       // 0 for a drive, 1 for a folder in it, ...
        int row = 0;         // place among its siblings once finished
        qint64 firstRow = 0; // rowid of the first row in the folder or below it
        std::vector<int> children;
        std::vector<qint64> files; // rowids of the files directly in it, in table order
    };

    // One row of the table: pieces[0] is the drive, pieces[count - 1] the
    // file name, the pieces between are its folders. Rows come in table order.
    void addRow(qint64 rowid, const QStringView* pieces, qsizetype count);
    // Sorts every folder's children by name; call once the last row is in.
    void finish();

    [[nodiscard]] const std::vector<int>& roots() const { return m_roots; }
    [[nodiscard]] const Folder& folder(int index) const {
        return m_folders[static_cast<size_t>(index)];
    }
    [[nodiscard]] int folderCount() const { return static_cast<int>(m_folders.size()); }

private:
    int folderFor(int parent, QStringView name, int level, qint64 rowid);

    std::vector<Folder> m_folders;
    std::vector<int> m_roots;
    QHash<std::pair<int, QString>, int> m_index; // (parent, name) -> folder; dropped by finish
    std::vector<int>
        m_last; // the previous row's folders by level: rows of one folder come together
};
