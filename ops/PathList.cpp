#include "ops/PathList.h"

#include <algorithm>
#include <cstring>
#include <limits>

void PathList::clear() {
    m_blocks = decltype(m_blocks)();
    m_used = 0;
    m_capacity = 0;
    m_start = {};
    m_length = {};
    m_textBytes = 0;
}

void PathList::reserve(qsizetype count) {
    m_start.reserve(static_cast<size_t>(count));
    m_length.reserve(static_cast<size_t>(count));
}

void PathList::append(std::string_view utf8) {
    // A text column holds at most about 1 GB, so a length fits in 32 bits.
    const size_t n = std::min<size_t>(utf8.size(), std::numeric_limits<quint32>::max());
    if (m_blocks.empty() || m_capacity - m_used < n) {
        m_capacity = std::max(BlockSize, n);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_capacity));
        m_used = 0;
    }
    const quint64 block = m_blocks.size() - 1;
    if (n > 0)
        std::memcpy(m_blocks.back().get() + m_used, utf8.data(), n);
    m_start.push_back(block << 32 | m_used);
    m_length.push_back(static_cast<quint32>(n));
    m_used += n;
    m_textBytes += static_cast<qsizetype>(n);
}

std::string_view PathList::bytes(qsizetype i) const {
    const quint64 start = m_start[static_cast<size_t>(i)];
    return {m_blocks[start >> 32].get() + (start & 0xffffffffu), m_length[static_cast<size_t>(i)]};
}

QString PathList::text(qsizetype i) const {
    const std::string_view b = bytes(i);
    return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
}
