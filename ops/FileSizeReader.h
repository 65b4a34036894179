#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The current size of a listed file, for its FileSize: -1 when it is gone, 0
// for a folder. Files arrive folder by folder, so the folder is opened once
// for all its files and each look-up resolves one name, not the whole path.
class FileSizeReader {
public:
    FileSizeReader() = default;
    ~FileSizeReader();
    FileSizeReader(const FileSizeReader&) = delete;
    FileSizeReader& operator=(const FileSizeReader&) = delete;

    // pathUtf8 as the list stores it (escaped raw bytes included).
    [[nodiscard]] qint64 sizeOf(QByteArrayView pathUtf8);

private:
    QByteArray m_folder; // the bytes on disk of the open folder, with its '/'
    QByteArray m_raw;    // the path's bytes on disk, NUL-terminated
    int m_dirfd = -1;
    bool m_open = false;
};
