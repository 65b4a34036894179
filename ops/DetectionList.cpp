/*
 * Keeps each path's UTF-8 bytes packed in shared chunks, with one entry per path giving its chunk,
 * offset and size. Appends only grow the entries; views see the first m_shown of them, and flush
 * announces the rest in a single row insertion.
 */
#include "ops/DetectionList.h"

#include "scan/FileNameCodec.h"

#include <algorithm>

void DetectionList::append(const QString& path) {
    appendUtf8(path.toUtf8());
}

void DetectionList::appendUtf8(QByteArrayView path) {
    const qsizetype size = path.size();
    // A new chunk starts when the current one lacks room, so a path never spans two chunks: with
    // 100 bytes left, a 200-byte path opens a new one.
    if (m_chunks.empty() || m_chunks.back().capacity() - m_chunks.back().size() < size) {
        // A path longer than a chunk gets a chunk of its own.
        m_chunks.emplace_back();
        m_chunks.back().reserve(std::max(ChunkSize, size));
    }
    QByteArray& chunk = m_chunks.back();
    const auto offset = static_cast<std::uint32_t>(chunk.size());
    chunk.append(path);
    m_entries.push_back({static_cast<std::uint32_t>(m_chunks.size() - 1), offset,
                         static_cast<std::uint32_t>(size)});
}

void DetectionList::appendBatch(const PathBatch& batch) {
    qsizetype offset = 0;
    for (const std::uint32_t size : batch.sizes) {
        appendUtf8(QByteArrayView(batch.bytes).sliced(offset, size));
        offset += size;
    }
}

QByteArrayView DetectionList::utf8At(int i) const {
    const Entry& e = m_entries[static_cast<size_t>(i)];
    return QByteArrayView(m_chunks[e.chunk].constData() + e.offset, e.size);
}

void DetectionList::flush() {
    const int total = count();
    if (total == m_shown)
        return;
    // With 10 shown and 25 stored, rows 10 to 24 are announced at once.
    beginInsertRows({}, m_shown, total - 1);
    m_shown = total;
    endInsertRows();
}

void DetectionList::clear() {
    beginResetModel();
    m_chunks.clear();
    // shrink_to_fit returns the chunks' memory as well as emptying the vectors.
    m_chunks.shrink_to_fit();
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_shown = 0;
    endResetModel();
}

int DetectionList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shown;
}

QVariant DetectionList::data(const QModelIndex& index, int role) const {
    // Rows appended but not yet flushed return nothing.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid() ||
        index.row() >= m_shown) {
        return {};
    }
    // Names that are not UTF-8 are shown readably; the stored text is untouched.
    return displayFileName(at(index.row()));
}
