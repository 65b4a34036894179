#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A long list of paths kept as the catalogue stores them (UTF-8), end to end
// in large blocks, for the folder analysis of a disk of millions of files,
// where one QString per path would cost several times the text. The paths of
// a disk come folder by folder, so each one keeps only what differs from the
// one before it (every sixteenth is kept whole, to be found quickly): a path
// costs about its file name and a dozen bytes, and the list never copies
// itself as it grows.
class PathList {
public:
    void clear();
    // Room in the index for `count` paths (the text blocks come as needed).
    void reserve(qsizetype count);
    void append(std::string_view utf8);

    [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(m_length.size()); }
    [[nodiscard]] bool isEmpty() const { return m_length.empty(); }
    // Bytes of text the paths hold, all together and whole.
    [[nodiscard]] qsizetype textBytes() const { return m_textBytes; }
    // Valid until the next call on the list. Quickest in order.
    [[nodiscard]] std::string_view bytes(qsizetype i) const;
    [[nodiscard]] QString text(qsizetype i) const;

private:
    static constexpr size_t BlockSize = size_t(4) << 20;
    static constexpr qsizetype WholeEvery = 16;

    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = 0;             // bytes used in the last block
    size_t m_capacity = 0;         // size of the last block
    std::vector<quint64> m_start;  // block number << 32 | offset of the entry
    std::vector<quint32> m_length; // whole length of each path
    qsizetype m_textBytes = 0;
    std::string m_last; // the path appended last, whole
    // The path bytes() put together last.
    mutable std::string m_built;
    mutable qsizetype m_builtIndex = -1;
};
