/*
 * Exports a catalogue table as CSV, following the filter and sort order of a TableDataset view.
 * selectStatement builds the SELECT. write steps through the result row by row, quotes fields as
 * needed and turns escaped file-name bytes into readable text. It also adds a percent-encoded byte
 * column when a Path column exists, reports progress through m_status, and passes the text to a
 * flush callback in chunks of about 1 MiB. toFile wraps write in a QSaveFile, so the target name
 * appears only on success, while toDevice writes to any QIODevice. Both report cancellation or
 * completion, and both call stopped() before rethrowing an error.
 */
#include "ops/CsvExport.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "ops/OperationHost.h"
#include "scan/FileNameCodec.h"

#include <QDir>
#include <QFileDevice>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <string>

namespace {

// The buffer is flushed once it reaches 1 MiB (1 << 20 bytes).
constexpr qsizetype FlushBytes = qsizetype(1) << 20;
constexpr auto CancelText =
    QT_TRANSLATE_NOOP("CsvExport", " CSV出力中断：... Errusped Time(sec) = ");

// Compares with sameTableName; returns -1 when no column matches.
int columnIndex(const QStringList& columns, const QString& name) {
    for (int i = 0; i < columns.size(); ++i) {
        if (sameTableName(columns.at(i), name))
            return i;
    }
    return -1;
}

// Bytes that make a field quoted (1), and the lead byte of the escapes of raw
// bytes, U+F780..U+F7FF = EF 9E xx / EF 9F xx in UTF-8 (2).
constexpr std::array<unsigned char, 256> byteClasses() {
    std::array<unsigned char, 256> c{};
    c[','] = c['"'] = c['\r'] = c['\n'] = 1;
    c[0xEF] = 2;
    return c;
}
// Built at compile time, so classifying a byte is a single table lookup.
constexpr std::array<unsigned char, 256> ByteClass = byteClasses();

bool carriesEscapes(const char* p, int n) {
    // Only pairs are checked, so a 0xEF in the last byte is not counted. For the bytes EF 9E 80,
    // the match is found at the index holding 0xEF.
    for (int i = 0; i + 1 < n; ++i) {
        if (static_cast<unsigned char>(p[i]) == 0xEF) {
            const auto next = static_cast<unsigned char>(p[i + 1]);
            if (next == 0x9E || next == 0x9F)
                return true;
        }
    }
    return false;
}

// A field holding a comma, quote, CR or LF is wrapped in quotes with each quote doubled, so a"b
// becomes "a""b".
void appendPlainField(std::string& out, const char* p, int n) {
    bool quote = false;
    for (int i = 0; i < n && !quote; ++i)
        quote = ByteClass[static_cast<unsigned char>(p[i])] == 1;
    if (!quote) {
        out.append(p, size_t(n));
        return;
    }
    out.push_back('"');
    for (int i = 0; i < n; ++i) {
        if (p[i] == '"')
            out.push_back('"');
        out.push_back(p[i]);
    }
    out.push_back('"');
}

// One scan answers both questions. With no quoting byte and no 0xEF byte, the bytes go out
// unchanged; carriesEscapes and readableText run only when such a byte is present.
void appendField(std::string& out, const char* p, int n) {
    bool special = false;
    for (int i = 0; i < n && !special; ++i)
        special = ByteClass[static_cast<unsigned char>(p[i])] != 0;
    if (special && carriesEscapes(p, n)) {
        // Escaped bytes are made readable first, and the resulting text is then quoted if it needs
        // it.
        const QByteArray text =
            CsvExport::readableText(QString::fromUtf8(p, qsizetype(n))).toUtf8();
        appendPlainField(out, text.constData(), int(text.size()));
        return;
    }
    if (!special)
        out.append(p, size_t(n));
    else
        appendPlainField(out, p, n);
}

} // namespace

// Text without escaped bytes is returned as it is.
QString CsvExport::readableText(const QString& stored) {
    if (!hasEscapedBytes(stored))
        return stored;
    QString text = displayFileName(stored);
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // Any code point still in fileNameEscapeBase+0x80..+0xFF after displayFileName is shown as
        // U+FFFD.
        if (u >= fileNameEscapeBase + 0x80 && u <= fileNameEscapeBase + 0xFF)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

// Empty for paths without escapes, so the byte column stays blank. Otherwise the encoded bytes are
// percent-encoded with '/' left as is.
QByteArray CsvExport::pathBytes(const QString& storedPath) {
    if (!hasEscapedBytes(storedPath))
        return {};
    return encodeFileName(storedPath).toPercentEncoding("/");
}

QString CsvExport::selectStatement(Catalog& catalog, const QString& table,
                                   const TableDataset::View& view) {
    // The name is checked before any lookup because it is placed into the SQL text.
    if (!isPlainIdentifier(table))
        throw DbError(tr("テーブル名 \"%1\" は使えません。").arg(table));
    // A server finds a table only under its stored letter case.
    const QString name = catalog.storedName(table);
    // An unknown table gives an empty stored name and then no columns; both cases end in the same
    // not-found error.
    const QStringList columns = name.isEmpty() ? QStringList() : catalog.columnNames(name);
    if (columns.isEmpty())
        throw DbError(tr("テーブル %1 が見つかりません。").arg(table));
    QString sql = QStringLiteral("SELECT * FROM ") + quotedIdentifier(name);
    // The dataset's own rules: a filter without a column filters nothing; a
    // column the table lacks is an error.
    if (view.filtered && !view.filterColumn.isEmpty()) {
        const int filter = columnIndex(columns, view.filterColumn);
        if (filter < 0)
            throw DbError(tr("列 %1 がテーブル %2 にありません。").arg(view.filterColumn, table));
        // The pattern is bound to ?1 later, and write detects a filtered statement by that
        // placeholder.
        sql += QStringLiteral(" WHERE ") +
               catalog.likeIgnoringAsciiCase(quotedIdentifier(columns.at(filter)),
                                             QStringLiteral("?1"));
    }
    // The dataset orders by ID's integer value (NULL first), ties and
    // tables without ID in stored order; a header click's column first.
    const int id = columnIndex(columns, QStringLiteral("ID"));
    const int sort = view.sortColumn.isEmpty() ? -1 : columnIndex(columns, view.sortColumn);
    // The storage identity (rowid, or ctid on a server) is the final tiebreaker, so every ordering
    // is fully determined.
    const QString stored = catalog.isServer() ? QStringLiteral("ctid") : QStringLiteral("rowid");
    // A column of integers by its type is its own number.
    const auto number = [&](int column) {
        const QString quoted = quotedIdentifier(columns.at(column));
        // A column not typed as integer is ordered through catalog.leadingInteger of the quoted
        // column instead of its raw value.
        return catalog.isIntegerColumn(name, columns.at(column)) ? quoted
                                                                 : catalog.leadingInteger(quoted);
    };
    if (sort >= 0) {
        const QString column = quotedIdentifier(columns.at(sort));
        // On a server, non-numeric keys use COLLATE "C", giving the byte order of SQLite's default
        // BINARY collation.
        QString key = TableDataset::sortsNumerically(columns.at(sort)) ? number(sort)
                      : catalog.isServer() ? column + QStringLiteral(" COLLATE \"C\"")
                                           : column;
        if (view.sortDescending)
            key += QStringLiteral(" DESC");
        // ID breaks ties only when it is not the sort column itself, and here it is used raw, not
        // through number().
        if (view.sortById && id >= 0 && id != sort)
            key += QStringLiteral(", ") + quotedIdentifier(columns.at(id));
        sql += QStringLiteral(" ORDER BY %1, %2").arg(key, stored);
    } else if (view.sortById && id >= 0)
        sql += QStringLiteral(" ORDER BY %1, %2").arg(number(id), stored);
    else
        sql += QStringLiteral(" ORDER BY ") + stored;
    return sql;
}

void CsvExport::stopped() {
    // Used on the error path: clears the progress bar and shows the stop text with the elapsed
    // seconds.
    m_host.setProgress(0);
    m_host.setProgressMode(false);
    m_host.setStatusText(0, tr(CancelText) + m_status.clock().secondsText());
}

bool CsvExport::write(const Source& source, const Flush& flush) {
    m_rows = 0;
    m_host.clearCancel();
    QString sql = selectStatement(m_catalog, source.table, source.view);
    // selectStatement adds ?1 only when it adds a filter, so the placeholder marks a filtered
    // statement.
    const bool filtered = sql.contains(QLatin1String("?1"));
    const QString pattern = TableDataset::likePattern(source.view.filterPattern);

    m_status.start(tr("CSV出力中...."));
    // The progress bar: the share of the rows written, counted on the ID
    // index. A filter's count would cost a pass of its own, so a filtered
    // export goes by how far through the table's row numbers it is.
    const QString quotedTable = quotedIdentifier(m_catalog.storedName(source.table));
    qint64 total = 0;
    qint64 firstRow = 0;
    qint64 rowSpan = 0;
    if (filtered) {
        const QString key = m_catalog.rowKey();
        // Filtered progress uses the row key's range. With keys 101..600, rowSpan is 500, and a
        // row with key 350 puts progress at 250 of 500.
        firstRow = m_catalog.scalar(QStringLiteral("SELECT min(%1) FROM ").arg(key) + quotedTable)
                       .toLongLong();
        rowSpan = m_catalog.scalar(QStringLiteral("SELECT max(%1) FROM ").arg(key) + quotedTable)
                      .toLongLong() -
                  firstRow + 1;
        // Rewriting the leading SELECT * adds the row key as an extra last column. It is read for
        // progress and excluded from the CSV columns through the count at columns.
        sql.replace(0, int(qstrlen("SELECT *")), QStringLiteral("SELECT *, ") + key);
    } else {
        total =
            m_catalog.scalar(QStringLiteral("SELECT count(*) FROM ") + quotedTable).toLongLong();
    }

    SqlStatement select(m_catalog, sql);
    if (filtered)
        select.bindText(1, pattern);
    // A server answers at the first step; the column names come with the rows.
    const bool any = select.step();
    const int columns = select.columnCount() - (filtered ? 1 : 0);
    int pathColumn = -1;

    std::string buffer;
    buffer.reserve(size_t(FlushBytes) + 64 * 1024);
    for (int c = 0; c < columns; ++c) {
        const QByteArray name = select.columnName(c).toUtf8();
        if (c > 0)
            buffer.push_back(',');
        appendField(buffer, name.constData(), int(name.size()));
        // Only a column named Path, in any case, gets the companion byte column; if several match,
        // the last one is used.
        if (name.compare("Path", Qt::CaseInsensitive) == 0)
            pathColumn = c;
    }
    if (pathColumn >= 0)
        buffer.append(",").append(BytesColumn);
    buffer.append("\r\n");

    qint64 reached = 0;
    while (true) {
        if (m_host.cancelRequested())
            return false;
        // The first row was already fetched by the earlier step, so the loop steps again only once
        // a row has been written.
        if (m_rows > 0 ? !select.step() : !any)
            break;
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                buffer.push_back(',');
            // NULL gives no text: an empty field.
            if (!select.isNull(c)) {
                const std::string_view text = select.utf8View(c);
                appendField(buffer, text.data(), int(text.size()));
            }
        }
        if (pathColumn >= 0) {
            buffer.push_back(',');
            const std::string_view stored = select.utf8View(pathColumn);
            const char* path = stored.data();
            const int n = int(stored.size());
            // Paths without escapes leave the byte column empty after its comma.
            if (!select.isNull(pathColumn) && carriesEscapes(path, n)) {
                const QByteArray bytes = pathBytes(QString::fromUtf8(path, qsizetype(n)));
                buffer.append(bytes.constData(), size_t(bytes.size()));
            }
        }
        buffer.append("\r\n");
        ++m_rows;
        if (filtered) {
            // max keeps progress from going backwards when the sort order visits keys out of
            // sequence, and min caps it at rowSpan.
            reached = std::max(reached, select.intValue(columns) - firstRow + 1);
            m_status.progress(std::min(reached, rowSpan), rowSpan);
        } else {
            // Capped at total in case the table holds more rows than when it was counted.
            m_status.progress(std::min(m_rows, total), total);
        }
        if (qsizetype(buffer.size()) >= FlushBytes) {
            flush(buffer.data(), qint64(buffer.size()));
            buffer.clear();
        }
    }
    // A cancelled export returns before this point, so its remaining buffer is never written.
    flush(buffer.data(), qint64(buffer.size()));
    return true;
}

CsvExport::Outcome CsvExport::toFile(const Source& source, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    // Only the finished file takes the name: never written in place.
    file.setDirectWriteFallback(false);
    bool finished = false;
    try {
        if (!file.open(QIODevice::WriteOnly)) {
            throw CsvExportError(tr("CSVファイル %1 を作れません。"
                                    "フォルダーに書き込めるか確かめてください。\n（%2）")
                                     .arg(shown, file.errorString()));
        }
        const auto failed = [&] {
            return CsvExportError(tr("CSVファイル %1 に書き込めませんでした。"
                                     "ディスクの空きを確かめてください。\n（%2）")
                                      .arg(shown, file.errorString()));
        };
        // A short write throws CsvExportError from inside write, which unwinds into the catch
        // below.
        finished = write(source, [&](const char* bytes, qint64 size) {
            if (file.write(bytes, size) != size)
                throw failed();
        });
        // commit moves the finished file into place; a failure there is reported like a failed
        // write.
        if (finished && !file.commit())
            throw failed();
    } catch (...) {
        // Discards the temporary file, so an error leaves nothing new under path.
        file.cancelWriting();
        stopped();
        throw;
    }
    if (!finished) {
        // A cancelled export also discards its temporary file, so the name is never taken.
        file.cancelWriting();
        m_status.cancelled(tr(CancelText), tr("CSV出力がキャンセルされました"));
        return Outcome::Cancelled;
    }
    m_status.finished(tr(" CSV出力終了：... Errusped Time(sec) = "),
                      tr("CSV出力が終了しました（%1件）").arg(m_rows));
    return Outcome::Finished;
}

// There is no commit step here: bytes already given to the device stay there on cancel or error.
CsvExport::Outcome CsvExport::toDevice(const Source& source, QIODevice& device) {
    bool finished = false;
    try {
        const auto failed = [&] {
            return CsvExportError(
                tr("CSVを書き出せませんでした。\n（%1）").arg(device.errorString()));
        };
        finished = write(source, [&](const char* bytes, qint64 size) {
            if (device.write(bytes, size) != size)
                throw failed();
        });
        // A buffered file reports a full disk only when it writes its buffer out.
        if (auto* file = qobject_cast<QFileDevice*>(&device); file != nullptr && !file->flush())
            throw failed();
    } catch (...) {
        stopped();
        throw;
    }
    if (!finished) {
        m_status.cancelled(tr(CancelText), tr("CSV出力がキャンセルされました"));
        return Outcome::Cancelled;
    }
    m_status.finished(tr(" CSV出力終了：... Errusped Time(sec) = "),
                      tr("CSV出力が終了しました（%1件）").arg(m_rows));
    return Outcome::Finished;
}
