#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>
#include <sys/types.h>
#include <vector>

struct VolumeInfo;
class WildcardMatcher;

// Drive kinds, in this order; a set holds member m under the mask 1 << m.
enum TMediaTypes {
    mtDRIVE_REMOVABLE,
    mtDRIVE_FIXED,
    mtDRIVE_REMOTE,
    mtDRIVE_CDROM,
    mtDRIVE_RAMDISK
};

// A set of TMediaTypes in one byte (masks 1, 2, 4, 8, 16).
class TMediaTypesSet {
public:
    constexpr TMediaTypesSet() = default;
    constexpr TMediaTypesSet(std::initializer_list<TMediaTypes> types) {
        for (const TMediaTypes t : types)
            m_bits |= maskOf(t);
    }
    [[nodiscard]] static constexpr TMediaTypesSet fromByte(quint8 bits) {
        TMediaTypesSet s;
        s.m_bits = bits & 0x1F;
        return s;
    }
    [[nodiscard]] static constexpr quint8 maskOf(TMediaTypes t) { return quint8(1u << t); }
    [[nodiscard]] constexpr quint8 toByte() const { return m_bits; }
    [[nodiscard]] constexpr bool contains(TMediaTypes t) const { return (m_bits & maskOf(t)) != 0; }
    [[nodiscard]] constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr void include(TMediaTypes t) { m_bits |= maskOf(t); }
    constexpr void exclude(TMediaTypes t) { m_bits &= quint8(~maskOf(t)); }
    friend constexpr bool operator==(TMediaTypesSet a, TMediaTypesSet b) = default;

private:
    quint8 m_bits = 0;
};

class TFilesProcess;

// A folder whose entries a walk could not read, or not all of them.
struct UnreadableFolder {
    QString path;   // full path with its trailing '/', in the form of FileName
    QString reason; // the system's error text, e.g. "Permission denied"
};

// Both return values are ignored; Abort refers to the component's stop flag.
using TFileProcessCallback = std::function<bool(TFilesProcess* Sender, const QString& FileName,
                                                qint64 Progress, bool& Abort)>;
using TFileCountProgressCallback =
    std::function<bool(TFilesProcess* Sender, qint64 Progress, bool& Abort)>;
using TNotifyEvent = std::function<void(TFilesProcess* Sender)>;

// Walks a folder tree, or the roots of all mounted volumes of chosen kinds,
// and streams the full path of every file whose name matches Criteria to a
// callback. Within a folder, subfolders come first (depth first), then the
// folder's own files; entries in name order, letter case ignored. Hidden
// folders (leading '.'), symbolic links to folders and folders on which
// another file system is mounted are not entered; every entry that is not
// a folder is reported as a file and never opened. FileName texts carry
// names that are not UTF-8 in the reversible form of FileNameCodec.h.
//
// A folder's entries are read whole and sorted before its subfolders are
// walked, and at most a fixed number of folders are held open at once (fewer
// when the process runs short of descriptors): a folder closed on the way
// down is opened again by its path, and checked to be the same folder, when
// the walk comes back to it. Folders that cannot be opened or whose reading
// fails part-way are listed in UnreadableFolders(); a folder that vanished
// during the walk is not.
class TFilesProcess {
public:
    TFilesProcess();
    ~TFilesProcess();
    TFilesProcess(const TFilesProcess&) = delete;
    TFilesProcess& operator=(const TFilesProcess&) = delete;

    [[nodiscard]] const QString& Path() const { return fPath; }
    void setPath(const QString& path) { fPath = path; }
    [[nodiscard]] const QString& Criteria() const { return fCriteria; }
    void setCriteria(const QString& criteria) { fCriteria = criteria; }
    [[nodiscard]] bool Recurse() const { return fRecurse; }
    void setRecurse(bool recurse) { fRecurse = recurse; }
    [[nodiscard]] TMediaTypesSet MediaTypes() const { return fMediaTypes; }
    void setMediaTypes(TMediaTypesSet types) { fMediaTypes = types; }
    [[nodiscard]] const TFileProcessCallback& FileProcessCallback() const {
        return fFileProcessCallback;
    }
    void setFileProcessCallback(TFileProcessCallback cb) { fFileProcessCallback = std::move(cb); }
    [[nodiscard]] const TFileCountProgressCallback& FileCountProgressCallback() const {
        return fFileCountProgressCallback;
    }
    void setFileCountProgressCallback(TFileCountProgressCallback cb) {
        fFileCountProgressCallback = std::move(cb);
    }
    [[nodiscard]] const TNotifyEvent& OnProcessingFinished() const { return fOnProcessingFinished; }
    void setOnProcessingFinished(TNotifyEvent ev) { fOnProcessingFinished = std::move(ev); }

    // Reports every matching file; true when the walk ended or was cancelled,
    // false when an error escaped it. Raises OnProcessingFinished in any case.
    bool Execute();
    // Number of matching files, with a running-total progress callback.
    qint64 Count();

    // One root: reports the files below DirPath, Progress counting within
    // the subtree of the folder being listed. Returns the number reported.
    int RecurseProcess(const QString& DirPath, const QString& Criteria, bool Recurse);
    // One root for Count: Progress is the running total of the pass.
    qint64 CountFiles(const QString& DirPath, const QString& Criteria, bool Recurse);

    // Folders the last Execute or Count could not read (a root included),
    // in the order met.
    [[nodiscard]] qsizetype UnreadableCount() const { return fUnreadable.size(); }
    [[nodiscard]] const QList<UnreadableFolder>& UnreadableFolders() const { return fUnreadable; }

    // The roots a run walks: Path alone, or every volume of a kind in MediaTypes.
    [[nodiscard]] QStringList rootList() const;
    [[nodiscard]] static QStringList rootsOf(const QList<VolumeInfo>& volumes,
                                             TMediaTypesSet types);

private:
    struct Entry;
    struct Level;

    qint64 walkRoot(const QString& dirPath, const QString& criteria, bool recurse, bool counting);
    qint64 walkFolder(dev_t dev, std::size_t depth);
    [[nodiscard]] int readFolder(int dirfd, Level& level);
    Level& levelAt(std::size_t depth);
    [[nodiscard]] int openSubfolder(std::size_t depth, const char* name);
    [[nodiscard]] bool reopen(Level& level);
    [[nodiscard]] bool closeShallowest(std::size_t depth);
    void closeLevel(Level& level);
    void closeAllLevels();
    void noteUnreadable(const QString& path, int error);

    QString fPath;
    qint64 fFileCount = 0;
    QString fCriteria = QStringLiteral("*.*");
    bool fRecurse = true;
    bool fCancel = false;
    TMediaTypesSet fMediaTypes;
    TFileProcessCallback fFileProcessCallback;
    TFileCountProgressCallback fFileCountProgressCallback;
    TNotifyEvent fOnProcessingFinished;
    QList<UnreadableFolder> fUnreadable;

    // State of the walk in progress; buffers are kept per depth and reused,
    // so a walk allocates per folder level, not per file.
    std::vector<std::unique_ptr<Level>> m_levels;
    std::unique_ptr<char[]> m_dents;
    std::unique_ptr<WildcardMatcher> m_matcher;
    QString m_fileName;
    bool m_recurse = true;
    bool m_counting = false;
    // Levels whose descriptor is open, and how many may be at once.
    std::size_t m_openLevels = 0;
    std::size_t m_maxOpenLevels = 0;
};
