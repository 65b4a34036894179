#pragma once

#include "ops/DetectionList.h"
#include "ops/Elapsed.h"
#include "ops/EventPump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <optional>

class OperationHost;
class TFilesProcess;

// What START fixed in the set-up window.
struct ScanChoices {
    int registMode = 0; // 0 drive, 1 folder
    QString driveName;  // volume root, e.g. "/media/u/BACKUP/"
    QString path;       // folder
    QString filter;     // wildcard
};

// One scan: walks the chosen drive or folder with the file enumeration
// component and fills the detection list. The window parts (list hidden,
// caption restored, set-up window flags, tabs) stay with the main window.
class ScanRun {
    Q_DECLARE_TR_FUNCTIONS(ScanRun)

public:
    using CaptionSetter = std::function<void(const QString&)>;

    ScanRun(TFilesProcess& files, DetectionList& list, OperationHost& host,
            CaptionSetter setCaption);

    // Start mark and running status.
    void begin();
    // Configures the component and walks; shows "Error while processing!"
    // when the walk failed. oldCaption is the window caption to build on.
    void execute(const ScanChoices& choices, const QString& oldCaption);
    // The per-file callback: appends the path, refreshes the caption a few
    // times a second, lets events run and answers the cancel flag.
    bool fileFound(const QString& FileName, bool& Abort);
    // Final status text, the count of folders the walk could not read (panel
    // 2, when there were any) and the closing message.
    void finish();

    [[nodiscard]] static QString withSlash(const QString& path);
    [[nodiscard]] static QString finalStatus(int count, const QString& seconds);
    [[nodiscard]] static QString unreadableStatus(qsizetype count);

private:
    // Hands the paths found since the last call to the list and shows the count.
    void refresh();

    TFilesProcess& m_files;
    DetectionList& m_list;
    OperationHost& m_host;
    CaptionSetter m_setCaption;
    PathBatch m_pending;
    int m_found = 0;
    bool m_shownFirst = false;
    QString m_oldCaption;
    ElapsedClock m_clock;
    std::optional<EventPump> m_pump;
    QElapsedTimer m_refresh;
};
