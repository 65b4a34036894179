#pragma once

#include <QString>
#include <QStringList>

// What a table is, told by its name alone.
enum class TableKind { Disk, Folder, Model, AllHDDSearch };

inline constexpr auto AllHDDSearchTable = "AllHDDSearch";

// A name holding none of "Folders", "Model", "AllHDDSearch" (case-sensitive)
// is a disk; "Model" or "AllHDDSearch" wins over "Folders".
[[nodiscard]] TableKind classifyTableName(const QString& name);
[[nodiscard]] inline bool isDiskTableName(const QString& name) {
    return classifyTableName(name) == TableKind::Disk;
}
// The disk tables among names, order kept; names that are not plain
// identifiers are left out.
[[nodiscard]] QStringList diskTableNames(const QStringList& names);
