/*
 * Builds the folder tree one table row at a time and then puts it in order. addRow walks a row's
 * pieces from the drive down, and folderFor finds or creates each node. folderFor first checks the
 * folder the previous row used at that level, and only then the (parent, name) hash. finish sorts
 * siblings by name and frees the build-time look-ups.
 */
#include "ops/FolderTree.h"

#include <algorithm>

int FolderTree::folderFor(int parent, QStringView name, int level, qint64 rowid) {
    const auto levelIndex = static_cast<size_t>(level);
    if (levelIndex < m_last.size()) {
        const int last = m_last[levelIndex];
        if (folder(last).parent == parent && folder(last).name == name)
            return last;
        // A mismatch means every deeper cached folder belongs to another branch, so they are
        // dropped before this level's entry is pushed back.
        m_last.resize(levelIndex);
    }
    std::pair<int, QString> key(parent, name.toString());
    int index = m_index.value(key, NoFolder);
    if (index == NoFolder) {
        index = folderCount();
        Folder f;
        f.name = key.second;
        f.parent = parent;
        f.level = level;
        f.firstRow = rowid;
        m_folders.push_back(std::move(f));
        if (parent == NoFolder)
            m_roots.push_back(index);
        else
            m_folders[static_cast<size_t>(parent)].children.push_back(index);
        m_index.insert(std::move(key), index);
    }
    m_last.push_back(index);
    return index;
}

void FolderTree::addRow(qint64 rowid, const QStringView* pieces, qsizetype count) {
    if (count <= 0)
        return;
    int parent = NoFolder;
    // The drive and every folder; the last piece is the file.
    const qsizetype folders = std::max<qsizetype>(count - 1, 1);
    for (qsizetype i = 0; i < folders; ++i)
        parent = folderFor(parent, pieces[i], static_cast<int>(i), rowid);
    if (count > 1)
        m_folders[static_cast<size_t>(parent)].files.push_back(rowid);
}

void FolderTree::finish() {
    const auto byName = [this](int a, int b) {
        const QString& x = folder(a).name;
        const QString& y = folder(b).name;
        const int c = QString::compare(x, y, Qt::CaseInsensitive);
        // Names equal apart from case are ordered case-sensitively, which keeps the order fixed.
        return c != 0 ? c < 0 : x < y;
    };
    const auto place = [this, &byName](std::vector<int>& siblings) {
        std::sort(siblings.begin(), siblings.end(), byName);
        for (size_t i = 0; i < siblings.size(); ++i)
            m_folders[static_cast<size_t>(siblings[i])].row = static_cast<int>(i);
    };
    place(m_roots);
    for (Folder& f : m_folders) {
        place(f.children);
        f.files.shrink_to_fit();
    }
    m_index = {};
    m_last.clear();
}
