#pragma once

#include "views/DBNavigator.h"

#include "views/DriveComboBox.h"

#include <QList>
#include <QMetaObject>
#include <QWidget>

struct DiskFacts;
class FileOpener;
class TMainForm;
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
    explicit TformHDD(TMainForm& main, QWidget* parent = nullptr);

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
    [[nodiscard]] TableModel* dataSource() const { return FDSource; }
    [[nodiscard]] FileOpener* fileOpener() const { return m_opener; }

    QWidget* UpperPanel = nullptr;
    QWidget* LowerPanel = nullptr;
    QLineEdit* DBEdit1 = nullptr;      // HDDName
    QLineEdit* DBEdit2 = nullptr;      // ID
    QLineEdit* DBEdit3 = nullptr;      // DriveName
    QLineEdit* DBEdit4 = nullptr;      // File Size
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
    [[nodiscard]] int gridViewportHeight(const QTableView* G) const;
    // Root of the mounted volume that is the disk; empty when none is.
    [[nodiscard]] QString mountedRootOf(const DiskFacts& facts) const;

    TMainForm& m_main;
    TableDataset* FADOTbl = nullptr;
    TableModel* FDSource = nullptr;
    RecordBinder* m_binder = nullptr;
    FileOpener* m_opener = nullptr;
    QList<QMetaObject::Connection> m_countConnections;
    QString m_factsShownFor;  // the table whose facts are shown
    QString m_driveChosenFor; // the table the user chose DriveCombo's volume for
};
