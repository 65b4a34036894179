/*
 * Tests UpdateCheck, which reads a version description file, compares its version with the running
 * one and turns the result into a message and a log line. parse is checked alone on text; run is
 * checked on a temporary folder that may hold TobrelUp.inf, or on a location given to the
 * constructor. message and appendLog both take the Result that run returns, so each check runs
 * first and reports second.
 */
#include "ops/UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestUpdateCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void outcomes_data();
    void outcomes();
    void logAppendsOneLinePerCheck();
    void locationOutsideTheFolder();
};

// The rows expect section and key names to match without regard to case, values to be trimmed, and
// text after ';' or '#' to be dropped. Keys before any section count, other sections are ignored,
// and a version needs at most four numeric parts.
void TestUpdateCheck::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("info");

    QTest::newRow("plain") << "[Tobrel]\nVersion=1.2.3.4\nInfo=Faster\n"
                           << true << "1.2.3.4"
                           << "Faster";
    // "  version =  2.0   ; next" gives "2.0", and "INFO= a # b" gives "a".
    QTest::newRow("blanks, case, comments, CRLF")
        << "; update\r\n[tobrel]\r\n  version =  2.0   ; next\r\nINFO= a # b\r\n"
        << true << "2.0"
        << "a";
    QTest::newRow("keys before any section") << "Version=3" << true << "3"
                                             << "";
    QTest::newRow("other products ignored") << "[Other]\nVersion=9.9\n[Tobrel]\nVersion=1.1\n"
                                            << true << "1.1"
                                            << "";
    QTest::newRow("no version") << "[Tobrel]\nInfo=x\n"
                                << false << ""
                                << "";
    QTest::newRow("only another product") << "[Other]\nVersion=2\n"
                                          << false << ""
                                          << "";
    QTest::newRow("five numbers") << "Version=1.2.3.4.5" << false << ""
                                  << "";
    QTest::newRow("letters") << "Version=1.0beta" << false << ""
                             << "";
    QTest::newRow("empty file") << "" << false << ""
                                << "";
}

void TestUpdateCheck::parse() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, version);
    QFETCH(QString, info);
    UpdateCheck::Description d;
    QString error;
    // On success d is filled; on failure error must carry a reason, so d is only read when ok.
    QCOMPARE(UpdateCheck::parse(text, d, error), ok);
    if (ok) {
        QCOMPARE(d.version, version);
        QCOMPARE(d.info, info);
    } else {
        QVERIFY(!error.isEmpty());
    }
}

// What the description says against the running 1.0.0.1.
void TestUpdateCheck::outcomes_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("shown");

    // With no file at all the outcome is NoInformation, not Unreadable.
    QTest::newRow("no file") << QByteArray() << int(UpdateCheck::Outcome::NoInformation)
                             << "更新情報がありません";
    QTest::newRow("same version, fewer numbers")
        << QByteArray("Version=1.0.0.1") << int(UpdateCheck::Outcome::UpToDate) << "最新";
    QTest::newRow("older") << QByteArray("Version=0.9") << int(UpdateCheck::Outcome::UpToDate)
                           << "最新";
    // An extra Date key does not stop the version from being read; the message names the newer
    // version.
    QTest::newRow("newer in the last number") << QByteArray("Version=1.0.0.2\nDate=24/12/2026")
                                              << int(UpdateCheck::Outcome::NewVersion) << "1.0.0.2";
    // The last part 10 is compared with 1 as a number.
    QTest::newRow("newer, numbers not text")
        << QByteArray("Version=1.0.0.10") << int(UpdateCheck::Outcome::NewVersion) << "1.0.0.10";
    QTest::newRow("broken") << QByteArray("Version=soon") << int(UpdateCheck::Outcome::Unreadable)
                            << "読み込めません";
}

void TestUpdateCheck::outcomes() {
    QFETCH(QByteArray, content);
    QFETCH(int, outcome);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    // Empty content writes no file, so run finds nothing in the folder.
    if (!content.isEmpty()) {
        QFile f(dir.filePath(QStringLiteral("TobrelUp.inf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Arguments are the folder, an empty location and the running version; with no location the
    // folder's TobrelUp.inf is the one read.
    const UpdateCheck check(dir.path(), {}, QStringLiteral("1.0.0.1"));
    const UpdateCheck::Result r = check.run();
    QCOMPARE(int(r.outcome), outcome);
    QVERIFY2(check.message(r).contains(shown), qPrintable(check.message(r)));
}

void TestUpdateCheck::logAppendsOneLinePerCheck() {
    QTemporaryDir dir;
    const UpdateCheck check(dir.path(), {}, QStringLiteral("1.0.0.1"));
    // A fixed time makes the start of each log line known: dd/MM/yyyy HH:mm, here 07/03/2026
    // 09:05.
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5));
    QVERIFY(check.appendLog(check.run(), when));
    QVERIFY(check.appendLog(check.run(), when.addDays(1)));
    QFile log(dir.filePath(QStringLiteral("WUPDATE.LOG")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // SkipEmptyParts keeps a trailing newline from counting as a third line.
    const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Two checks give two lines: the log is appended to, not rewritten.
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith(QStringLiteral("07/03/2026 09:05 ")));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("08/03/2026 09:05 ")));
    // The empty folder gives no information, and that message is what the line records.
    QVERIFY(lines.at(0).contains(QStringLiteral("更新情報がありません")));
}

// A location fixed at build time: a local path or file: URL is read; any
// other scheme is reported, never fetched.
void TestUpdateCheck::locationOutsideTheFolder() {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString inf = elsewhere.filePath(QStringLiteral("TobrelUp.inf"));
    QFile f(inf);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Version=5");
    f.close();
    // Version 5 against the running 1.0 is newer, read from a plain path outside the folder.
    QCOMPARE(UpdateCheck(dir.path(), inf, QStringLiteral("1.0")).run().outcome,
             UpdateCheck::Outcome::NewVersion);
    QCOMPARE(UpdateCheck(dir.path(), QUrl::fromLocalFile(inf).toString(), QStringLiteral("1.0"))
                 .run()
                 .outcome,
             UpdateCheck::Outcome::NewVersion);
    // An https location gives Unreadable, the same outcome as a broken file.
    QCOMPARE(UpdateCheck(dir.path(), QStringLiteral("https://example.invalid/TobrelUp.inf"),
                         QStringLiteral("1.0"))
                 .run()
                 .outcome,
             UpdateCheck::Outcome::Unreadable);
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
