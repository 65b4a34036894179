#pragma once

#include <QString>

// Writes a compacted copy of the catalogue at SourceMdbPath to TargetMdbPath,
// which must not exist. The source is left unchanged. Throws DbError on failure.
void CompactMdb(const QString& SourceMdbPath, const QString& TargetMdbPath);

// The close sequence: removes a leftover temporary file, writes the
// catalogue's write-ahead log back into it, compacts it into the temporary
// file and puts the copy in the catalogue's place in one atomic rename. No
// connection may have the catalogue open: one that has makes it fail. The catalogue is never
// removed first: on any failure it stays as it was and the temporary file is gone. Throws DbError
// on failure.
void compactCatalogFile(const QString& databasePath, const QString& temporaryPath);
