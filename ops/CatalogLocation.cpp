#include "ops/CatalogLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace CatalogLocation {

QString folderFor(const QString& programFolder) {
    if (isWritableFolder(programFolder))
        return programFolder;
    const QString folder = userDataFolder();
    // A folder that cannot be made is reported when the catalogue fails to
    // open there, with its path.
    QDir().mkpath(folder);
    return folder;
}

QString userDataFolder() {
    // A relative XDG_DATA_HOME is not honoured, as desktop programs agree.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Tobrel"));
}

bool isWritableFolder(const QString& folder) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // access() answers for this process, root included: it refuses a
    // read-only mount and an immutable folder, which file modes do not show.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace CatalogLocation
