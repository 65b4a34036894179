#include "ops/ScanRun.h"

#include "ops/DetectionList.h"
#include "ops/OperationHost.h"
#include "scan/FilesProcess.h"

#include <memory>
#include <utility>

namespace {
// The caption and the list follow the walk this often; events run more often.
constexpr int RefreshMs = 100;
} // namespace

ScanRun::ScanRun(TFilesProcess& files, DetectionList& list, OperationHost& host,
                 CaptionSetter setCaption)
    : m_files(files), m_list(list), m_host(host), m_setCaption(std::move(setCaption)) {}

QString ScanRun::withSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString ScanRun::finalStatus(int count, const QString& seconds) {
    return QStringLiteral(" Total: ") + QString::number(count) + QStringLiteral("Files   ") +
           QStringLiteral("Errusped Time(sec) = ") + seconds;
}

void ScanRun::begin() {
    m_clock.start();
    m_host.setStatusText(0, tr(" 検出中..... "));
}

void ScanRun::execute(const ScanChoices& choices, const QString& oldCaption) {
    if (choices.registMode == 0)
        m_files.setPath(withSlash(choices.driveName));
    else if (choices.registMode == 1)
        m_files.setPath(withSlash(choices.path));
    m_oldCaption = oldCaption;
    m_files.setCriteria(choices.filter);
    m_files.setRecurse(true);
    m_files.setMediaTypes({mtDRIVE_FIXED, mtDRIVE_CDROM});
    m_pump.emplace(m_host);
    m_refresh.start();
    // Show the running status at once; a click made meanwhile counts from the first file.
    m_host.processEvents();
    const bool ok = m_files.Execute();
    refresh();
    if (!ok)
        m_host.warning(tr("Error while processing!"));
}

bool ScanRun::fileFound(const QString& FileName, bool& Abort) {
    const QByteArray utf8 = FileName.toUtf8();
    m_pending.bytes.append(utf8);
    m_pending.sizes.push_back(static_cast<std::uint32_t>(utf8.size()));
    ++m_found;
    if (!m_shownFirst)
        refresh();
    if (m_refresh.elapsed() >= RefreshMs) {
        refresh();
        m_refresh.restart();
    }
    Abort = m_pump ? m_pump->pumpAndCheckCancel() : m_host.cancelRequested();
    return true;
}

void ScanRun::refresh() {
    auto batch = std::make_shared<PathBatch>(std::exchange(m_pending, {}));
    const QString caption =
        m_oldCaption + QStringLiteral("  Processed: ") + QString::number(m_found);
    auto show = [list = &m_list, batch, caption, setCaption = m_setCaption] {
        list->appendBatch(*batch);
        list->flush();
        if (setCaption)
            setCaption(caption);
    };
    // The first file is shown before the walk goes on, later ones as they come.
    if (!m_shownFirst) {
        m_shownFirst = true;
        m_host.onWindow(show);
    } else {
        m_host.post(std::move(show));
    }
}

QString ScanRun::unreadableStatus(qsizetype count) {
    return tr("読めなかったフォルダー: ") + QString::number(count);
}

void ScanRun::finish() {
    m_host.setStatusText(0, finalStatus(m_found, m_clock.secondsText()));
    // Only a walk that missed folders says so; otherwise the panel keeps what it had.
    if (const qsizetype unreadable = m_files.UnreadableCount(); unreadable > 0)
        m_host.setStatusText(2, unreadableStatus(unreadable));
    m_host.information(m_host.cancelRequested() ? tr("自動Scanがキャンセルされました")
                                                : tr("自動Scanが終了しました"));
}
