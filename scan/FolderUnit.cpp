/*
 * Turns stored file paths into the pieces and values that registration records. isBackslashPath
 * decides how AnalisysFolder cuts a path. For a slash path, piece 0 is the volume root, taken from
 * driveName or looked up in the mount table. fileFacts gathers the drive root, name, extension and
 * size text for one listed file through the small helpers below.
 */
#include "scan/FolderUnit.h"

#include "scan/FileNameCodec.h"
#include "scan/PosixFs.h"
#include "scan/Volumes.h"

bool isBackslashPath(QStringView path) {
    const auto isAsciiLetter = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    };
    // A drive letter and colon is backslash form only when the path stops there or a backslash
    // follows, so "D:x" and "D:/x" are not.
    if (path.size() >= 2 && isAsciiLetter(path.at(0)) && path.at(1) == u':')
        return path.size() == 2 || path.at(2) == u'\\';
    // Exactly two leading backslashes: "\\srv" qualifies, while three or more do not.
    return path.size() >= 3 && path.at(0) == u'\\' && path.at(1) == u'\\' && path.at(2) != u'\\';
}

void AnalisysFolder(const QString& path, QStringList& sl, const QString& driveName) {
    sl.clear();
    if (path.isEmpty())
        return;
    if (isBackslashPath(path)) {
        sl = path.split(QLatin1Char('\\'));
        return;
    }
    QString root = driveName.isEmpty() ? volumeRootOf(path) : driveName;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    // Example: root "/media/u/BACKUP/" with path "/media/u/BACKUP/a/b.txt" gives the pieces
    // "/media/u/BACKUP", "a", "b.txt".
    sl.append(root == QLatin1StringView("/") ? root : root.chopped(1));
    // A path outside its recorded volume keeps all of its pieces.
    const QString rest = path.startsWith(root) ? path.mid(root.size()) : path;
    sl.append(rest.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

QString QXGetFileSizes(const QString& strFilePath) {
    struct stat st {};
    if (strFilePath.isEmpty() || !statLongPath(encodeFileName(strFilePath), st))
        return QStringLiteral("-1");
    // A folder found under the name counts as empty, as the directory search did.
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(st.st_size));
}

QString fileNameOf(const QString& path) {
    // Without a slash, lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

FileFacts fileFacts(const QString& fullPath, const VolumeResolver& volumes) {
    FileFacts f;
    f.DRIVEName = volumes.rootOf(fullPath);
    f.Path = fullPath;
    f.FileName = fileNameOf(fullPath);
    f.FileSize = QXGetFileSizes(fullPath);
    f.EX = extensionOf(f.FileName);
    return f;
}
