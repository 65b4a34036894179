#include "db/TableKinds.h"

#include "db/Identifier.h"

TableKind classifyTableName(const QString& name) {
    const bool folders = name.contains(QLatin1String("Folders"));
    const bool model = name.contains(QLatin1String("Model"));
    const bool all = name.contains(QLatin1String(AllHDDSearchTable));
    if (model)
        return TableKind::Model;
    if (all)
        return TableKind::AllHDDSearch;
    if (folders)
        return TableKind::Folder;
    return TableKind::Disk;
}

QStringList diskTableNames(const QStringList& names) {
    QStringList disks;
    for (const QString& n : names) {
        // A table another program made under a name we cannot put in a
        // statement could never be opened; listing it would only fail later.
        if (isDiskTableName(n) && isPlainIdentifier(n))
            disks.append(n);
    }
    return disks;
}
