/*
 * Front-codes a list of UTF-8 paths. append stores each path as the length shared with the path
 * before it, then the remaining bytes, in large blocks; every sixteenth entry shares nothing.
 * bytes rebuilds a path by replaying entries from the nearest whole one, or from the path it built
 * last, into m_built.
 */
#include "ops/PathList.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// An entry: the length of the part shared with the path before it, in
// seven-bit groups, then the rest of the path.
size_t putLength(char* out, quint32 value) {
    // Seven bits at a time, lowest first, with the high bit set while more follow: 300 becomes
    // 0xAC 0x02; a 32-bit value takes at most five bytes.
    size_t n = 0;
    do {
        auto byte = static_cast<unsigned char>(value & 0x7f);
        value >>= 7;
        if (value != 0)
            byte |= 0x80;
        out[n++] = static_cast<char>(byte);
    } while (value != 0);
    return n;
}

// Advances `in` past the length, leaving it on the path bytes.
quint32 getLength(const char*& in) {
    quint32 value = 0;
    int shift = 0;
    for (;;) {
        const auto byte = static_cast<unsigned char>(*in++);
        value |= quint32(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return value;
        shift += 7;
    }
}

} // namespace

void PathList::clear() {
    m_blocks = decltype(m_blocks)();
    m_used = 0;
    m_capacity = 0;
    m_start = {};
    m_length = {};
    m_textBytes = 0;
    m_last = std::string();
    m_built = std::string();
    m_builtIndex = -1;
}

void PathList::reserve(qsizetype count) {
    m_start.reserve(static_cast<size_t>(count));
    m_length.reserve(static_cast<size_t>(count));
}

void PathList::append(std::string_view utf8) {
    // A text column holds at most about 1 GB, so a length fits in 32 bits.
    const size_t n = std::min<size_t>(utf8.size(), std::numeric_limits<quint32>::max());
    utf8 = utf8.substr(0, n);
    size_t shared = 0;
    // Entries 0, 16, 32 … are stored with a shared length of 0, so decoding can start there.
    if (size() % WholeEvery != 0) {
        const size_t most = std::min(n, m_last.size());
        while (shared < most && m_last[shared] == utf8[shared])
            ++shared;
    }
    const size_t rest = n - shared;
    // Five bytes is the longest the shared length can take.
    const size_t room = rest + 5;
    if (m_blocks.empty() || m_capacity - m_used < room) {
        // A path longer than the block size gets a block of its own size; space left in the
        // previous block is not used.
        m_capacity = std::max(BlockSize, room);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(m_capacity));
        m_used = 0;
    }
    const quint64 block = m_blocks.size() - 1;
    char* out = m_blocks.back().get() + m_used;
    const size_t head = putLength(out, static_cast<quint32>(shared));
    if (rest > 0)
        std::memcpy(out + head, utf8.data() + shared, rest);
    // Block number in the high 32 bits, offset in the low 32.
    m_start.push_back(block << 32 | m_used);
    m_length.push_back(static_cast<quint32>(n));
    m_used += head + rest;
    m_textBytes += static_cast<qsizetype>(n);
    m_last.assign(utf8);
}

std::string_view PathList::bytes(qsizetype i) const {
    if (i == size() - 1)
        return m_last;
    if (i != m_builtIndex) {
        // From the path built last when it lies between i and the whole
        // path before i, else from that whole path.
        const qsizetype whole = i - i % WholeEvery;
        // For i = 21 the whole entry is 16; with entry 19 built last, decoding resumes at 20,
        // otherwise it starts at 16.
        qsizetype k = m_builtIndex >= whole && m_builtIndex < i ? m_builtIndex + 1 : whole;
        for (; k <= i; ++k) {
            const quint64 start = m_start[static_cast<size_t>(k)];
            const char* in = m_blocks[start >> 32].get() + (start & 0xffffffffu);
            const quint32 shared = getLength(in);
            const size_t length = m_length[static_cast<size_t>(k)];
            // Keeping the first `shared` bytes relies on m_built holding entry k − 1, which holds
            // because entry `whole` shares nothing.
            m_built.resize(shared);
            m_built.append(in, length - shared);
        }
        m_builtIndex = i;
    }
    return m_built;
}

QString PathList::text(qsizetype i) const {
    const std::string_view b = bytes(i);
    return QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
}
