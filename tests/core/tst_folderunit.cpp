/*
 * Tests the path helpers behind file listing: splitting a path into pieces under its drive, taking
 * the name and extension from a path, reading a file's size as text, and gathering all of a file's
 * facts against a volume list. The pieces and nameAndExtension slots take their rows from the
 * matching _data slots. The sizes and factsOfAFile slots build real files in a QTemporaryDir that
 * is removed when the slot returns.
 */
#include "scan/FileNameCodec.h"
#include "scan/FolderUnit.h"
#include "scan/Volumes.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

class TestFolderUnit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pieces_data();
    void pieces();
    void nameAndExtension_data();
    void nameAndExtension();
    void sizes();
    void factsOfAFile();
};

// When the drive matches the start of a path, the drive becomes the first piece without its
// trailing slash, and the rest is split on "/" with empty pieces dropped. For example,
// "/media/u/BK//a///z" under "/media/u/BK/" gives "/media/u/BK", "a", "z".
void TestFolderUnit::pieces_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("root fs") << "/home/u/x.txt"
                             << "/" << QStringList{"/", "home", "u", "x.txt"};
    QTest::newRow("mounted volume")
        << "/media/u/BK/a/b c/y.jpg"
        << "/media/u/BK/" << QStringList{"/media/u/BK", "a", "b c", "y.jpg"};
    QTest::newRow("empty pieces dropped") << "/media/u/BK//a///z"
                                          << "/media/u/BK/" << QStringList{"/media/u/BK", "a", "z"};
    QTest::newRow("drive without slash") << "/mnt/d/f"
                                         << "/mnt/d" << QStringList{"/mnt/d", "f"};
    // A path outside its drive still gets the drive as its first piece, followed by every piece of
    // the path.
    QTest::newRow("outside its drive") << "/other/f"
                                       << "/mnt/d/" << QStringList{"/mnt/d", "other", "f"};
    // A path that starts with a drive letter and colon, or with two backslashes, is split on
    // backslashes whatever drive is passed. Empty pieces are kept there, so "\\srv" gives two
    // empty pieces first.
    QTest::newRow("backslash rule") << "D:\\Photos\\2014\\img.jpg"
                                    << "" << QStringList{"D:", "Photos", "2014", "img.jpg"};
    QTest::newRow("backslash keeps empties") << "D:\\a\\\\b\\"
                                             << "/" << QStringList{"D:", "a", "", "b", ""};
    QTest::newRow("server path") << "\\\\srv\\share\\f"
                                 << "" << QStringList{"", "", "srv", "share", "f"};
    QTest::newRow("lower-case drive letter") << "c:\\a\\b.txt"
                                             << "" << QStringList{"c:", "a", "b.txt"};
    // In a Linux path a backslash is part of a name, wherever it stands.
    QTest::newRow("backslash in a Linux name")
        << "/media/u/BK/win/back\\slash.txt"
        << "/media/u/BK/" << QStringList{"/media/u/BK", "win", "back\\slash.txt"};
    QTest::newRow("Linux name ending in a backslash") << "/a\\/b\\"
                                                      << "/" << QStringList{"/", "a\\", "b\\"};
    // Only the start of the path picks the rule. A path that begins with "/" is split on "/"
    // alone, so a later "D:\" stays inside one piece.
    QTest::newRow("drive-letter look-alike inside a Linux path")
        << "/mnt/D:\\x\\y.txt"
        << "/" << QStringList{"/", "mnt", "D:\\x\\y.txt"};
    QTest::newRow("Linux path starting with two backslashes in a name")
        << "/\\\\srv\\x"
        << "/" << QStringList{"/", "\\\\srv\\x"};
    // Shift_JIS names whose second byte is 0x5C: the lead byte is stored as an
    // escape character, the 0x5C as a literal backslash.
    QTest::newRow("Shift_JIS folder ソフト")
        << decodeFileName("/media/u/BK/\x83\x5c\x83\x74\x83\x67/a.txt") << "/media/u/BK/"
        << QStringList{"/media/u/BK", decodeFileName("\x83\x5c\x83\x74\x83\x67"), "a.txt"};
    // The raw names hold a 0x5C byte in the middle and at the end of a folder name. Each one must
    // still come back as a single piece, because the path starts with "/".
    QTest::newRow("Shift_JIS name 表示 and a folder ending in 予")
        << decodeFileName("/d/\x97\x5c/\x95\x5c\x8e\xa6.txt") << "/"
        << QStringList{"/", "d", decodeFileName("\x97\x5c"),
                       decodeFileName("\x95\x5c\x8e\xa6.txt")};
    QTest::newRow("blanks belong to pieces") << "/ a /b "
                                             << "/" << QStringList{"/", " a ", "b "};
    // An empty path must leave an empty list. Together with the "left over" entry the slot puts in
    // first, this shows the list is replaced, not appended to.
    QTest::newRow("empty path") << ""
                                << "/" << QStringList{};
}

void TestFolderUnit::pieces() {
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QFETCH(QStringList, expected);
    // The list starts non-empty so that each row checks that AnalisysFolder drops what the list
    // held before.
    QStringList sl{"left over"};
    AnalisysFolder(path, sl, drive);
    QCOMPARE(sl, expected);
}

// The extension runs from the last full stop of the name to its end, stop included. A name that
// starts with its only stop is its own extension, a trailing stop gives ".", and a name with no
// stop gives the empty text.
void TestFolderUnit::nameAndExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::newRow("plain") << "/d/Photos/img.jpg"
                           << "img.jpg"
                           << ".jpg";
    QTest::newRow("two stops") << "/d/a.tar.gz"
                               << "a.tar.gz"
                               << ".gz";
    QTest::newRow("dot-name") << "/d/.profile"
                              << ".profile"
                              << ".profile";
    QTest::newRow("no stop") << "/d/Makefile"
                             << "Makefile"
                             << "";
    QTest::newRow("stop in folder only") << "/d/v1.2/README"
                                         << "README"
                                         << "";
    QTest::newRow("trailing stop") << "/d/odd."
                                   << "odd."
                                   << ".";
    QTest::newRow("apostrophe and colon") << "/d/Bob's: x.txt"
                                          << "Bob's: x.txt"
                                          << ".txt";
    QTest::newRow("backslash is a name char") << "/d/a\\b.c"
                                              << "a\\b.c"
                                              << ".c";
}

void TestFolderUnit::nameAndExtension() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QCOMPARE(fileNameOf(path), name);
    // extensionOf is given the name and not the path, so a stop in a folder such as "v1.2" cannot
    // reach the result.
    QCOMPARE(extensionOf(fileNameOf(path)), ext);
}

void TestFolderUnit::sizes() {
    QTemporaryDir tmp;
    const QString small = tmp.path() + QStringLiteral("/small");
    const QString big = tmp.path() + QStringLiteral("/big.img");
    QFile f(small);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("123456");
    f.close();
    // The size comes back as decimal text, not as a number.
    QCOMPARE(QXGetFileSizes(small), QStringLiteral("6"));
    // Sparse: takes no room, but its size is beyond 32 bits.
    const qint64 fiveGiB = qint64(5) << 30;
    // The POSIX calls need the file name as bytes, so encodeFileName converts it. ftruncate then
    // sets the length without writing any data.
    const int fd = ::open(encodeFileName(big).constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, fiveGiB + 7), 0);
    ::close(fd);
    QCOMPARE(QXGetFileSizes(big), QString::number(fiveGiB + 7));
    // Changed since it was listed: the fresh size counts.
    QVERIFY(f.open(QIODevice::Append));
    // The size is read again on each call. After two more bytes the small file reports 8, not its
    // earlier 6.
    f.write("78");
    f.close();
    QCOMPARE(QXGetFileSizes(small), QStringLiteral("8"));
    QVERIFY(QFile::remove(small));
    // A removed file and an empty path both report "-1".
    QCOMPARE(QXGetFileSizes(small), QStringLiteral("-1"));
    QCOMPARE(QXGetFileSizes(QString()), QStringLiteral("-1"));
}

void TestFolderUnit::factsOfAFile() {
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/Bob's a.tar.gz");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    QList<VolumeInfo> volumes;
    // Both volumes contain the file, because "/" holds the temporary folder.
    volumes.append({"/", {}, "ext4", "/dev/vda", mtDRIVE_FIXED});
    volumes.append({tmp.path() + QLatin1Char('/'), "T", "tmpfs", "tmpfs", mtDRIVE_RAMDISK});
    const FileFacts facts = fileFacts(path, VolumeResolver(volumes));
    // The deeper mount wins over "/", and DRIVEName keeps its trailing slash.
    QCOMPARE(facts.DRIVEName, tmp.path() + QLatin1Char('/'));
    QCOMPARE(facts.Path, path);
    QCOMPARE(facts.FileName, QStringLiteral("Bob's a.tar.gz"));
    QCOMPARE(facts.FileSize, QStringLiteral("3"));
    QCOMPARE(facts.EX, QStringLiteral(".gz"));
    // A path that does not exist still resolves to a volume. Its size is "-1" and its EX is a null
    // QString.
    const FileFacts gone = fileFacts(QStringLiteral("/nowhere/x"), VolumeResolver(volumes));
    QCOMPARE(gone.DRIVEName, QStringLiteral("/"));
    QCOMPARE(gone.FileSize, QStringLiteral("-1"));
    QCOMPARE(gone.EX, QString());
}

QTEST_GUILESS_MAIN(TestFolderUnit)
#include "tst_folderunit.moc"
