/*
 * Tests CsvExport by parsing each export with a strict CSV reader and comparing the result with
 * the rows a TableDataset page shows for the same view, in the same order. The disk tables hold
 * awkward file names: quotes, commas, line breaks, Shift_JIS and invalid bytes. These exercise
 * quoting and the extra PathBytes column, which carries percent-encoded raw path bytes only when
 * they are not valid UTF-8. Other cases check that a failed or cancelled export leaves any earlier
 * file unchanged and no temporary file behind. They also check what FakeHost ends with: status
 * text, progress mode, cancel flag and messages.
 */
#include "FakeHost.h"
#include "ReadOnlyFolder.h"
#include "TempCatalog.h"
#include "TestMount.h"

#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/Transaction.h"
#include "ops/CsvExport.h"
#include "ops/TableCreator.h"
#include "scan/FileNameCodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QtTest>

namespace {

using Rows = QList<QStringList>;

// RFC 4180 read strictly: a record ends with CR LF outside quotes, and a
// line break inside a field is only allowed quoted.
Rows parseCsv(const QByteArray& bytes, bool* wellFormed) {
    *wellFormed = true;
    // The whole input is decoded as UTF-8 first, so bytes that are not UTF-8 come out as U+FFFD;
    // raw bytes can only be checked through the percent-encoded column.
    const QString text = QString::fromUtf8(bytes);
    Rows rows;
    QStringList row;
    QString field;
    // inQuotes is true while inside a quoted field; wasQuoted records that the current field began
    // with a quote, so any text after its closing quote other than a comma or CR LF marks the
    // input malformed.
    bool inQuotes = false;
    bool wasQuoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            // Inside quotes, a doubled quote is one literal quote: the field "say ""hi"".txt"
            // reads as say "hi".txt.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty() && !wasQuoted) {
            inQuotes = wasQuoted = true;
        } else if (c == u',') {
            // std::exchange appends the field and leaves it empty for the next one.
            row.append(std::exchange(field, {}));
            wasQuoted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row.append(std::exchange(field, {}));
            rows.append(std::exchange(row, {}));
            wasQuoted = false;
            ++i;
        } else if (c == u'\r' || c == u'\n' || c == u'"' || wasQuoted) {
            *wellFormed = false;
            field += c;
        } else {
            field += c;
        }
    }
    *wellFormed = *wellFormed && !inQuotes && field.isEmpty() && row.isEmpty();
    return rows;
}

// The rows a page with `view` shows, read through the dataset the page uses.
Rows pageRows(Catalog& catalog, const QString& table, const TableDataset::View& view) {
    // Values are read through toString, so NULL and empty text both come out as an empty string,
    // as an empty CSV field does.
    TableDataset page(catalog);
    page.setSortById(view.sortById);
    page.setFilter(view.filterColumn, view.filterPattern);
    page.setFiltered(view.filtered);
    page.setTableName(table);
    page.setSort(view.sortColumn, view.sortDescending);
    page.open();
    Rows rows;
    for (int r = 0; r < page.recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < page.fieldCount(); ++f)
            row.append(page.valueAt(r, f).toString());
        rows.append(row);
    }
    return rows;
}

// Names as the walker stores them, with the bytes they came from.
struct Name {
    // bytes is what the walker read from disk; readable is what the CSV is expected to show for
    // them.
    QByteArray bytes;
    QString readable;
};

// The empty entry has a null readable form; roundTrip leaves it out when swapping names, because
// every value ends with an empty string.
QList<Name> awkwardNames() {
    return {
        {"O'Neil's notes.txt", QStringLiteral("O'Neil's notes.txt")},
        {"a,b,c.csv", QStringLiteral("a,b,c.csv")},
        {"say \"hi\".txt", QStringLiteral("say \"hi\".txt")},
        {"two\r\nlines\n.txt", QStringLiteral("two\r\nlines\n.txt")},
        {"\xe8\xa6\x8b\xe7\xa9\x8d\xe6\x9b\xb8 2024.xlsx", QStringLiteral("見積書 2024.xlsx")},
        // テスト in Shift_JIS: shown as such.
        {"\x83\x65\x83\x58\x83\x67.txt", QStringLiteral("テスト.txt")},
        // Bytes that are neither UTF-8 nor Shift_JIS: one U+FFFD each.
        {"bad\xff\xfe,.bin", QStringLiteral("bad\uFFFD\uFFFD,.bin")},
        {"", QString()},
    };
}

// A disk table of the awkward names, IDs given out of stored order.
void fillDisk(Catalog& catalog, const QString& disk) {
    catalog.exec(TableCreator::createStatementFor(catalog, disk, TableCreator::diskColumnLines()));
    Transaction transaction(catalog);
    const QList<Name> names = awkwardNames();
    for (int i = 0; i < names.size(); ++i) {
        // Every path gets the same folder prefix, so only the last part differs between rows.
        const QByteArray path = "/media/u/\xe5\x86\x99\xe7\x9c\x9f/" + names.at(i).bytes;
        // The ID is (i*5) mod 8: 0, 5, 2, 7, 4, 1, 6, 3, so ID order differs from stored order.
        // FileSize is text, and EX is NULL on even rows and ".x" on odd ones.
        catalog.exec(QStringLiteral("INSERT INTO \"%1\" VALUES (?,?,?,?,?,?,?)").arg(disk),
                     {(i * 5) % names.size(), disk, QStringLiteral("/media/u/"),
                      decodeFileName(path), decodeFileName(names.at(i).bytes),
                      QString::number(i * 1000),
                      i % 2 == 0 ? QVariant() : QVariant(QStringLiteral(".x"))});
    }
    // All rows are committed together, so the table is complete before any export reads it.
    transaction.commit();
}

// Cancels once the export has made some progress.
class CancellingHost : public FakeHost {
public:
    // Progress is passed on first, and the cancel flag is raised at 10 percent or more, so the
    // export has already written some rows when it sees the request.
    void setProgress(int percent) override {
        FakeHost::setProgress(percent);
        if (percent >= 10)
            cancel = true;
    }
};

QStringList entries(const QString& folder) {
    // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
    // would still show up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCsvExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void roundTrip_data();
    void roundTrip();
    void rawBytesColumn();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();
    void cancelLeavesNoFile();
};

void TestCsvExport::roundTrip_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("byId");
    QTest::addColumn<QString>("filterColumn");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("sortColumn"); // a header click
    QTest::addColumn<bool>("descending");

    // A null sortColumn means no header was clicked, so the view's own order applies.
    QTest::newRow("disk by ID") << "Disk1" << true << ""
                                << "" << QString() << false;
    // Asks for DISK1 while the table is stored as Disk1; roundTrip reads the header through
    // storedName, so the export must find the table regardless of letter case.
    QTest::newRow("disk named in other letter case") << "DISK1" << true << ""
                                                     << "" << QString() << false;
    QTest::newRow("disk in stored order") << "Disk1" << false << ""
                                          << "" << QString() << false;
    // The patterns use * as the wildcard; a quote in the pattern must be matched as a character
    // and not break the query.
    QTest::newRow("search, literal quote") << "Disk1" << true << "path"
                                           << "*\"*" << QString() << false;
    // No name contains %, so only the header is expected and the page shows no rows.
    QTest::newRow("search, no match") << "Disk1" << true << "path"
                                      << "*%none*" << QString() << false;
    QTest::newRow("search, ASCII case ignored") << "Disk1" << false << "path"
                                                << "*O'NEIL*" << QString() << false;
    QTest::newRow("all-disk results") << "AllHDDSearch" << true << ""
                                      << "" << QString() << false;
    QTest::newRow("model table") << "Disk1Model" << true << ""
                                 << "" << QString() << false;
    // The folder table has a name that differs from the pattern only in letter case, and another
    // name that does not match at all.
    QTest::newRow("folder table") << "Disk1Folders" << true << "Folder1"
                                  << "QX-*" << QString() << false;
    QTest::newRow("disk sorted by size, descending") << "Disk1" << true << ""
                                                     << ""
                                                     << "FileSize" << true;
    QTest::newRow("search sorted by name") << "Disk1" << true << "path"
                                           << "*a*"
                                           << "FileName" << false;
    QTest::newRow("disk in stored order sorted by ID, descending") << "Disk1" << false << ""
                                                                   << ""
                                                                   << "ID" << true;
}

void TestCsvExport::roundTrip() {
    QFETCH(QString, table);
    QFETCH(bool, byId);
    QFETCH(QString, filterColumn);
    QFETCH(QString, pattern);
    QFETCH(QString, sortColumn);
    QFETCH(bool, descending);
    // The expected readable forms rely on a Shift_JIS decoder, so the case is skipped without one.
    if (!QStringDecoder("Shift_JIS").isValid())
        QSKIP("no Shift_JIS decoder in this Qt");

    TempCatalog cat;
    Catalog& catalog = cat.catalog();
    fillDisk(catalog, QStringLiteral("Disk1"));
    catalog.exec(TableCreator::createStatementFor(catalog, QStringLiteral("AllHDDSearch"),
                                                  TableCreator::diskColumnLines()));
    // AllHDDSearch gets only the even IDs, so its rows differ from Disk1's.
    catalog.exec(QStringLiteral(
        "INSERT INTO \"AllHDDSearch\" SELECT * FROM \"Disk1\" WHERE \"ID\" % 2 = 0"));
    catalog.exec(TableCreator::createStatementFor(catalog, QStringLiteral("Disk1Model"),
                                                  TableCreator::modelColumnLines()));
    // The model values carry a comma and quotes, which exercises quoting outside file names.
    catalog.exec(QStringLiteral("INSERT INTO \"Disk1Model\" VALUES (2, 'Disk1', 'QX-1,2'), "
                                "(1, 'Disk1', 'QX-\"9\"')"));
    catalog.exec(TableCreator::createStatementFor(catalog, QStringLiteral("Disk1Folders"),
                                                  TableCreator::folderColumnLines(2)));
    catalog.exec(QStringLiteral("INSERT INTO \"Disk1Folders\" VALUES "
                                "(0, 'Disk1', '/media/u', 'QX-1', NULL, '/media/u/QX-1/a'), "
                                "(1, 'Disk1', '/media/u', 'qx-2', 'b', '/media/u/qx-2/b/c'), "
                                "(2, 'Disk1', '/media/u', 'x', NULL, '/media/u/x')"));

    // filtered is on exactly when a filter column is given.
    const TableDataset::View view{
        byId, !filterColumn.isEmpty(), filterColumn, pattern, sortColumn, descending};
    FakeHost host;
    const QString file = cat.dir() + QStringLiteral("/out.csv");
    CsvExport csv(catalog, host);
    QCOMPARE(csv.toFile({table, view}, file), CsvExport::Outcome::Finished);

    bool wellFormed = false;
    Rows written = parseCsv(readAll(file), &wellFormed);
    QVERIFY(wellFormed);
    QVERIFY(!written.isEmpty());
    // The header is the stored table's column names, plus PathBytes when the table has a Path
    // column.
    const QStringList columns = catalog.columnNames(catalog.storedName(table));
    const bool hasPath = columns.contains(QStringLiteral("Path"));
    QCOMPARE(written.takeFirst(),
             hasPath ? columns + QStringList{QStringLiteral("PathBytes")} : columns);

    // The page's rows in the page's order, names in readable form.
    const Rows shown = pageRows(catalog, table, view);
    QCOMPARE(written.size(), shown.size());
    QCOMPARE(csv.rowsWritten(), shown.size());
    const QList<Name> names = awkwardNames();
    for (qsizetype r = 0; r < shown.size(); ++r) {
        QStringList expected = shown.at(r);
        // The page shows stored names; any value ending in one is given the readable ending
        // instead, e.g. a path ending in the Shift_JIS bytes is expected to end in テスト.txt.
        for (QString& value : expected) {
            for (const Name& n : names) {
                // !n.bytes.isEmpty() keeps the empty name out, since every value ends with an
                // empty string.
                if (value.endsWith(decodeFileName(n.bytes)) && !n.bytes.isEmpty())
                    value = value.chopped(decodeFileName(n.bytes).size()) + n.readable;
            }
        }
        QStringList got = written.at(r);
        if (hasPath) {
            // The exact bytes of the path, for the names that are not UTF-8 only.
            const QByteArray raw =
                encodeFileName(shown.at(r).at(columns.indexOf(QStringLiteral("Path"))));
            const QByteArray bytes = QByteArray::fromPercentEncoding(got.takeLast().toLatin1());
            // A path that is valid UTF-8 leaves the column empty; only other bytes are written.
            QCOMPARE(bytes, raw.isValidUtf8() ? QByteArray() : raw);
        }
        QCOMPARE(got, expected);
    }
    // Status conventions: back to text, the count in the closing message.
    QVERIFY(!host.progressMode);
    // The status text and message are the ones the export leaves for the host to show.
    QVERIFY(host.status[0].startsWith(QStringLiteral(" CSV出力終了：")));
    QCOMPARE(host.messages,
             QStringList{QStringLiteral("CSV出力が終了しました（%1件）").arg(shown.size())});
}

void TestCsvExport::rawBytesColumn() {
    // The bytes column gives back exactly the walked bytes; the device form
    // writes the same as the file form.
    TempCatalog cat;
    fillDisk(cat.catalog(), QStringLiteral("D"));
    FakeHost host;
    CsvExport csv(cat.catalog(), host);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // An empty view exports table D in stored order with every row.
    QCOMPARE(csv.toDevice({QStringLiteral("D"), {}}, buffer), CsvExport::Outcome::Finished);
    const QString file = cat.dir() + QStringLiteral("/d.csv");
    QCOMPARE(csv.toFile({QStringLiteral("D"), {}}, file), CsvExport::Outcome::Finished);
    // The file form and the device form of the same export must give identical bytes.
    QCOMPARE(readAll(file), buffer.data());

    bool wellFormed = false;
    const Rows rows = parseCsv(buffer.data(), &wellFormed);
    QVERIFY(wellFormed);
    QByteArrayList bytes;
    // rows.mid(1) skips the header; the last field of each row is PathBytes.
    for (const QStringList& row : rows.mid(1))
        bytes.append(QByteArray::fromPercentEncoding(row.last().toLatin1()));
    // Six of the eight paths are valid UTF-8 and give empty bytes, the empty name included; only
    // the Shift_JIS and invalid-byte names give bytes.
    QCOMPARE(bytes.count(QByteArray()), awkwardNames().size() - 2);
    QVERIFY(bytes.contains("/media/u/\xe5\x86\x99\xe7\x9c\x9f/\x83\x65\x83\x58\x83\x67.txt"));
    QVERIFY(bytes.contains("/media/u/\xe5\x86\x99\xe7\x9c\x9f/bad\xff\xfe,.bin"));
}

void TestCsvExport::failuresLeaveNoFile_data() {
    QTest::addColumn<bool>("fullDisk"); // false: a folder without write permission
    QTest::newRow("read-only folder") << false;
    QTest::newRow("disk full") << true;
}

void TestCsvExport::failuresLeaveNoFile() {
    QFETCH(bool, fullDisk);
    TempCatalog cat;
    // Long paths, so that the disk of the full-disk case runs out part-way.
    const QString longName = QString(200, u'x');
    QStringList paths;
    // 3000 paths of over 200 characters make well over 600 KB of CSV, far more than the 64k tmpfs
    // holds.
    for (int i = 0; i < 3000; ++i)
        paths.append(QStringLiteral("/media/u/%1/%2.txt").arg(longName).arg(i));
    cat.createDisk(QStringLiteral("D"), paths);

    const QString folder = cat.dir() + QStringLiteral("/target");
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/out.csv");
    {
        // An earlier export sits at the target path; it must survive the failed export byte for
        // byte.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier export\r\n");
    }
    TestMount mount;
    std::unique_ptr<ReadOnlyFolder> locked;
    if (fullDisk) {
        // The tmpfs is mounted over the folder and would hide the file made above, so the file is
        // removed and written again on the mounted filesystem.
        QVERIFY(QFile::remove(file));
        // A non-empty reason means no mount was made, and the case is skipped with that reason.
        if (const QString why = mount.mountTmpfs(folder, QStringLiteral("64k")); !why.isEmpty())
            QSKIP(qPrintable(why));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier export\r\n");
    } else {
        locked = std::make_unique<ReadOnlyFolder>(folder);
        if (!locked->ok())
            QSKIP("This process cannot make a folder read-only for itself.");
    }

    FakeHost host;
    CsvExport csv(cat.catalog(), host);
    // A failure comes as a thrown CsvExportError rather than an Outcome value; its text must name
    // the file right after the fixed prefix.
    try {
        (void)csv.toFile({QStringLiteral("D"), {}}, file);
        QFAIL("the export did not fail");
    } catch (const CsvExportError& e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("CSVファイル ") + file), qPrintable(e.text()));
    }
    // The earlier file stays as it was, and no temporary file is left.
    QCOMPARE(entries(folder), QStringList{QStringLiteral("out.csv")});
    QCOMPARE(readAll(file), QByteArray("earlier export\r\n"));
    QVERIFY(!host.progressMode);
    // The failure still leaves progress mode off and an interrupted status.
    QVERIFY(host.status[0].startsWith(QStringLiteral(" CSV出力中断：")));
}

void TestCsvExport::cancelLeavesNoFile() {
    TempCatalog cat;
    QStringList paths;
    for (int i = 0; i < 500; ++i)
        paths.append(QStringLiteral("/media/u/f%1.txt").arg(i));
    cat.createDisk(QStringLiteral("D"), paths);
    const QString folder = cat.dir() + QStringLiteral("/target");
    QVERIFY(QDir().mkpath(folder));

    CancellingHost host;
    host.cancel = true; // a Cancel left from before does not stop this export
    CsvExport csv(cat.catalog(), host);
    QCOMPARE(csv.toFile({QStringLiteral("D"), {}}, folder + QStringLiteral("/out.csv")),
             CsvExport::Outcome::Cancelled);
    // Cancel arrived at 10 percent, so some but not all of the 500 rows were written.
    QVERIFY(csv.rowsWritten() > 0 && csv.rowsWritten() < paths.size());
    // A cancelled export leaves nothing in the folder, not even a partial out.csv.
    QCOMPARE(entries(folder), QStringList());
    QCOMPARE(host.messages, QStringList{QStringLiteral("CSV出力がキャンセルされました")});
    QVERIFY(!host.progressMode);
    // The cancel flag is cleared again when the export ends.
    QVERIFY(!host.cancel);
    QVERIFY(host.status[0].startsWith(QStringLiteral(" CSV出力中断：")));
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
