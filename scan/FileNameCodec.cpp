/*
 * Implements the reversible mapping between file name bytes and text. Decoding copies ASCII and
 * valid UTF-8 sequences as characters and turns each other byte into an escape character. Encoding
 * writes runs between escape characters as UTF-8 and each escape as its single byte. The display
 * and URL helpers both rely on encoding.
 */
#include "scan/FileNameCodec.h"

#include <QStringDecoder>
#include <QVarLengthArray>

namespace {

// Escapes for bytes 0x80..0xFF: U+F780..U+F7FF.
constexpr char32_t escFirst = fileNameEscapeBase + 0x80;
constexpr char32_t escLast = fileNameEscapeBase + 0xFF;

// Length of the valid UTF-8 sequence starting at s[i] and its code point, or
// 0 when the bytes there do not form one (overlong forms, surrogates and
// values above U+10FFFF are invalid).
qsizetype validSequence(const unsigned char* s, qsizetype i, qsizetype n, char32_t& cp) {
    const unsigned char b0 = s[i];
    qsizetype len = 0;
    char32_t min = 0;
    // Lead bytes 0xC0 and 0xC1 are left out because they only start overlong forms. Other overlong
    // forms fail the min check below, e.g. E0 80 80 gives 0, which is below 0x800.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > n)
        return 0;
    for (qsizetype k = 1; k < len; ++k) {
        const unsigned char b = s[i + k];
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    // Example: EF 9E 80 encodes U+F780. Stored as that character, it would encode back to the
    // single byte 0x80, so its three bytes are escaped one by one instead.
    if (cp >= escFirst && cp <= escLast)
        return 0; // would be read back as raw bytes
    return len;
}

} // namespace

void appendDecodedFileName(QString& out, QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n && s[i] < 0x80)
        ++i;
    if (i == n) { // the common case: plain ASCII
        // Every byte is below 0x80 here, so Latin-1 and UTF-8 read it the same.
        out.append(QLatin1StringView(bytes.data(), n));
        return;
    }
    QVarLengthArray<char16_t, 512> buf;
    // n units are enough: each byte gives at most one unit, and a four-byte sequence gives two.
    buf.reserve(n);
    for (qsizetype k = 0; k < i; ++k)
        buf.append(char16_t(s[k]));
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            buf.append(char16_t(b));
            ++i;
            continue;
        }
        char32_t cp = 0;
        const qsizetype len = validSequence(s, i, n, cp);
        if (len == 0) {
            // Only this byte is escaped; the walk resumes at the next byte, so the continuation
            // bytes after a bad lead are each judged on their own.
            buf.append(char16_t(fileNameEscapeBase + b));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            buf.append(QChar::highSurrogate(cp));
            buf.append(QChar::lowSurrogate(cp));
        } else {
            buf.append(char16_t(cp));
        }
        i += len;
    }
    out.append(reinterpret_cast<const QChar*>(buf.constData()), buf.size());
}

QString decodeFileName(QByteArrayView bytes) {
    QString out;
    appendDecodedFileName(out, bytes);
    return out;
}

QByteArray encodeFileName(const QString& name) {
    if (!hasEscapedBytes(name))
        return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    const QChar* p = name.constData();
    const qsizetype n = name.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= escFirst && c <= escLast) {
            // Whole runs are converted, so surrogate pairs between escapes stay together.
            out.append(QStringView(p + runStart, i - runStart).toUtf8());
            // Example: U+F7E9 - 0xF700 gives byte 0xE9.
            out.append(char(c - fileNameEscapeBase));
            runStart = i + 1;
        }
    }
    out.append(QStringView(p + runStart, n - runStart).toUtf8());
    return out;
}

bool hasEscapedBytes(const QString& name) {
    for (const QChar c : name) {
        if (c.unicode() >= escFirst && c.unicode() <= escLast)
            return true;
    }
    return false;
}

QString displayFileName(const QString& name) {
    if (!hasEscapedBytes(name))
        return name;
    // '/' is ASCII, so splitting never cuts an escape or a multibyte character.
    const QStringList pieces = name.split(QLatin1Char('/'));
    QStringList shown;
    shown.reserve(pieces.size());
    for (const QString& piece : pieces) {
        if (!hasEscapedBytes(piece)) {
            shown.append(piece);
            continue;
        }
        QStringDecoder sjis("Shift_JIS");
        if (!sjis.isValid()) {
            shown.append(piece);
            continue;
        }
        QString text = sjis.decode(encodeFileName(piece));
        // A piece that fails as Shift_JIS is shown in its stored form.
        shown.append(sjis.hasError() ? piece : text);
    }
    return shown.join(QLatin1Char('/'));
}

QUrl fileUrl(const QString& storedPath) {
    const QByteArray bytes = encodeFileName(storedPath);
    // Every byte but '/' that needs it is percent-encoded, so the bytes above 0x7F pass through
    // StrictMode unchanged.
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes.toPercentEncoding("/"),
                             QUrl::StrictMode);
}
