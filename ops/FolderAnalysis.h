#pragma once

#include "ops/Elapsed.h"
#include "ops/PathList.h"
#include "ops/WorkTable.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Catalog;
class FolderTree;
class OperationHost;
class TableDataset;
class VolumeResolver;

// The window parts the analysis needs; any may be left empty.
struct FolderAnalysisHooks {
    std::function<void(const QString&)> setDockTab;
    std::function<void()> detachResultGrid;
    std::function<void()> attachResultGrid; // attach to the folder dataset and fit the columns
    std::function<void()> showResult;       // the current result page shows the folder dataset
    std::function<void(const QString&)> activatePage;
};

// Turns a disk table into its folder table "<disk>Folders": finds the
// distinct consecutive paths (step 1), accepts a path when its last piece has
// not been seen as a known name (step 2), writes one record per accepted path
// (step 3). Runs on the caller's thread, pumping events for Cancel.
class FolderAnalysis {
    Q_DECLARE_TR_FUNCTIONS(FolderAnalysis)

public:
    enum class Outcome {
        Finished,
        NoRecords,        // the disk table is empty: nothing written
        CancelledReading, // step 1 or 2: the folder table is untouched
        CancelledWriting, // step 3: the records written so far stay
        CreateFailed,     // the folder table could not be created (already warned)
    };

    FolderAnalysis(Catalog& catalog, OperationHost& host, TableDataset& folderDataset,
                   FolderAnalysisHooks hooks = {});
    ~FolderAnalysis();

    // The whole analysis of disk table HDD.
    Outcome FolderAnalysys(const QString& HDD);

    // Step 3: creates HDD + "Folders" with num Folder columns and writes the
    // first totalnum rows of the work table. True when the analysis ends
    // here (cancelled, or the table could not be created).
    [[nodiscard]] bool RegistFolder2(int num, int totalnum, const QString& HDD);

    // The folders of the rows written are added to tree (cleared first and
    // finished at the end of step 3), if one is given.
    void setFolderTree(FolderTree* tree) { m_tree = tree; }

    // Pumping slice; tests use 0 to pump before every item.
    void setPumpSlice(int ms) { m_sliceMs = ms; }

    // The working state of the last analysis.
    [[nodiscard]] QStringList ListBox3() const;
    [[nodiscard]] QStringList ListBox4() const;
    // The pieces of the first path, then the last piece of every accepted
    // path: what the work table holds, read back from it.
    [[nodiscard]] QStringList FirstList() const;
    [[nodiscard]] const WorkTable& Grid1() const { return m_grid; }

    // Leading and trailing characters up to the blank (controls included) removed.
    [[nodiscard]] static QString trimBlanks(QStringView text);
    // Pieces of a stored path, empty ones removed.
    [[nodiscard]] static QStringList pieces(const QString& path, const QString& driveName);
    // The same as views into path and driveName, where that is possible
    // without the mount table; false otherwise (out is then unusable).
    [[nodiscard]] static bool pieceViews(const QString& path, const QString& driveName,
                                         QList<QStringView>& out);
    // Whole part of done / total * 100, worked out in floating point, division first.
    [[nodiscard]] static int percent(qint64 done, qint64 total);

    static constexpr auto Step1Text =
        QT_TRANSLATE_NOOP("FolderAnalysis", " フォルダー検出中 Step1/3 .....(Pathの検出) ");
    static constexpr auto Step2Text =
        QT_TRANSLATE_NOOP("FolderAnalysis", " フォルダー検出中 Step2/3 .....(Pathの分析) ");
    static constexpr auto Step3Text =
        QT_TRANSLATE_NOOP("FolderAnalysis", " フォルダー登録 Step3/3 .....(Pathの分析)");
    static constexpr auto ReadCancelMessage =
        QT_TRANSLATE_NOOP("FolderAnalysis", "フォルダー名の抽出が中止されました");
    static constexpr auto WriteCancelMessage =
        QT_TRANSLATE_NOOP("FolderAnalysis", "フォルダーの登録がキャンセルされました");
    static constexpr auto NoRecordsMessage =
        QT_TRANSLATE_NOOP("FolderAnalysis", "分析するレコードがありません。");
    static constexpr auto SwitchTab = "テーブルの切り替え";

private:
    enum class Read { Done, Cancelled, Unordered };
    [[nodiscard]] bool readPaths(const QString& HDD); // false when cancelled
    [[nodiscard]] Read readPaths(const QString& HDD, bool ordered, qint64 total);
    [[nodiscard]] bool analyse(); // false when cancelled
    [[nodiscard]] bool piecesOf(qsizetype index, QList<QStringView>& views, QStringList& owned);
    void acceptFirst(const QList<QStringView>& p, qsizetype pathIndex);
    // Adds the row of a path whose last piece has just become known.
    void accept(const QList<QStringView>& p, qsizetype pathIndex);
    [[nodiscard]] QString idText(qsizetype pathIndex) const;
    // Distinct path i, decoded (kept until another one is asked for), and its DRIVEName.
    [[nodiscard]] const QString& pathAt(qsizetype i);
    [[nodiscard]] const QString& driveAt(qsizetype i) const;
    void cancelReading();
    void clearPaths();
    void setDockTab();
    [[nodiscard]] int writeRows(const QString& table, const QString& HDD, int num,
                                int totalnum); // rows written
    // writeRows on a server catalogue.
    [[nodiscard]] int copyRows(const QString& table, const QString& HDD, int num, int totalnum);
    void addCopiedRowsToTree(const QString& table);

    Catalog& m_catalog;
    OperationHost& m_host;
    TableDataset& m_folders;
    FolderAnalysisHooks m_hooks;
    FolderTree* m_tree = nullptr;
    int m_sliceMs = 25;
    ElapsedClock initT;
    std::unique_ptr<VolumeResolver> m_volumes; // for records without DRIVEName

    // ListBox3: a disk of millions of files keeps its paths as stored, and
    // decodes each one when it is looked at.
    PathList m_paths;
    QString m_pathText; // pathAt's last answer
    qsizetype m_pathIndex = -1;
    std::vector<qint64> m_ids;          // ListBox4: the IDs, as numbers
    QHash<qsizetype, QString> m_oddIds; // the few that are not (NULL, text)
    // DRIVEName beside each distinct path, for the '/' form: the first path
    // index of each run of equal drives (a disk has one or a few).
    std::vector<std::pair<qsizetype, QString>> m_driveRuns;
    QSet<QString> m_known; // trimmed FirstList, for a linear acceptance test
    WorkTable m_grid;
    std::vector<qsizetype> m_rowPath; // ListBox3 index of each work-table row
    Outcome m_writeOutcome = Outcome::Finished;
    int m_maxPieces = 0;
};
