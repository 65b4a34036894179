#pragma once

#include "db/Catalog.h"
#include "db/TableDataset.h"
#include "db/TableModel.h"
#include "ops/DetectionList.h"
#include "ops/Elapsed.h"
#include "scan/FilesProcess.h"
#include "views/DiskSource.h"
#include "views/ErrorDisplay.h"
#include "views/OperationStarter.h"
#include "views/PageControl.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

class TFilesProcess;
struct ScanChoices;
class TSetupHDDfrm;
class TfrmProject;
class TSearchFrm;
class TformHDD;
class TfrmFolderAnal;
class TfrmDispAnal;
class TformTableChange;
class TfrmDispQXModel;
class TfrmDeletetable;
class TSplash;
class InstanceLock;
class SearchIndexer;

// The main window: owns the catalogue connection, the datasets, the disk list,
// the dock area of tool windows, the page control of table pages and the
// status bar. Long operations run in widget-free classes that reach the user
// through the OperationHost side of this window; the other windows reach it
// through the narrow interfaces it implements.
class TMainForm : public QMainWindow,
                  public ErrorDisplay,
                  public PageControl,
                  public OperationStarter,
                  public DiskSource {
    Q_OBJECT
public:
    // The other nine windows, created by the program entry after this one.
    struct Forms {
        TSetupHDDfrm* SetupHDDfrm = nullptr;
        TfrmProject* frmProject = nullptr;
        TSearchFrm* SearchFrm = nullptr;
        TformHDD* formHDD = nullptr;
        TfrmFolderAnal* frmFolderAnal = nullptr;
        TfrmDispAnal* frmDispAnal = nullptr;
        TformTableChange* formTableChange = nullptr;
        TfrmDispQXModel* frmDispQXModel = nullptr;
        TfrmDeletetable* frmDeletetable = nullptr;
    };

    // Where the catalogue lives and whether start-up runs the update wizard;
    // tests point it at a temporary folder and skip the wizard and the waits.
    struct Options {
        QString folder; // default: CatalogLocation::folderFor(the executable's folder)
        // The catalogue: a server's address (postgresql://user@host:port/db)
        // or a catalogue file; empty: Vinmark.mdb in `folder`.
        QString catalogue;
        bool updateWizard = true;
        bool startupWaits = true; // the three 100 ms waits of the splash screen
        // The program that opens a catalogued file with the desktop's program
        // for it; empty: the platform's service (tests answer it themselves).
        QString fileLauncher = QStringLiteral("xdg-open");
        // Shown in the status bar when start-up ends (a lock taken over).
        QString startupNotice;
        // Where udev keeps its by-uuid and by-label links to the devices.
        QString deviceLinks = QStringLiteral("/dev/disk");
        // Where the window's geometry and its dock layout are remembered
        // between runs (an INI file); empty: nothing is remembered.
        QString settingsFile;
        // Asks where a CSV export goes, given the suggested path; empty:
        // not exported. Unset: the save dialog.
        std::function<QString(const QString& suggested)> chooseExportFile;
    };

    explicit TMainForm(Options options, QWidget* parent = nullptr);
    ~TMainForm() override;

    void setForms(const Forms& forms);
    [[nodiscard]] const Options& options() const { return m_options; }
    [[nodiscard]] const Forms& forms() const { return m_forms; }

    // --- start-up and shutdown -------------------------------------------
    void FormCreate();
    // The start-up sequence; runs once, when the window is first shown.
    void FormShow();
    // The shutdown sequence: disconnect and compact the catalogue.
    void FormClose();
    void FormResize();
    void btnquitClick();

    // --- the desktop: screen, remembered layout, keyboard (app/MainDesktop.cpp) ---
    // The user's settings file: $XDG_CONFIG_HOME/Tobrel/Tobrel.conf.
    [[nodiscard]] static QString userSettingsFile();
    // Shows the window as it was left last time, else maximised; never
    // larger than the screen's available area.
    void showOnScreen();
    // Puts the cursor in the search keyword (Ctrl+F).
    void focusSearchKeyword();
    // Escape: the Cancel of the operation that runs, nothing when none runs.
    void cancelByKey();

    // --- docking and status conventions ----------------------------------
    void SetDockTab(const QString& TName) override;
    // Makes every page captioned `caption` the active page in turn.
    void activatePage(const QString& caption) override;
    [[nodiscard]] QWidget* findPage(const QString& caption) const override;
    // Docks a window as a new last page captioned with its title.
    void addPage(QWidget* window);
    void removePage(QWidget* window);
    // Docks a tool window into the dock tab set (again) and shows it.
    void dockTool(QWidget* tool);
    [[nodiscard]] QStringList dockTabTexts() const;
    [[nodiscard]] QString currentDockTab() const;
    [[nodiscard]] bool GetCancel() const { return fCancel; }
    void AutoCancel() override { fCancel = true; }
    void DispAutoRegClick();
    void DispSearchClick();
    void DispTableChangeClick();
    void DispDeltableClick();
    void DispFolderAnalClick();

    // Runs an event handler; an error escaping it is shown in a message box
    // and what the handler had set (busy marks, hourglass, progress) is reset.
    void guard(const std::function<void()>& handler) override;
    // A long operation of another window holds a transaction open and lets
    // events through: a write started meanwhile is refused with a message.
    // True when it refused.
    [[nodiscard]] bool refuseWhileOtherRuns(const QWidget* asker) override;
    // A write typed into a grid, the navigator or the record panel: carried
    // out under the error display, or refused with a message while a long
    // operation runs (its batches must never take the write with them).
    void guardWrite(const std::function<void()>& write) override;
    // Whether a long operation is running on its worker thread.
    [[nodiscard]] bool operationRunning() const { return m_operationDepth > 0; }
    // Runs job on a worker thread with a catalogue connection of its own and
    // the window's side of the operation protocol; the window stays live
    // meanwhile and this returns once the job has ended. What the job throws
    // is thrown here.
    void runOperation(const std::function<void(Catalog&, class WorkerHost&)>& job);
    // The same for work that needs no catalogue (the walk).
    void runWork(const std::function<void()>& job);
    // A read only (a grid's sort): it neither clears nor answers the Cancel
    // of an operation it may run beside.
    void readOnWorker(const std::function<void(Catalog&)>& job) override;
    void exportRows(const QString& table, const TableDataset::View& view) override;
    static constexpr auto OtherOperationRunning =
        QT_TRANSLATE_NOOP("TMainForm", "他の処理を実行中です。終わってから操作してください。");
    // Status panel 2 while an operation waits for another program's lock.
    static constexpr auto WaitingForCatalogue =
        QT_TRANSLATE_NOOP("TMainForm", "カタログの解放待ち…");
    void showError(const std::exception& error) override;

    // --- tables and pages --------------------------------------------------
    [[nodiscard]] bool CreateTable(const QString& HDDName);
    [[nodiscard]] bool CreateFolderTable(int num, const QString& FolderName);
    [[nodiscard]] bool CreateModelTable(const QString& MName);
    void HDDTableCreate(const QString& lst);
    // False when the table could not be made (the user has been told).
    [[nodiscard]] bool AllHDDTableCreate(const QString& lst) override;
    void TableChange(const QString& HDD) override;
    void DeleteTable(const QString& HDD) override;

    // --- scan and registration --------------------------------------------
    void AutoRegistration() override;
    bool FilesProcess1FileProcessCallback(TFilesProcess* Sender, const QString& FileName,
                                          qint64 Progress, bool& Abort);
    void SelectRegHDDMode() override;
    void RegistHDDSQL();
    void DispHDDSQL();
    void AppendHDD();
    void DispAppendHDD();
    // Marks in every disk list the disks whose registration did not finish
    // (a tooltip and accessible description; the entries stay the names).
    void markPartialDisks();

    // --- the catalogue in use (app/MainCatalogue.cpp) ---------------------------
    // Reads the disk tables again and refills every disk list with them, each
    // keeping the disk it shows while it is listed: disks another program
    // registered or deleted meanwhile appear and go. Nothing while an
    // operation runs (its end refills the lists). A failure is shown in a
    // message box, or quietly in status panel 0 when a list drops down.
    void refreshDiskLists(bool quiet = false);
    // "カタログの場所...": chooses the catalogue for the next start.
    void CatalogueLocationClick();
    static constexpr auto RefreshText = QT_TRANSLATE_NOOP("TMainForm", "一覧を更新");

    // --- search --------------------------------------------------------------
    void searchFile(const QString& HDD, const QString& text) override;
    void releaseFilter() override;
    void searchFileAll(const QString& HDD, const QString& text);
    // The all-disk search's copying, every disk in turn on a worker thread,
    // with the progress bar; the result page is read once at the end.
    void searchAllDisks(const QStringList& disks, const QString& text) override;

    // --- folder analysis and models -----------------------------------------
    // Each runs on a worker thread; the window shows their progress meanwhile.
    void openFolderPage(const QString& caption) override;
    void FolderAnalysys(const QString& HDD) override;
    void SearchQXModel(const QString& HDD) override;
    void QXModelSerch(const QString& HDD);
    // Writes every name of LBox, ticked or not, as the model table of disk HDD.
    void QXModelReg(const QString& HDD, bool flag, const CandidateList& LBox) override;
    void QXModelCreate(const QString& lst) override;

    // --- OperationHost -------------------------------------------------------
    void setStatusText(int panel, const QString& text) override;
    void setProgressMode(bool progress) override;
    void setProgress(int percent) override;
    void information(const QString& text) override;
    void warning(const QString& text) override;
    [[nodiscard]] bool confirm(const QString& text) override;
    [[nodiscard]] bool question(const QString& text) override;
    [[nodiscard]] bool cancelRequested() const override { return fCancel.load(); }
    void clearCancel() override { fCancel = false; }
    void processEvents() override;

    // --- state read by windows and tests ---------------------------------------
    [[nodiscard]] QString statusText(int panel) const;
    [[nodiscard]] bool progressShown() const;
    [[nodiscard]] int progressValue() const;
    [[nodiscard]] Catalog& catalog() override { return ADOConnection1; }
    [[nodiscard]] const QStringList& tableList() const { return FList; }
    // The catalogue file in use (a server catalogue has none: the local one).
    [[nodiscard]] QString databasePath() const;
    // Where the catalogue in use is: a server address or the file.
    [[nodiscard]] QString catalogueLocation() const { return m_location; }
    [[nodiscard]] bool onServer() const;
    // Vinmark.mdb in the program's folder: what a server that cannot be
    // reached at start gives way to.
    [[nodiscard]] QString localCataloguePath() const;
    [[nodiscard]] QTabWidget* pager() const { return AdvOfficePager1; }
    [[nodiscard]] DetectionList& detectionList() override { return *m_detection; }
    // Builds the disks' search indexes in the background; null until one was asked for.
    [[nodiscard]] SearchIndexer* searchIndexer() const { return m_searchIndexer.get(); }

    // True once the catalogue opened at start-up: only then is it compacted on close.
    [[nodiscard]] bool catalogReady() const { return m_catalogReady; }

    // The disk browser's dataset, and the pages as the user sees them now:
    // the newest disk browser, the newest all-disk result page, the current
    // folder result page and the newest model list page (null when none).
    [[nodiscard]] TableDataset& browserDataset() { return *ADOTable1; }
    [[nodiscard]] const TableDataset& browserDataset() const { return *ADOTable1; }
    [[nodiscard]] TformHDD* browserPage() const;
    [[nodiscard]] TformHDD* searchResultPage() const;
    [[nodiscard]] TfrmDispAnal* folderResultPage() const;
    [[nodiscard]] TfrmDispQXModel* modelPage() const;
    // Status panel 0, 1 (its text and the progress bar in turn) or 2.
    [[nodiscard]] QWidget* statusPanel(int panel) const;

    // What assistive technology calls the status panels (panel 1 and the
    // progress bar in its place share a name).
    static constexpr const char* StatusNames[3] = {QT_TRANSLATE_NOOP("TMainForm", "状態"),
                                                   QT_TRANSLATE_NOOP("TMainForm", "進行状況"),
                                                   QT_TRANSLATE_NOOP("TMainForm", "補足")};

Q_SIGNALS:
    // The splash screen's progress during start-up (30, 50, 100).
    void splashProgressChanged(int percent);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Tab and Shift+Tab go round what is on screen: the operation panel, the
    // dock in front and its tab bar, the page control; never into the docks
    // hidden behind other tabs.
    bool focusNextPrevChild(bool next) override;

private:
    // The shared cancel flag; worker threads read it between records.
    std::atomic_bool fCancel{false};
    // Number of tables before a new registration.
    int FTableCount = 0;

    // Pages: the disk browser, the all-disk result browser, the current
    // folder result page, the newest model list page.
    QPointer<TformHDD> MF;
    QPointer<TformHDD> MF2;
    QPointer<TfrmDispAnal> FF;
    QPointer<TfrmDispQXModel> QXModel;

    // Datasets and the models that show them (data source n shows table n).
    // The result pages of the all-disk search, the folder analysis and the
    // models own theirs: each page keeps showing its own table.
    Catalog ADOConnection1;
    std::unique_ptr<TableDataset> ADOTable1, ADOTable2, ADOTable4;
    TableModel* DataSource1 = nullptr;
    TableModel* DataSource2 = nullptr;

    // Controls.
    QWidget* OperationPanel = nullptr;
    QToolButton* btnDispDock = nullptr;
    QMenu* DispDockMenu = nullptr;
    QPushButton* btnquit = nullptr;
    QAction* actRefresh = nullptr;   // 一覧を更新, F5
    QAction* actCatalogue = nullptr; // カタログの場所...
    QTabWidget* AdvOfficePager1 = nullptr;
    QWidget* AdvOfficePager12 = nullptr;
    QListView* ListBox1 = nullptr;
    QComboBox* TableCombo = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QStackedWidget* StatusPanel1 = nullptr;
    QLabel* StatusPanel1Text = nullptr;
    QProgressBar* StatusPanel1Progress = nullptr;
    QLabel* StatusPanel2 = nullptr;
    // Cancel for an operation without a window of its own (a CSV export).
    QToolButton* btnStatusCancel = nullptr;
    void buildLayout();
    void buildShortcuts();
    [[nodiscard]] QList<QWidget*> tabChain() const;
    // Moves the focus on from the focused widget, also out of one that keeps
    // Tab for itself (Ctrl+Tab, Ctrl+Shift+Tab out of a grid).
    void leaveFocusedWidget(bool next);
    void restoreDockLayout();
    // The dock tabs' captions are never cut short: the tab bar scrolls instead.
    void keepDockTabsWhole();
    void rememberLayout();
    void resetAfterError();
    [[nodiscard]] QDockWidget* dockOf(QWidget* tool) const;
    void wait100ms();

    Options m_options;
    Forms m_forms;
    QStringList FList;
    QString FOldcaption;
    ElapsedClock initT;
    bool FFolderAnal = false;
    bool FModelFlag = false;
    bool FModelSerace = false;
    bool FModelReg = false;
    int Fid = 0;
    bool m_shown = false;
    bool m_closing = false;
    DetectionList* m_detection = nullptr;
    QList<QDockWidget*> m_docks;

    // --- the catalogue in use (app/MainCatalogue.cpp) ---
    QString m_location;
    // Taken when a server that could not be reached gave way to the local
    // file; a program started on a file takes its lock before the window.
    std::unique_ptr<InstanceLock> m_localLock;
    // Opens the catalogue at start; false when there is none to work on
    // (the user chose to quit, or the local file is another program's).
    [[nodiscard]] bool openCatalogueAtStart(TSplash& splash);
    // Names the catalogue in the caption (a server) and on the status bar.
    void showCatalogueName();
    // "Tobrel   Ver.…   OS:…"
    [[nodiscard]] static QString versionCaption();

    // --- state of start-up and shutdown (app/MainStartup.cpp) ---
    void runUpdateWizard();
    [[nodiscard]] QString temporaryPath() const; // the compacted copy, "temp.mdb"
    void setSplashProgress(TSplash* splash, int percent);
    bool m_catalogReady = false;
    int m_handlerDepth = 0;   // guard() nesting: > 0 while a handler runs
    int m_operationDepth = 0; // runOperation() nesting

    // --- state of the scan and registration (app/MainRegistration.cpp) ---
    std::unique_ptr<TFilesProcess> FilesProcess1;
    // The scan in progress, fed by FilesProcess1FileProcessCallback.
    class ScanRun* m_scanRun = nullptr;
    // What START fixed in the set-up window.
    [[nodiscard]] ScanChoices registeredChoices() const;
    // Whether the registration left a table to show (false when it could not be created).
    bool m_regTableReady = false;
    // The browser's keys of the disk just registered, read on the worker
    // (empty when they could not be: the browser then reads them itself).
    std::optional<std::vector<qint64>> m_registeredKeys;
    TableDataset::View m_registeredView;
    // Reads the disk tables again into FList and TableCombo. When the
    // catalogue cannot be read just then (another program holds it), the
    // lists are marked stale, false is returned, and a timer tries again
    // until they are read and handed to the tool windows.
    bool rebuildDiskLists(const QString& HDDName);
    void retryDiskLists();
    void handDiskLists();
    bool m_listsStale = false;
    QString m_listError;
    QTimer* m_listRetry = nullptr;

    // --- CSV export (app/MainExport.cpp) ---
    QString m_lastExportFolder; // where the last export went, for the next one

    // --- the search (app/MainSearch.cpp) ---
    // searchFile's last steps: the browser opens on the keys found, captioned
    // with the disk, its count shown, its page in front, its columns fitted.
    void showSearchResult(const QString& HDD, const QString& text, std::vector<qint64> keys);
    // Whether the browser shows the keyword's matches on HDD.
    [[nodiscard]] bool showsSearch(const QString& HDD, const QString& text) const;
    void requestSearchIndex(const QStringList& disks);
    // Has the tables an operation renamed aside dropped in the background.
    void sweepDiscardedTables();
    std::unique_ptr<SearchIndexer> m_searchIndexer;

    // --- the folder analysis and models (app/MainFolder.cpp) ---
    // Opens the page's folder dataset on table (when not open on it already).
    void openFolderDataset(TfrmDispAnal& page, const QString& table);
    // From inside an operation: opens the window's dataset `which` names on table with its
    // row keys read on the operation's connection, so that the window never
    // reads a table of millions itself. adjust (run on the window, on the
    // closed dataset) changes its view first. Does nothing when the dataset
    // is open on table already and no adjust is given.
    void openFromWorker(const std::function<TableDataset*()>& which, const QString& table,
                        Catalog& catalog, WorkerHost& host,
                        const std::function<void(TableDataset&)>& adjust = {});
    // Opens ADOTable1 on table (read anew when open on it), its row keys read
    // on a worker; adjust changes its view first. False when another table
    // was chosen while the keys were read (the later choice stands).
    [[nodiscard]] bool openBrowserDataset(const QString& table,
                                          const std::function<void(TableDataset&)>& adjust = {});
    // The browser page of the disk ADOTable1 is open on: MF shows it, or a new page does.
    void showDiskPage(const QString& lst);

    // --- the all-disk search's result pages (app/MainTables.cpp) ---
    [[nodiscard]] QList<TformHDD*> searchResultPages() const;
    // Every result page reads its table again, its count with it.
    // view and keys: the result table's row keys read on the worker for that view.
    void showSearchResults(const TableDataset::View* view = nullptr,
                           const std::vector<qint64>* keys = nullptr);
};
