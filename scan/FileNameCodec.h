#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

// Linux file names are bytes; the catalogue stores text. A name that is valid
// UTF-8 is stored as that text. Every byte of an invalid sequence (always
// 0x80..0xFF) becomes the private-use character U+F700 + byte, i.e. one of
// U+F780..U+F7FF. So that the mapping stays exactly reversible, a valid UTF-8
// sequence that itself encodes one of U+F780..U+F7FF is escaped byte by byte
// as well. Encoding maps U+F780..U+F7FF back to single bytes and everything
// else to UTF-8, so encodeFileName(decodeFileName(b)) == b for every b.

// Escape character for a raw byte (0x80..0xFF).
inline constexpr char16_t fileNameEscapeBase = 0xF700;

[[nodiscard]] QString decodeFileName(QByteArrayView bytes);
// Appends the decoded bytes to out; avoids a temporary for the walker.
void appendDecodedFileName(QString& out, QByteArrayView bytes);
[[nodiscard]] QByteArray encodeFileName(const QString& name);

// True when the text carries escaped raw bytes.
[[nodiscard]] bool hasEscapedBytes(const QString& name);

// For the eye only, never stored: pieces between '/' that carry escaped bytes
// are shown as Shift_JIS when their bytes decode cleanly as such (names from
// old Japanese archives); otherwise the text is returned unchanged.
[[nodiscard]] QString displayFileName(const QString& name);

// A file:// URL of the exact bytes of a stored path, so that the desktop can
// open a file whose name is not UTF-8.
[[nodiscard]] QUrl fileUrl(const QString& storedPath);
