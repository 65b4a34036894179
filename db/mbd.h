#pragma once

#include <QString>

// Writes a compacted copy of the catalogue at SourceMdbPath to TargetMdbPath,
// which must not exist. The source is left unchanged. Throws DbError on failure.
void CompactMdb(const QString& SourceMdbPath, const QString& TargetMdbPath);

// The file a path leads to: symbolic links are followed, a dangling one to
// where its target would be. A path that is no link comes back as it is.
[[nodiscard]] QString catalogueFileOf(const QString& path);

// Where the compacted copy is written: beside the file the catalogue path
// leads to, so that the copy replaces it in one rename also when the
// catalogue is reached through a link to another file system.
[[nodiscard]] QString temporaryFileFor(const QString& databasePath, const QString& temporaryPath);

// Removes what a compaction that was killed or failed can leave behind: the
// temporary file and its journal, both where temporaryPath names them and
// beside the file the catalogue path leads to.
void removeCompactionLeftovers(const QString& databasePath, const QString& temporaryPath);

// The close sequence: removes a leftover temporary file, writes the
// catalogue's write-ahead log back into it, compacts it into the temporary
// file and puts the copy in the catalogue's place in one atomic rename. No
// connection may have the catalogue open: one that has makes it fail. The catalogue is never
// removed first: on any failure it stays as it was and the temporary file is gone. A catalogue
// reached through a symbolic link is compacted where the link leads, and the link stays. Throws
// DbError on failure.
void compactCatalogFile(const QString& databasePath, const QString& temporaryPath);
