#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

// Paths found on a worker thread, handed to the list in one piece.
struct PathBatch {
    QByteArray bytes;                 // the paths' UTF-8, one after another
    std::vector<std::uint32_t> sizes; // the length of each
};

// The detection list: full paths found by the last scan, the only input of
// registration. Appends are gathered and shown in batches (flush), never one
// view update per file. Paths are kept as UTF-8 in large shared chunks (about
// 70 bytes per path instead of ~200 for a QString each), so a million paths
// stay well under 100 MB.
class DetectionList : public QAbstractListModel {
    Q_OBJECT
public:
    explicit DetectionList(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void append(const QString& path);
    void appendUtf8(QByteArrayView path);
    void appendBatch(const PathBatch& batch);
    // Makes the appended paths visible to views.
    void flush();
    void clear();
    [[nodiscard]] int count() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] QString at(int i) const { return QString::fromUtf8(utf8At(i)); }
    // The stored bytes of path i; valid until the list is cleared.
    [[nodiscard]] QByteArrayView utf8At(int i) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Entry {
        std::uint32_t chunk;
        std::uint32_t offset;
        std::uint32_t size;
    };
    static constexpr qsizetype ChunkSize = qsizetype(1) << 20;

    // Chunks never move once filled: a path lies whole inside one chunk.
    std::vector<QByteArray> m_chunks;
    std::vector<Entry> m_entries;
    int m_shown = 0;
};
