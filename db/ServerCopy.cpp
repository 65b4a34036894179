/*
 * Streams rows into one table over the server's bulk copy protocol. The first add() or addRow()
 * opens a transaction and starts COPY. Each row is written in the copy's text format into
 * m_buffer, which goes to the server whenever it reaches SendBytes. commit() sends the rest, ends
 * the copy and commits the transaction. abandon(), also run by the destructor, drops the buffer,
 * aborts the copy and lets the transaction roll back.
 */
#include "db/ServerCopy.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/PgConnection.h"
#include "db/Transaction.h"

namespace {

// Sent to the server in pieces of this size.
constexpr qsizetype SendBytes = 256 * 1024;

// The copy's text format: a backslash, tab, line feed or carriage return in
// a value is escaped; everything else goes as it is.
void appendValue(QByteArray& out, QByteArrayView value) {
    // Unescaped stretches are copied with one append each; e.g. the value a, tab, b becomes a,
    // backslash, t, b.
    const char* p = value.data();
    const char* end = p + value.size();
    const char* run = p;
    for (; p != end; ++p) {
        const char c = *p;
        if (c != '\\' && c != '\t' && c != '\n' && c != '\r')
            continue;
        out.append(run, p - run);
        out.append('\\');
        out.append(c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : '\\');
        run = p + 1;
    }
    out.append(run, end - run);
}

} // namespace

ServerCopy::ServerCopy(Catalog& catalog, const QString& table, const QStringList& columns)
    : m_catalog(catalog) {
    QStringList quoted;
    for (const QString& c : columns)
        quoted.append(quotedIdentifier(c));
    m_statement = QStringLiteral("COPY %1 (%2) FROM STDIN")
                      .arg(quotedIdentifier(table), quoted.join(u','))
                      .toUtf8();
    // Leaves room for the row that carries the buffer past SendBytes before endRow() sends it.
    m_buffer.reserve(SendBytes + 4096);
}

ServerCopy::~ServerCopy() {
    abandon();
}

void ServerCopy::begin() {
    // The transaction comes first, so the copy runs inside it.
    m_transaction = std::make_unique<Transaction>(m_catalog);
    m_catalog.server().beginCopy(m_statement);
    m_copying = true;
}

void ServerCopy::add(std::initializer_list<QByteArrayView> values) {
    if (!m_copying)
        begin();
    bool first = true;
    for (const QByteArrayView v : values) {
        if (!first)
            m_buffer.append('\t');
        first = false;
        appendValue(m_buffer, v);
    }
    endRow();
}

void ServerCopy::addRow(std::span<const std::optional<QByteArrayView>> values) {
    if (!m_copying)
        begin();
    bool first = true;
    for (const std::optional<QByteArrayView>& v : values) {
        if (!first)
            m_buffer.append('\t');
        first = false;
        if (v)
            appendValue(m_buffer, *v);
        else
            m_buffer.append("\\N", 2);
    }
    endRow();
}

void ServerCopy::endRow() {
    m_buffer.append('\n');
    ++m_pending;
    // Each send carries at least SendBytes, except the last one from commit().
    if (m_buffer.size() >= SendBytes)
        send();
}

void ServerCopy::send() {
    if (m_buffer.isEmpty())
        return;
    m_catalog.server().putCopyData(m_buffer);
    m_buffer.clear();
}

void ServerCopy::commit() {
    // No row added since the last commit: there is no copy or transaction to end.
    if (!m_copying)
        return;
    try {
        send();
        // Cleared before endCopy: if that or the commit throws, abandon() skips abortCopy and only
        // drops the transaction.
        m_copying = false;
        (void)m_catalog.server().endCopy();
        m_transaction->commit();
        m_transaction.reset();
        m_pending = 0;
    } catch (const DbError&) {
        abandon();
        throw;
    }
}

void ServerCopy::abandon() noexcept {
    m_buffer.clear();
    if (m_copying) {
        m_copying = false;
        try {
            m_catalog.server().abortCopy();
        } catch (...) {
        }
    }
    m_transaction.reset(); // rolls back
}
