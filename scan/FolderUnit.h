#pragma once

#include <QString>
#include <QStringList>

class VolumeResolver;

// Cuts a stored path into its pieces for folder analysis; sl is cleared first.
// Paths written with backslashes or starting with a drive letter ("D:\a\b.txt")
// are cut at every backslash and only there, empty pieces kept (the caller
// drops them). Other paths: piece 0 is the drive, i.e. driveName (the
// record's DRIVEName) without its trailing '/', "/" for the root file
// system; the rest is cut at '/', empty pieces dropped. Without driveName
// the volume is looked up in the current mount table.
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
