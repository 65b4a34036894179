#include "db/TableKinds.h"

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
        if (isDiskTableName(n))
            disks.append(n);
    }
    return disks;
}
