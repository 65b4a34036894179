#pragma once

#include "views/DBNavigator.h"
#include "views/PageTable.h"

#include "views/DriveComboBox.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

#include <memory>
#include <optional>

struct DiskFacts;
class FileOpener;
class GridSorter;
class RowMenu;
class DiskSource;
class ErrorDisplay;
class PageControl;
class Catalog;
class TableDataset;
class TableModel;
class RecordBinder;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

// The record browser: one table of the catalogue, the current record above
// the grid. Docked as a page captioned with the table name.
class TformHDD : public QWidget {
    Q_OBJECT
public:
    // fileLauncher: the program that opens a file with the desktop's program
    // for it (empty: the platform's service); deviceLinks: the folder of the
    // system's by-uuid and by-label links (normally /dev/disk).
    TformHDD(ErrorDisplay& display, PageControl& pages, DiskSource& disks,
             const QString& fileLauncher, const QString& deviceLinks, QWidget* parent = nullptr);

    // Shows dataset D through data source S: binds, opens, orders by ID,
    // moves to the first record, shows the count and fits the columns.
    void setTable(TableDataset* D, TableModel* S);
    void Gridfit();
    void setRecoreCount(int count);
    // The count label and the no-match note, from the dataset as it is now.
    void updateCount();
    // Column widths: the widest trimmed text of the current record and the
    // next screenful of records, plus 95; 150 each for an empty table.
    void SGridAutoFit(QTableView* G, TableDataset* D);
    // Lower panel: the browser's outer height minus 320.
    void FormResize();
    // Opens the current row's file on the volume chosen in DriveCombo.
    void DBGrid1DblClick();
    // Opens the folder holding the current row's file, found the same way.
    void openCurrentFolder();
    void DriveComboChange();
    // Fills DriveCombo with the mounted volumes.
    void fillDrives();
    // The shown disk's facts in lblDiskFacts; DriveCombo moves to the volume
    // that is the disk, unless the user chose one for this disk.
    void showDiskFacts();

    // The stored path with its stored drive root replaced by root; a path in
    // the old drive-letter form (D:\a\b.txt) is re-rooted likewise. A path
    // under neither is returned as stored.
    [[nodiscard]] static QString reRootedPath(const QString& path, const QString& driveName,
                                              const QString& root);

    [[nodiscard]] TableDataset* dataset() const { return FADOTbl; }
    // The dataset and model this page owns, made on first use on catalog: a
    // result page keeps showing its own table whatever the other pages show.
    PageTable& ownTable(Catalog& catalog);
    [[nodiscard]] PageTable* ownTable() const { return m_ownTable.get(); }
    [[nodiscard]] TableModel* dataSource() const { return FDSource; }
    [[nodiscard]] FileOpener* fileOpener() const { return m_opener; }
    [[nodiscard]] GridSorter* gridSorter() const { return m_sorter; }
    [[nodiscard]] RowMenu* rowMenu() const { return m_rowMenu; }

    QWidget* UpperPanel = nullptr;
    QWidget* LowerPanel = nullptr;
    QLineEdit* DBEdit1 = nullptr;      // HDDName
    QLineEdit* DBEdit2 = nullptr;      // ID
    QLineEdit* DBEdit3 = nullptr;      // DriveName
    QLineEdit* DBEdit4 = nullptr;      // File Size
    QLabel* lblHumanSize = nullptr;    // DBEdit4's size in KB, MB, ...
    QLineEdit* DBEdit5 = nullptr;      // EX
    QPlainTextEdit* DBMemo1 = nullptr; // Path
    QPlainTextEdit* DBMemo2 = nullptr; // Filename
    QLabel* lblrecord = nullptr;
    // The disk's volume and registration in one line, all of it in the tooltip.
    QLabel* lblDiskFacts = nullptr;
    // "該当するファイルはありません。" over the grid while a search result is empty.
    QLabel* lblNoMatch = nullptr;
    DriveComboBox* DriveCombo = nullptr;
    QTableView* DBGrid1 = nullptr;
    DBNavigator* DBNavigator1 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildLayout();
    // The record panel's part in the navigator's actions.
    void onNavigated(DBNavigator::Button button);
    void openFile(const QString& path);
    // The double-click's action: the current row's file (or its folder).
    void openCurrent(bool folder);
    // The current row's file on the volume where its disk is mounted now;
    // none for rows that are no files and for a disk not mounted (the user
    // has been asked to connect it).
    [[nodiscard]] std::optional<QString> mountedPathOfCurrent();
    void showHumanSize();
    [[nodiscard]] int gridViewportHeight(const QTableView* G) const;
    [[nodiscard]] int lowerPanelHeight(int pageHeight) const;
    // Root of the mounted volume that is the disk; empty when none is.
    [[nodiscard]] QString mountedRootOf(const DiskFacts& facts) const;

    ErrorDisplay& m_display;
    PageControl& m_pages;
    DiskSource& m_disks;
    QString m_deviceLinks;
    TableDataset* FADOTbl = nullptr;
    TableModel* FDSource = nullptr;
    std::unique_ptr<PageTable> m_ownTable;
    RecordBinder* m_binder = nullptr;
    FileOpener* m_opener = nullptr;
    GridSorter* m_sorter = nullptr;
    RowMenu* m_rowMenu = nullptr;
    QList<QMetaObject::Connection> m_countConnections;
    QString m_factsShownFor;  // the table whose facts are shown
    QString m_driveChosenFor; // the table the user chose DriveCombo's volume for
};
