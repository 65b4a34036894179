/*
 * Turns the file paths of a disk table into a folder table. It reads each record's ID, Path and
 * DRIVEName, cuts each path into the drive, the folders and the file name, keeps one row for each
 * path whose last piece has not been seen, and writes those rows into "<HDD>Folders".
 * FolderAnalysys runs readPaths, analyse and RegistFolder2 in that order, and an EventPump in each
 * step reports progress and checks for Cancel. The steps share the read state (m_paths, m_ids,
 * m_oddIds, m_driveRuns), the grid of accepted rows, m_rowPath (which maps a grid row to its path)
 * and m_known (the set of last pieces). Writing uses a prepared insert on a file and the bulk copy
 * on a server, and can also feed m_tree.
 */
#include "ops/FolderAnalysis.h"

#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/ServerCopy.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/Transaction.h"
#include "ops/EventPump.h"
#include "ops/FolderTree.h"
#include "ops/OperationHost.h"
#include "ops/TableCreator.h"
#include "scan/FolderUnit.h"
#include "scan/Volumes.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

QString tr8(const char* text) {
    // Turns UTF-8 literals such as SwitchTab into text without translating them.
    return QString::fromUtf8(text);
}

// Keeps the progress panel from being told the same value a million times.
class Progress {
public:
    explicit Progress(OperationHost& host) : m_host(host) {}
    void set(int value) {
        if (value != m_last) {
            m_last = value;
            m_host.setProgress(value);
        }
    }
    void reset() {
        // Records 0 as well as showing it, so a set(0) that follows sends nothing more.
        m_last = 0;
        m_host.setProgress(0);
    }

private:
    OperationHost& m_host;
    int m_last = -1; // the first value is always shown: the bar may hold another step's
};

// The last piece of a path where it can be seen without cutting the whole
// path: the text after the last separator, when that is not empty and lies
// past the drive. Empty when only the full cut can tell.
QStringView quickLastPiece(const QString& path, const QString& drive) {
    // A backslash path needs no drive: "C:\a\b.txt" gives "b.txt", while a path with no '\' or one
    // ending in '\' gives empty.
    if (isBackslashPath(path)) {
        const qsizetype cut = path.lastIndexOf(u'\\');
        return cut < 0 || cut + 1 >= path.size() ? QStringView() : QStringView(path).mid(cut + 1);
    }
    // A '/' path must start with its drive, and the cut must not fall before the drive's own '/':
    // with drive "/mnt/d/", "/mnt/d/x/y" gives "y" and "/mnt/d/" gives empty, which leaves the
    // decision to the full cut.
    if (drive.isEmpty() || !drive.endsWith(u'/') || !path.startsWith(drive))
        return {};
    const qsizetype cut = path.lastIndexOf(u'/');
    if (cut < drive.size() - 1 || cut + 1 >= path.size())
        return {};
    return QStringView(path).mid(cut + 1);
}

} // namespace

FolderAnalysis::FolderAnalysis(Catalog& catalog, OperationHost& host, TableDataset& folderDataset,
                               FolderAnalysisHooks hooks)
    : m_catalog(catalog), m_host(host), m_folders(folderDataset), m_hooks(std::move(hooks)) {}

FolderAnalysis::~FolderAnalysis() = default;

QString FolderAnalysis::trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every character up to U+0020, controls included, counts as blank: "  a\t" gives "a". Known
    // names are compared in this trimmed form.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin).toString();
}

QStringList FolderAnalysis::pieces(const QString& path, const QString& driveName) {
    QStringList sl;
    AnalisysFolder(path, sl, driveName);
    // Empty strings in AnalisysFolder's result are dropped, so they never count as pieces.
    sl.removeAll(QString());
    return sl;
}

int FolderAnalysis::percent(qint64 done, qint64 total) {
    // A total of zero or less gives 0 instead of dividing; otherwise the result is truncated, so 1
    // of 3 gives 33.
    if (total <= 0)
        return 0;
    return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

void FolderAnalysis::setDockTab() {
    if (m_hooks.setDockTab)
        m_hooks.setDockTab(tr8(SwitchTab));
}

void FolderAnalysis::cancelReading() {
    m_host.information(tr(ReadCancelMessage));
    // The cancel flag is cleared so that the next operation does not start out cancelled.
    m_host.clearCancel();
    m_host.setProgressMode(false);
    setDockTab();
}

FolderAnalysis::Outcome FolderAnalysis::FolderAnalysys(const QString& HDD) {
    // The name must be a plain identifier; otherwise DbError is thrown before anything is read.
    if (!isPlainIdentifier(HDD))
        throw DbError(tr("テーブル名 \"%1\" は使えません。").arg(HDD));
    m_host.information(HDD);

    const qint64 total =
        m_catalog.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(quotedIdentifier(HDD)))
            .toLongLong();
    // An empty table is only reported, and any earlier folder table is left as it is.
    if (total == 0) {
        m_host.information(tr(NoRecordsMessage));
        return Outcome::NoRecords;
    }

    m_host.clearCancel();
    m_host.setStatusText(0, tr(Step1Text));
    m_host.setProgressMode(true);
    m_host.setProgress(0);
    // The members persist between runs on the same object, so each run starts from empty state.
    clearPaths();
    m_known.clear();
    m_grid.clear();
    m_rowPath.clear();
    m_maxPieces = 0;
    initT.start();

    if (!readPaths(HDD) || !analyse()) {
        cancelReading();
        return Outcome::CancelledReading;
    }
    // Row 0 of the grid is its header, so the accepted paths number rowCount() - 1.
    const int accepted = m_grid.rowCount() - 1;
    if (accepted == 0) {
        // Every path is empty: nothing to analyse, as with no records. The
        // folder table would have no column at all, and an earlier one stays.
        m_host.setProgress(0);
        m_host.setProgressMode(false);
        m_host.setStatusText(0, QString());
        m_host.information(tr(NoRecordsMessage));
        return Outcome::NoRecords;
    }
    // num is the number of pieces after the drive in the longest row: ("D", "a", "b", "f.txt")
    // gives 3. A true result means RegistFolder2 has already ended the operation, and
    // m_writeOutcome tells how.
    if (RegistFolder2(m_maxPieces - 1, accepted, HDD))
        return m_writeOutcome;

    if (m_hooks.showResult)
        m_hooks.showResult();
    m_host.setProgress(0);
    m_host.setProgressMode(false);
    m_host.setStatusText(1, QString());
    m_host.setStatusText(0, tr(" 登録終了：... Errusped Time(sec) = ") + initT.secondsText());
    if (m_hooks.activatePage)
        m_hooks.activatePage(HDD + QStringLiteral("Folders"));
    setDockTab();
    return Outcome::Finished;
}

bool FolderAnalysis::pieceViews(const QString& path, const QString& driveName,
                                QList<QStringView>& out) {
    // The views point into path and driveName and are not copies, so they are valid only while
    // those strings are.
    out.clear();
    if (isBackslashPath(path)) {
        for (QStringView piece : QStringView(path).tokenize(u'\\', Qt::SkipEmptyParts))
            out.append(piece);
        return true;
    }
    if (driveName.isEmpty() || !driveName.endsWith(u'/') || !path.startsWith(driveName))
        return false;
    // The drive becomes the first piece without its trailing '/', except that the one-character
    // drive "/" stays whole: "/mnt/d/" gives "/mnt/d".
    out.append(driveName.size() == 1 ? QStringView(driveName) : QStringView(driveName).chopped(1));
    for (QStringView piece :
         QStringView(path).mid(driveName.size()).tokenize(u'/', Qt::SkipEmptyParts))
        out.append(piece);
    return true;
}

bool FolderAnalysis::piecesOf(qsizetype index, QList<QStringView>& views, QStringList& owned) {
    const QString& path = pathAt(index);
    QString drive = driveAt(index);
    if (pieceViews(path, drive, views))
        return !views.isEmpty();
    // A record without DRIVEName, or a path outside its volume: the full cut.
    if (drive.isEmpty()) {
        // The volume resolver is made the first time it is needed and kept for later records.
        if (!m_volumes)
            m_volumes = std::make_unique<VolumeResolver>();
        drive = m_volumes->rootOf(path);
    }
    // owned keeps the cut strings alive, so the views appended below stay valid until the next
    // call overwrites it.
    owned = pieces(path, drive);
    views.clear();
    for (const QString& p : std::as_const(owned))
        views.append(p);
    return !views.isEmpty();
}

QString FolderAnalysis::idText(qsizetype pathIndex) const {
    // A NULL or non-integer ID keeps its stored text in m_oddIds; every other ID is formatted from
    // m_ids.
    const auto odd = m_oddIds.constFind(pathIndex);
    return odd != m_oddIds.cend() ? *odd : QString::number(m_ids[static_cast<size_t>(pathIndex)]);
}

const QString& FolderAnalysis::pathAt(qsizetype i) {
    // One decoded path is cached: analyse asks for the same index in the quick check and again in
    // piecesOf, so it is decoded once.
    if (i != m_pathIndex) {
        m_pathText = m_paths.text(i);
        m_pathIndex = i;
    }
    return m_pathText;
}

const QString& FolderAnalysis::driveAt(qsizetype i) const {
    // m_driveRuns holds (first path index, drive) pairs in rising index order. upper_bound finds
    // the first run that starts after i, and the run before it is i's: with runs at 0 and 5, index
    // 7 gets the run at 5. This needs a run at index 0, which readPaths adds along with the first
    // path.
    const auto run =
        std::upper_bound(m_driveRuns.cbegin(), m_driveRuns.cend(), i,
                         [](qsizetype index, const auto& r) { return index < r.first; });
    return std::prev(run)->second;
}

void FolderAnalysis::clearPaths() {
    m_paths.clear();
    m_pathText.clear();
    // -1 matches no index, so the next pathAt decodes afresh.
    m_pathIndex = -1;
    m_ids.clear();
    m_oddIds.clear();
    m_driveRuns.clear();
}

QStringList FolderAnalysis::ListBox3() const {
    // Gives every distinct path in read order, index for index with ListBox4's ID texts.
    QStringList out;
    out.reserve(m_paths.size());
    for (qsizetype i = 0; i < m_paths.size(); ++i)
        out.append(m_paths.text(i));
    return out;
}

QStringList FolderAnalysis::ListBox4() const {
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_ids.size()));
    for (size_t i = 0; i < m_ids.size(); ++i)
        out.append(idText(static_cast<qsizetype>(i)));
    return out;
}

QStringList FolderAnalysis::FirstList() const {
    QStringList out;
    // Gives the pieces of row 1, without the number cell, followed by the last cell of each later
    // row, which is its file name or last folder.
    for (int c = 1; c < m_grid.cellCount(1); ++c)
        out.append(m_grid.cell(1, c));
    for (int r = 2; r < m_grid.rowCount(); ++r)
        out.append(m_grid.cell(r, m_grid.cellCount(r) - 1));
    return out;
}

bool FolderAnalysis::readPaths(const QString& HDD) {
    // The count sizes the reservations and the progress of both passes.
    const qint64 total =
        m_catalog.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(quotedIdentifier(HDD)))
            .toLongLong();
    // Records are registered in ID order, so one pass in stored order usually
    // is ID order already; when it is not, read again sorted.
    Read r = readPaths(HDD, false, total);
    // The stored-order pass stops at the first ID lower than the one before it. The sorted pass
    // orders by ID and then by rowid or ctid, so records with the same ID keep their stored order.
    if (r == Read::Unordered)
        r = readPaths(HDD, true, total);
    return r == Read::Done;
}

FolderAnalysis::Read FolderAnalysis::readPaths(const QString& HDD, bool ordered, qint64 total) {
    clearPaths();
    m_paths.reserve(total);
    m_ids.reserve(static_cast<size_t>(total));
    SqlStatement st(m_catalog,
                    QStringLiteral("SELECT \"ID\", \"Path\", \"DRIVEName\" FROM %1%2")
                        .arg(quotedIdentifier(HDD),
                             ordered ? QStringLiteral(" ORDER BY \"ID\", %1")
                                           .arg(m_catalog.isServer() ? QStringLiteral("ctid")
                                                                     : QStringLiteral("rowid"))
                                     : m_catalog.notIndexed()));
    EventPump pump(m_host, m_sliceMs);
    Progress progress(m_host);
    qint64 n = 0;
    // A NULL ID is compared as the lowest possible key.
    qint64 lastKey = std::numeric_limits<qint64>::min();
    std::string drive; // the last distinct path's DRIVEName as stored
    while (st.step()) {
        ++n;
        // The first record is read without pumping events; every later one checks for Cancel.
        if (n > 1 && pump.pumpAndCheckCancel())
            return Read::Cancelled;
        const bool idNull = st.isNull(0);
        const qint64 key = idNull ? std::numeric_limits<qint64>::min() : st.intValue(0);
        // Only the stored-order pass checks the order; the sorted pass relies on the engine's
        // ORDER BY.
        if (!ordered && key < lastKey)
            return Read::Unordered;
        lastKey = key;
        const std::string_view bytesNow = st.utf8View(1);
        // Compared as stored, before any decoding.
        if (n > 1 && bytesNow == m_paths.bytes(m_paths.size() - 1)) {
            progress.set(percent(n, total));
            continue;
        }
        m_paths.append(bytesNow);
        m_ids.push_back(key);
        // A NULL or non-integer ID keeps its stored text, so idText shows it as it was stored.
        if (idNull || !st.isInteger(0))
            m_oddIds.insert(m_paths.size() - 1, st.textValue(0));
        const std::string_view driveNow = st.utf8View(2);
        // A new run starts only when the DRIVEName bytes differ from the previous distinct path's,
        // so the list stays short when drives come in groups.
        if (m_driveRuns.empty() || driveNow != drive) {
            drive.assign(driveNow);
            m_driveRuns.emplace_back(m_paths.size() - 1, st.textValue(2));
        }
        progress.set(percent(n, total));
    }
    // The first record's pieces start the known names and fill row 1.
    QList<QStringView> views;
    QStringList owned;
    // The first path's pieces fill grid row 1; if it has none, analyse accepts the first later
    // path that has.
    if (!m_paths.isEmpty() && piecesOf(0, views, owned))
        acceptFirst(views, 0);
    return Read::Done;
}

void FolderAnalysis::acceptFirst(const QList<QStringView>& p, qsizetype pathIndex) {
    for (QStringView piece : p)
        m_known.insert(trimBlanks(piece));
    // A path of three pieces gives the columns "No. & (ID)", "DRIVE Name", Forder1 and Forder2:
    // one Forder for each piece after the drive.
    QStringList header{QStringLiteral("No. & (ID)"), QStringLiteral("DRIVE Name")};
    for (int s = 1; s < p.size(); ++s)
        header.append(QStringLiteral("Forder%1").arg(s));
    m_grid.setHeader(header);
    m_grid.appendRow(QString(QStringLiteral("1 (ID :") + idText(pathIndex) + u')'), p.constData(),
                     p.size());
    m_rowPath.push_back(pathIndex);
    m_maxPieces = static_cast<int>(p.size());
}

void FolderAnalysis::accept(const QList<QStringView>& p, qsizetype pathIndex) {
    // A path with more pieces than any before widens the header: with m_maxPieces at 3 and five
    // pieces, Forder3 and Forder4 are added.
    while (m_maxPieces < p.size()) {
        m_grid.appendHeaderColumn(QStringLiteral("Forder%1").arg(m_maxPieces));
        ++m_maxPieces;
    }
    // Rows are numbered from 1 after the header, so the label shows the row's place in the grid.
    const int r = m_grid.rowCount(); // the new row's number
    m_grid.appendRow(
        QString(QString::number(r) + QStringLiteral(" (ID: ") + idText(pathIndex) + u')'),
        p.constData(), p.size());
    m_rowPath.push_back(pathIndex);
}

bool FolderAnalysis::analyse() {
    m_host.setStatusText(0, tr(Step2Text));
    m_host.setProgress(0);
    EventPump pump(m_host, m_sliceMs);
    Progress progress(m_host);
    const qint64 count = m_paths.size();
    // Room for every path to be accepted; only what is used is ever touched.
    m_grid.reserve(count, m_paths.textBytes() + count * 24);
    QList<QStringView> views;
    QStringList owned;
    // Path 0 was handled in readPaths, so the loop starts at 1 and progress counts i + 1.
    for (qint64 i = 1; i < count; ++i) {
        if (pump.pumpAndCheckCancel())
            return false;
        progress.set(percent(i + 1, count));
        QString name;
        // The quick rejection needs known names, and these exist only after some row has been
        // accepted.
        if (m_grid.rowCount() > 1) {
            // Most paths of a large disk end in a known name: reject them uncut.
            const QStringView last = quickLastPiece(pathAt(i), driveAt(i));
            if (!last.isEmpty()) {
                name = trimBlanks(last);
                if (m_known.contains(name))
                    continue;
            }
        }
        if (!piecesOf(i, views, owned))
            continue; // a record without a path gives no row
        if (m_grid.rowCount() == 1) {
            acceptFirst(views, i);
            continue;
        }
        // The trimmed name from the quick check is reused; otherwise the full cut's last piece is
        // trimmed.
        if (name.isNull())
            name = trimBlanks(views.constLast());
        const qsizetype before = m_known.size();
        // An insert that leaves the size unchanged means the name is known and the path gives no
        // row: "/d/a/x.txt" followed by "/d/b/x.txt" keeps only the first.
        m_known.insert(std::move(name));
        if (m_known.size() != before)
            accept(views, i);
    }
    return true;
}

bool FolderAnalysis::RegistFolder2(int num, int totalnum, const QString& HDD) {
    const QString table = HDD + QStringLiteral("Folders");
    // The clamp keeps the rows to write within the grid's accepted rows.
    totalnum = std::clamp(totalnum, 0, m_grid.rowCount() - 1);
    // The grid is detached and the dataset closed, so nothing reads the folder table while
    // CreateFolderTable replaces it.
    if (m_hooks.detachResultGrid)
        m_hooks.detachResultGrid();
    m_folders.close();
    if (!TableCreator(m_catalog, m_host).CreateFolderTable(num, table)) {
        // Nothing to write into; the earlier table, if any, is still there.
        m_host.setProgressMode(false);
        setDockTab();
        m_writeOutcome = Outcome::CreateFailed;
        return true;
    }
    m_folders.setTableName(table);
    m_folders.open();
    m_host.setStatusText(0, tr(Step3Text));
    m_host.setProgressMode(true);
    setDockTab();

    if (m_tree != nullptr)
        *m_tree = FolderTree();
    const int written = writeRows(table, HDD, num, totalnum);
    if (m_tree != nullptr)
        m_tree->finish();
    m_folders.refresh();
    // Fewer rows than asked means the write loop stopped on Cancel, and rows already committed
    // stay in the table. A false return lets FolderAnalysys go on to show the result.
    if (written < totalnum) {
        m_host.clearCancel();
        m_host.information(tr(WriteCancelMessage));
        m_host.setProgressMode(false);
        m_host.setStatusText(0, tr(" 登録中断：... "));
        setDockTab();
        m_writeOutcome = Outcome::CancelledWriting;
        return true;
    }
    if (m_hooks.attachResultGrid)
        m_hooks.attachResultGrid();
    return false;
}

int FolderAnalysis::writeRows(const QString& table, const QString& HDD, int num, int totalnum) {
    if (m_catalog.isServer())
        return copyRows(table, HDD, num, totalnum);
    // One prepared insert in transactions of about 0.1 s: each commit keeps
    // what is written, so a cancel or a failure loses no posted record.
    QStringList columns{QStringLiteral("ID"), QStringLiteral("HDDName"),
                        QStringLiteral("DRIVEName")};
    // num 0 still gives one column, Folder0. num 2 gives ID, HDDName, DRIVEName, Folder1, Folder2
    // and Path, bound as ?1 to ?6.
    const int folders = std::max(num, 1);
    for (int s = 0; s < folders; ++s)
        columns.append(QStringLiteral("Folder%1").arg(num == 0 ? 0 : s + 1));
    columns.append(QStringLiteral("Path"));
    QStringList params;
    for (int i = 1; i <= columns.size(); ++i)
        params.append(QStringLiteral("?%1").arg(i));
    QStringList quotedColumns;
    for (const QString& c : columns)
        quotedColumns.append(quotedIdentifier(c));
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quotedIdentifier(table), quotedColumns.join(u','), params.join(u','));
    // The tree keeps each row's key; a server tells it back.
    const bool server = m_catalog.isServer();
    if (server && m_tree != nullptr)
        sql += QStringLiteral(" RETURNING ") + m_catalog.rowKey();
    SqlStatement insert(m_catalog, sql);
    const int pathParam = static_cast<int>(columns.size());

    EventPump pump(m_host, m_sliceMs);
    Progress progress(m_host);
    QElapsedTimer sinceCommit;
    int written = 0;
    QList<QStringView> rowPieces; // the drive, the folders, the file name
    auto transaction = std::make_unique<Transaction>(m_catalog);
    sinceCommit.start();
    try {
        // Grid row r gets ID r - 1, so IDs start at 0 and follow the grid's order.
        for (int r = 1; r <= totalnum; ++r) {
            if (pump.pumpAndCheckCancel())
                break;
            progress.set(percent(r, totalnum));
            const int cells = m_grid.cellCount(r);
            insert.reset();
            insert.bindInt(1, r - 1);
            insert.bindText(2, HDD);
            insert.bindTextView(3, m_grid.cellView(r, 1));
            // Folder s takes grid cell s + 1, since cell 1 is the drive; a row shorter than the
            // widest gets NULL in the folders it lacks.
            for (int s = 1; s <= folders; ++s) {
                if (s + 1 < cells)
                    insert.bindTextView(3 + s, m_grid.cellView(r, s + 1));
                else
                    insert.bindNull(3 + s);
            }
            // The Path column gets the path's stored bytes, found through m_rowPath, not its
            // decoded text.
            insert.bindUtf8View(pathParam, m_paths.bytes(m_rowPath[static_cast<size_t>(r - 1)]));
            qint64 key = 0;
            if (server && m_tree != nullptr && insert.step())
                key = insert.intValue(0);
            else
                insert.run();
            ++written;
            if (m_tree != nullptr) {
                // On a file, the tree key is the rowid this insert just made.
                if (!server)
                    key = sqlite3_last_insert_rowid(m_catalog.handle());
                rowPieces.clear();
                for (int c = 1; c < cells; ++c)
                    rowPieces.append(m_grid.cellView(r, c));
                m_tree->addRow(key, rowPieces.constData(), rowPieces.size());
            }
            // Committing about every 100 ms and then beginning a new transaction keeps what was
            // written through a later failure or cancel.
            if (sinceCommit.elapsed() >= 100) {
                transaction->commit();
                transaction = std::make_unique<Transaction>(m_catalog);
                sinceCommit.restart();
            }
        }
        transaction->commit();
    } catch (...) {
        // What the engine still holds is kept; the first error is the one
        // reported, whatever becomes of that commit.
        if (transaction->isActive()) {
            try {
                transaction->commit();
            } catch (const DbError&) {
            }
        }
        throw;
    }
    return written;
}

int FolderAnalysis::copyRows(const QString& table, const QString& HDD, int num, int totalnum) {
    // A statement per row would cross the network once per row: the rows go
    // in by the bulk copy, committed about every 0.1 s as on a file.
    QStringList columns{QStringLiteral("ID"), QStringLiteral("HDDName"),
                        QStringLiteral("DRIVEName")};
    const int folders = std::max(num, 1);
    for (int s = 0; s < folders; ++s)
        columns.append(QStringLiteral("Folder%1").arg(num == 0 ? 0 : s + 1));
    columns.append(QStringLiteral("Path"));
    ServerCopy copy(m_catalog, table, columns);
    const QByteArray hdd = HDD.toUtf8();

    EventPump pump(m_host, m_sliceMs);
    Progress progress(m_host);
    QElapsedTimer sinceCommit;
    sinceCommit.start();
    int written = 0;
    // texts owns the converted bytes that the views in values point to: texts[0] is the ID,
    // texts[1] the drive and texts[s + 1] folder s.
    std::vector<QByteArray> texts(static_cast<size_t>(folders) + 2);
    std::vector<std::optional<QByteArrayView>> values(columns.size());
    for (int r = 1; r <= totalnum; ++r) {
        if (pump.pumpAndCheckCancel())
            break;
        progress.set(percent(r, totalnum));
        const int cells = m_grid.cellCount(r);
        texts[0] = QByteArray::number(r - 1);
        texts[1] = m_grid.cellView(r, 1).toUtf8();
        values[0] = texts[0];
        // The HDD name is converted once, before the loop, and shared by every row.
        values[1] = hdd;
        values[2] = texts[1];
        for (int s = 1; s <= folders; ++s) {
            if (s + 1 < cells) {
                texts[size_t(s) + 1] = m_grid.cellView(r, s + 1).toUtf8();
                values[size_t(s) + 2] = texts[size_t(s) + 1];
            } else {
                values[size_t(s) + 2] = std::nullopt;
            }
        }
        const std::string_view path = m_paths.bytes(m_rowPath[static_cast<size_t>(r - 1)]);
        values.back() = QByteArrayView(path.data(), qsizetype(path.size()));
        copy.addRow(values);
        ++written;
        // As on a file, committing about every 100 ms keeps the rows sent so far if the user
        // cancels.
        if (sinceCommit.elapsed() >= 100) {
            copy.commit();
            sinceCommit.restart();
        }
    }
    copy.commit();
    // The copy does not report row keys, so they are read back only after the final commit.
    if (m_tree != nullptr)
        addCopiedRowsToTree(table);
    return written;
}

void FolderAnalysis::addCopiedRowsToTree(const QString& table) {
    // The rows' keys, which the copy does not tell: row r has ID r - 1.
    SqlStatement st(m_catalog, QStringLiteral("SELECT \"ID\", %1 FROM %2 ORDER BY \"ID\"")
                                   .arg(m_catalog.rowKey(), quotedIdentifier(table)));
    QList<QStringView> rowPieces; // the drive, the folders, the file name
    while (st.step()) {
        // ID r - 1 maps back to grid row r, so ID 0 is row 1; IDs outside the grid's rows are
        // skipped.
        const int r = static_cast<int>(st.intValue(0)) + 1;
        if (r < 1 || r >= m_grid.rowCount())
            continue;
        rowPieces.clear();
        for (int c = 1; c < m_grid.cellCount(r); ++c)
            rowPieces.append(m_grid.cellView(r, c));
        m_tree->addRow(st.intValue(1), rowPieces.constData(), rowPieces.size());
    }
}
