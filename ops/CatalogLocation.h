#pragma once

#include <QString>

// Where the catalogue (Vinmark.mdb), the update description (TobrelUp.inf)
// and the update log (WUPDATE.LOG) live.
//
// Beside the executable when this user may write in its folder, as in a
// build folder or an unpacked copy. An installed program's folder (/usr/bin)
// is not writable, so the files go to the user's data folder instead:
// $XDG_DATA_HOME/Tobrel, or ~/.local/share/Tobrel when the variable is unset,
// empty or not absolute.
namespace CatalogLocation {

// The folder for the files above; the user's data folder is created when it
// is chosen and missing.
[[nodiscard]] QString folderFor(const QString& programFolder);

// $XDG_DATA_HOME/Tobrel or ~/.local/share/Tobrel, whether it exists or not.
[[nodiscard]] QString userDataFolder();

// True when folder is an existing folder in which this process may create
// files: file modes, read-only mounts and immutable folders all count.
[[nodiscard]] bool isWritableFolder(const QString& folder);

} // namespace CatalogLocation
