#pragma once

#include <QString>

// Whether a catalogue lives on a file system reached over a network. The
// write-ahead log shares memory between connections through a mapped file,
// which such file systems do not keep coherent between machines: a catalogue
// there keeps a rollback journal.

// For a file system known by its statfs type and the mount's type name (the
// name tells FUSE file systems apart: "fuseblk" is a local disk, "fuse.sshfs"
// and other FUSE types may be anywhere and are taken as remote).
[[nodiscard]] bool isNetworkFileSystem(qint64 statfsType, const QString& mountType);

// For the file system holding `path` (a file, or the folder a new file goes in).
// A path that cannot be examined counts as remote: the rollback journal works anywhere.
[[nodiscard]] bool isOnNetworkFileSystem(const QString& path);
