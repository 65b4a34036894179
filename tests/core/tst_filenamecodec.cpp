/*
 * Checks the mapping between file-name bytes and stored text. Valid UTF-8 decodes as usual, and
 * each byte outside a valid sequence becomes the character U+F700 plus that byte. Encoding gives
 * the exact bytes back, and appending a decoded name gives the same text as concatenation. File
 * URLs built from such text carry the raw bytes percent-encoded.
 */
#include "scan/FileNameCodec.h"

#include <QTest>

class TestFileNameCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void urlCarriesExactBytes();
};

void TestFileNameCodec::roundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Byte b becomes U+F700 + b; for example, 0x8E becomes U+F78E.
    const auto esc = [](std::initializer_list<int> bytes) {
        QString s;
        for (const int b : bytes)
            s += QChar(char16_t(0xF700 + b));
        return s;
    };
    QTest::newRow("ascii") << QByteArray("a b's.txt") << QStringLiteral("a b's.txt");
    QTest::newRow("utf-8 japanese") << QByteArray("写真.jpg") << QStringLiteral("写真.jpg");
    QTest::newRow("outside the basic plane")
        << QByteArray("\xF0\x9F\x93\xB7") << QStringLiteral("📷");
    // 0xCA 0x90 happens to be valid UTF-8 (U+0290): only 0x8E is escaped,
    // and the bytes still come back exactly.
    QTest::newRow("shift_jis 写真")
        << QByteArray("\x8E\xCA\x90\x5E") << esc({0x8E}) + QStringLiteral("\u0290^");
    QTest::newRow("shift_jis テスト") << QByteArray("\x83\x65\x83\x58\x83\x67")
                                      << esc({0x83}) + QLatin1Char('e') + esc({0x83}) +
                                             QLatin1Char('X') + esc({0x83}) + QLatin1Char('g');
    QTest::newRow("latin-1 é") << QByteArray("caf\xE9") << QStringLiteral("caf") + esc({0xE9});
    // An incomplete sequence is escaped byte by byte.
    QTest::newRow("truncated sequence") << QByteArray("\xE5\x86") << esc({0xE5, 0x86});
    // Overlong forms, surrogates and values above U+10FFFF are shaped like UTF-8 but are escaped
    // as raw bytes.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << esc({0xC0, 0xAF});
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << esc({0xED, 0xA0, 0x80});
    QTest::newRow("above U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80") << esc({0xF4, 0x90, 0x80, 0x80});
    // Valid UTF-8 for a character of the escape range: escaped too, so that
    // it is not read back as a single raw byte.
    QTest::newRow("escape range as utf-8") << QByteArray("\xEF\x9E\x80") << esc({0xEF, 0x9E, 0x80});
    // U+F77F lies one below U+F780, the escape of byte 0x80, so it decodes as itself.
    QTest::newRow("just below the range")
        << QByteArray("\xEF\x9D\xBF") << QString(QChar(char16_t(0xF77F)));
    QTest::newRow("newline") << QByteArray("a\nb") << QStringLiteral("a\nb");
}

void TestFileNameCodec::roundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeFileName(bytes), text);
    QCOMPARE(encodeFileName(text), bytes);
    // Escaped bytes are present exactly when the text's plain UTF-8 differs from the original
    // bytes.
    QCOMPARE(hasEscapedBytes(text), text.toUtf8() != bytes);
    QString appended = QStringLiteral("/dir/");
    appendDecodedFileName(appended, bytes);
    QCOMPARE(appended, QStringLiteral("/dir/") + text);
}

void TestFileNameCodec::urlCarriesExactBytes() {
    const QString stored = QStringLiteral("/media/x/") + decodeFileName("\x8E\xCA\x90\x5E.txt");
    const QUrl url = fileUrl(stored);
    QVERIFY(url.isValid());
    QCOMPARE(url.scheme(), QStringLiteral("file"));
    // The escapes turn back into raw bytes before percent-encoding; even '^' (0x5E) is written as
    // %5E.
    QCOMPARE(url.toEncoded(), QByteArray("file:///media/x/%8E%CA%90%5E.txt"));
    // An ordinary non-ASCII path survives a round trip through the URL.
    QCOMPARE(fileUrl(QStringLiteral("/a b/写.txt")).toLocalFile(), QStringLiteral("/a b/写.txt"));
    QCOMPARE(displayFileName(QStringLiteral("/plain/name")), QStringLiteral("/plain/name"));
}

QTEST_GUILESS_MAIN(TestFileNameCodec)
#include "tst_filenamecodec.moc"
