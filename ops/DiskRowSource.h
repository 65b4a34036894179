#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class Catalog;

// One value of a disk table's row as the engine holding it stores it.
struct DiskValue {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;   // of an Integer
    double real = 0;      // of a Real
    QByteArrayView bytes; // of Text and Blob (UTF-8 text as stored), and a Real's text
};

inline constexpr int DiskColumnCount = 7;
using DiskRow = std::array<DiskValue, DiskColumnCount>;

// The rows of a disk table, its seven columns in order, read in the order
// the table stores them.
class DiskRowSource {
public:
    virtual ~DiskRowSource() = default;

    // The next row; its values stay valid until the next call. Throws DbError.
    [[nodiscard]] virtual bool next(DiskRow& row) = 0;
    // Ends the reading before the last row.
    virtual void stop() noexcept {}

    // The disk table's columns, in order.
    [[nodiscard]] static QStringList columns();
    // Starts reading `table` of the catalogue. Throws DbError.
    [[nodiscard]] static std::unique_ptr<DiskRowSource> open(Catalog& catalog,
                                                             const QString& table);
};

// Splits a row of the server's bulk copy text format (its line feed
// included) into its values, undoing the escapes; values that carry one are
// written into `scratch`. Throws DbError when the row has not seven values.
void splitCopyRow(const char* data, int size, DiskRow& row,
                  std::array<QByteArray, DiskColumnCount>& scratch);
