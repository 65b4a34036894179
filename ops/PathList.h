#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <string_view>
#include <vector>

// A long list of paths kept as the catalogue stores them (UTF-8), end to end
// in large blocks: a path costs its bytes and twelve more, and the list never
// copies itself as it grows. For the folder analysis of a disk of millions of
// files, where one QString per path would cost several times the text.
class PathList {
public:
    void clear();
    // Room in the index for `count` paths (the text blocks come as needed).
    void reserve(qsizetype count);
    void append(std::string_view utf8);

    [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(m_length.size()); }
    [[nodiscard]] bool isEmpty() const { return m_length.empty(); }
    // Bytes of text held, all paths together.
    [[nodiscard]] qsizetype textBytes() const { return m_textBytes; }
    // Valid until the list is cleared.
    [[nodiscard]] std::string_view bytes(qsizetype i) const;
    [[nodiscard]] QString text(qsizetype i) const;

private:
    static constexpr size_t BlockSize = size_t(4) << 20;

    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = 0;            // bytes used in the last block
    size_t m_capacity = 0;        // size of the last block
    std::vector<quint64> m_start; // block number << 32 | offset in the block
    std::vector<quint32> m_length;
    qsizetype m_textBytes = 0;
};
