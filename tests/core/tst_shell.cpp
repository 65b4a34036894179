#include "FakeHost.h"

#include "ops/Elapsed.h"
#include "ops/InstanceLock.h"
#include "ops/OperationStatus.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class TestShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondsText_data();
    void secondsText();
    void protocolFinished();
    void protocolCancelled();
    void percentTruncates_data();
    void percentTruncates();
    void secondInstanceIsRefused();
    void lockOfUnprovenOwnerIsTakenOver_data();
    void lockOfUnprovenOwnerIsTakenOver();
    void lockHeldByARunningOwnerIsKept();
};

void TestShell::secondsText_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("12500") << qint64(12500) << "12.5";
    QTest::newRow("3000") << qint64(3000) << "3";
    QTest::newRow("1") << qint64(1) << "0.001";
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("2500") << qint64(2500) << "2.5";
    QTest::newRow("a day, no separators") << qint64(86400010) << "86400.01";
}

void TestShell::secondsText() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(::secondsText(ms), text);
}

// Running text with the bar, a percentage per item, then the completion text
// with the seconds, the bar back to text, and the message.
void TestShell::protocolFinished() {
    FakeHost host;
    OperationStatus status(host);
    status.start(QStringLiteral("登録中...."));
    QCOMPARE(host.status[0], QStringLiteral("登録中...."));
    QVERIFY(host.progressMode);
    for (int done = 0; done < 4; ++done)
        status.progress(done, 4);
    QCOMPARE(host.progressLog, (QList<int>{0, 25, 50, 75}));
    status.finished(QStringLiteral(" 登録終了：... Errusped Time(sec) = "),
                    QStringLiteral("登録が終了しました"));
    QVERIFY(!host.progressMode);
    QCOMPARE(host.progress, 0);
    const QString prefix = QStringLiteral(" 登録終了：... Errusped Time(sec) = ");
    QVERIFY(host.status[0].startsWith(prefix));
    const QString seconds = host.status[0].mid(prefix.size());
    bool ok = false;
    QVERIFY(seconds.toDouble(&ok) >= 0 && ok);
    QCOMPARE(host.messages, QStringList{QStringLiteral("登録が終了しました")});
}

// A host whose message box stays open for a while.
class SlowHost : public FakeHost {
public:
    void information(const QString& text) override {
        QThread::msleep(400);
        FakeHost::information(text);
    }
};

void TestShell::protocolCancelled() {
    SlowHost host;
    host.cancel = true;
    OperationStatus status(host);
    status.start(QStringLiteral("登録中...."));
    status.progress(1, 3);
    status.cancelled(QStringLiteral(" 登録中断：... Errusped Time(sec) = "),
                     QStringLiteral("HDDの登録がキャンセルされました"));
    QVERIFY(!host.cancel);
    QVERIFY(!host.progressMode);
    QCOMPARE(host.messages, QStringList{QStringLiteral("HDDの登録がキャンセルされました")});
    const QString prefix = QStringLiteral(" 登録中断：... Errusped Time(sec) = ");
    QVERIFY(host.status[0].startsWith(prefix));
    // The seconds do not count the time the box stayed open.
    QVERIFY2(host.status[0].mid(prefix.size()).toDouble() < 0.3, qPrintable(host.status[0]));
}

void TestShell::percentTruncates_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    QTest::newRow("2 of 3") << qint64(2) << qint64(3) << 66;
    QTest::newRow("999999 of 1000000") << qint64(999999) << qint64(1000000) << 99;
    QTest::newRow("all") << qint64(7) << qint64(7) << 100;
    QTest::newRow("no total") << qint64(0) << qint64(0) << 0;
    QTest::newRow("3e9 of 4e9, no overflow") << qint64(3000000000) << qint64(4000000000) << 75;
}

void TestShell::percentTruncates() {
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(OperationStatus::percent(done, total), percent);
}

// The lock beside the catalogue: a second holder is refused with a text that
// names the catalogue; once the first lets go, the next one gets it.
void TestShell::secondInstanceIsRefused() {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Vinmark.mdb"));
    auto first = std::make_unique<InstanceLock>(db);
    QVERIFY(first->tryLock());
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("Vinmark.mdb.lock"))));
    InstanceLock second(db);
    QVERIFY(!second.tryLock());
    QVERIFY(second.refusalText().contains(db));
    first.reset();
    QVERIFY(second.tryLock());

    // A lock left by a process that is gone (a crash) is taken over.
    QTemporaryDir other;
    const QString db2 = other.filePath(QStringLiteral("Vinmark.mdb"));
    const QString lockFile = db2 + QStringLiteral(".lock");
    QByteArray content;
    {
        QLockFile mine(lockFile);
        QVERIFY(mine.tryLock(0));
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        content = f.readAll();
    }
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QVERIFY(deadPid > 0);
    content.replace(0, content.indexOf('\n'), QByteArray::number(deadPid));
    {
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    InstanceLock after(db2);
    QVERIFY(after.tryLock());
    QVERIFY(after.takeOverText().contains(QStringLiteral("終了したプロセス")));
    QVERIFY(second.takeOverText().isEmpty());
}

// A lock file whose owner cannot be shown to run never stops the program: it
// is taken over, and the text for the status bar says why. One held by a
// running program still refuses, whatever the file holds.
void TestShell::lockOfUnprovenOwnerIsTakenOver_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty (a power cut)")
        << QByteArray() << false << QStringLiteral("空のロックファイル");
    QTest::newRow("garbage") << QByteArray("\x01\x02 not a lock") << false
                             << QStringLiteral("読めないロックファイル");
    QTest::newRow("another computer")
        << (QByteArray::number(QCoreApplication::applicationPid()) +
            "\nTobrel\nsome-other-host.example\n")
        << false << QStringLiteral("別のコンピューター（some-other-host.example）");
    QTest::newRow("unreadable") << QByteArray("1\nTobrel\nhost\n") << true
                                << QStringLiteral("読めないロックファイル");
}

void TestShell::lockOfUnprovenOwnerIsTakenOver() {
    QFETCH(QByteArray, content);
    QFETCH(bool, unreadable);
    QFETCH(QString, reason);
    if (unreadable && ::geteuid() == 0)
        QSKIP("every file is readable to root");
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Vinmark.mdb"));
    const QString lockFile = db + QStringLiteral(".lock");
    {
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    if (unreadable)
        QVERIFY(QFile::setPermissions(lockFile, QFileDevice::Permissions()));
    auto lock = std::make_unique<InstanceLock>(db);
    QVERIFY(lock->tryLock());
    QVERIFY2(lock->takeOverText().contains(reason), qPrintable(lock->takeOverText()));
    QVERIFY(lock->takeOverText().startsWith(QStringLiteral("前回のロックを引き継ぎました")));
    // The lock is ours now: the next start is refused until we let go.
    InstanceLock next(db);
    QVERIFY(!next.tryLock());
    lock.reset();
    QVERIFY(next.tryLock());
    QVERIFY(next.takeOverText().isEmpty());
}

// A running holder keeps its lock file locked: while it does, the file is
// not taken over whatever it holds (a fresh lock not yet written is empty).
void TestShell::lockHeldByARunningOwnerIsKept() {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("Vinmark.mdb"));
    const QByteArray lockFile = QFile::encodeName(db + QStringLiteral(".lock"));
    const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    InstanceLock lock(db);
    QVERIFY(!lock.tryLock());
    QVERIFY(QFile::exists(QFile::decodeName(lockFile)));
    ::close(fd);
    QVERIFY(lock.tryLock());
    QVERIFY(lock.takeOverText().contains(QStringLiteral("空のロックファイル")));
}

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
