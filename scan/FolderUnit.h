#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class VolumeResolver;

// Whether a stored path is in the backslash form: a drive letter and ":\"
// ("D:\a\b.txt", or the bare "D:"), or a server path ("\\srv\share\x").
// Only such paths are cut at backslashes; in any other path, a Linux one
// above all, a backslash is a character of a name (a Shift_JIS name can even
// hold one as its second byte, e.g. the escaped bytes of "ソ" around '\').
[[nodiscard]] bool isBackslashPath(QStringView path);

// Cuts a stored path into its pieces for folder analysis; sl is cleared first.
// A path in the backslash form is cut at every backslash and only there,
// empty pieces kept (the caller drops them). Any other path: piece 0 is the
// drive, i.e. driveName (the record's DRIVEName) without its trailing '/',
// "/" for the root file system; the rest is cut at '/' alone, empty pieces
// dropped. Without driveName the volume is looked up in the current mount
// table.
void AnalisysFolder(const QString& path, QStringList& sl, const QString& driveName = {});

// Current size of a file in bytes as decimal text, "-1" when it cannot be
// found; a link's size is its target's.
[[nodiscard]] QString QXGetFileSizes(const QString& strFilePath);

// The part of a path after its last '/'.
[[nodiscard]] QString fileNameOf(const QString& path);
// From the last full stop on, the stop included; empty without one.
[[nodiscard]] QString extensionOf(const QString& fileName);

// The values registration writes for one listed file.
struct FileFacts {
    QString DRIVEName;
    QString Path;
    QString FileName;
    QString FileSize;
    QString EX;
};

[[nodiscard]] FileFacts fileFacts(const QString& fullPath, const VolumeResolver& volumes);
