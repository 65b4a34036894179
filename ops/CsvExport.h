#pragma once

#include "db/TableDataset.h"
#include "ops/OperationStatus.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class Catalog;
class OperationHost;
class QIODevice;

// A failed export; the text is what the user is shown.
class CsvExportError : public std::runtime_error {
public:
    explicit CsvExportError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    [[nodiscard]] const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Writes the rows of a catalogue table as a page shows them (its filter and
// order, TableDataset::View) to CSV as RFC 4180 has it: UTF-8 without a
// byte-order mark, a header line of the column names, a field quoted when it
// holds a comma, a quote, CR or LF (inner quotes doubled), every line ended
// by CR LF.
//
// A stored name that carries bytes which are not UTF-8 (FileNameCodec.h) is
// written as the text a user reads for it: pieces that decode as Shift_JIS
// as such, any other such byte as U+FFFD. A table with a Path column gets one
// more last column, PathBytes: the exact bytes of such a path, percent-encoded
// ('/' and unreserved ASCII kept), empty for a path that is plain UTF-8.
//
// The rows are read with one statement on the given connection, so the
// export can run on a worker's catalogue. Progress and Cancel follow the
// long-operation conventions of the host.
class CsvExport {
    Q_DECLARE_TR_FUNCTIONS(CsvExport)

public:
    enum class Outcome { Finished, Cancelled };

    // Which rows, in what order: a table and the view of the page showing it.
    struct Source {
        QString table;
        TableDataset::View view;
    };

    CsvExport(Catalog& catalog, OperationHost& host) : m_catalog(catalog), m_host(host) {}

    // Writes into a temporary file in the folder of `path` and puts it in
    // place at the end: a failure or a Cancel leaves no file behind, and an
    // existing file as it was. Throws CsvExportError (or DbError, for the
    // catalogue) with the user's text.
    [[nodiscard]] Outcome toFile(const Source& source, const QString& path);
    // Writes straight to an open device (standard output): what was written
    // before a failure or a Cancel stays there.
    [[nodiscard]] Outcome toDevice(const Source& source, QIODevice& device);

    // Data rows written by the last export.
    [[nodiscard]] qint64 rowsWritten() const { return m_rows; }

    // The statement reading the rows of `table` as a dataset with `view`
    // shows them; a filter's LIKE pattern is parameter ?1. Throws DbError for
    // a name that cannot be a table or a filter column the table lacks.
    [[nodiscard]] static QString selectStatement(Catalog& catalog, const QString& table,
                                                 const TableDataset::View& view);
    // How a stored text is written (unchanged unless it carries raw bytes).
    [[nodiscard]] static QString readableText(const QString& stored);
    // The exact bytes of a stored path, percent-encoded; empty for plain UTF-8.
    [[nodiscard]] static QByteArray pathBytes(const QString& storedPath);

    static constexpr auto BytesColumn = "PathBytes";

private:
    // Writes everything; returns false when cancelled. `flush` takes each
    // full buffer and throws CsvExportError when it cannot be written.
    using Flush = std::function<void(const char* bytes, qint64 size)>;
    bool write(const Source& source, const Flush& flush);
    // The status after a failure: panel 1 back to text, the stop and its seconds.
    void stopped();

    Catalog& m_catalog;
    OperationHost& m_host;
    OperationStatus m_status{m_host};
    qint64 m_rows = 0;
};
