/*
 * Checks humanSize, which turns a byte count stored as text into a display string, against a table
 * of stored and shown pairs. units_data gives each case as a row and units compares the result for
 * it, so a new case needs only a new row.
 */
#include "db/SizeText.h"

#include <QtTest>

class TestSizeText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void units_data();
    void units();
};

// 1024-based, one decimal; a rounding that reaches 1024 of a unit moves to
// the next one; beyond TB the number grows; anything but digits shows nothing.
void TestSizeText::units_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << "0"
                          << "0 B";
    QTest::newRow("largest bytes") << "1023"
                                   << "1023 B";
    QTest::newRow("one KB") << "1024"
                            << "1.0 KB";
    QTest::newRow("a half") << "1536"
                            << "1.5 KB";
    QTest::newRow("rounds down") << "1126"
                                 << "1.1 KB";
    // 1048575 / 1024 is 1023.999 KB; at one decimal that is 1024.0 KB, so it is shown as 1.0 MB.
    QTest::newRow("1 MiB - 1 reads 1.0 MB") << "1048575"
                                            << "1.0 MB";
    QTest::newRow("1 GiB - 1 reads 1.0 GB") << "1073741823"
                                            << "1.0 GB";
    QTest::newRow("1.5 GB") << "1610612736"
                            << "1.5 GB";
    QTest::newRow("1 TiB") << "1099511627776"
                           << "1.0 TB";
    // The count does not fit in 64 bits, yet 99999999999999999999999 / 1024^4 still gives about
    // 90949470177.3 TB.
    QTest::newRow("beyond 64 bits") << "99999999999999999999999"
                                    << "90949470177.3 TB";
    QTest::newRow("blanks around") << " 2048 "
                                   << "2.0 KB";
    QTest::newRow("leading zeros") << "0012"
                                   << "12 B";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("words") << "abc"
                           << "";
    QTest::newRow("negative") << "-1"
                              << "";
    QTest::newRow("decimal") << "1.5"
                             << "";
    QTest::newRow("full-width digits") << "１０２４"
                                       << "";
}

void TestSizeText::units() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // Input that is not a plain digit string gives an empty string rather than an error.
    QCOMPARE(humanSize(stored), shown);
}

QTEST_GUILESS_MAIN(TestSizeText)
#include "tst_sizetext.moc"
