#pragma once

#include "views/PageTable.h"

#include <QWidget>

#include <memory>

class ErrorDisplay;
class Catalog;
class FolderFileModel;
class FolderTree;
class FolderTreeModel;
class TableDataset;
class TableModel;
class DBNavigator;
class QListView;
class QTableView;
class QTreeView;

// A folder analysis result page, captioned "<disk>Folders": the folder
// table in a grid over a navigator (bottom third), the table's folders as a
// tree (right quarter) and the files of the folder chosen there (the rest).
// Choosing a folder also brings the grid to the folder's first row.
class TfrmDispAnal : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDispAnal(ErrorDisplay& display, QWidget* parent = nullptr);

    // Shows the dataset through the data source, ordered by ID, columns
    // fitted with a margin of 30.
    void setTable(TableDataset* ADO, TableModel* DS);
    // Fits every column to its content with a margin of 50.
    void GridFit();
    // The grid stops following the data source (the navigator keeps it).
    void DisconnectGrid();
    // The grid shows the data source again; columns fitted.
    void ConnectGrid(TableModel* DS);

    [[nodiscard]] TableDataset* dataset() const { return FADOTbl; }
    // The dataset and model this page owns, made on first use on catalog: a
    // result page keeps showing its own table whatever the other pages show.
    PageTable& ownTable(Catalog& catalog);
    [[nodiscard]] PageTable* ownTable() const { return m_ownTable.get(); }

    // The folders of table, as its analysis wrote them; the drive is opened.
    void setFolderTree(Catalog& catalog, const QString& table,
                       std::shared_ptr<const FolderTree> tree);
    // Empties the tree and the file list (their table is about to be made anew).
    void clearFolderTree();
    // The file list's model; null before the first tree.
    [[nodiscard]] FolderFileModel* files() const { return m_files; }

    QWidget* BottomPanel = nullptr;
    QTableView* Grid2 = nullptr;
    DBNavigator* DBAdvGlowNavigator2 = nullptr;
    QTreeView* TreeView1 = nullptr;
    QListView* ListBox3 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns(int margin);
    void layoutPanes();
    void folderChosen(const QModelIndex& index);

    ErrorDisplay& m_display;
    TableDataset* FADOTbl = nullptr;
    TableModel* FDSource = nullptr;
    std::unique_ptr<PageTable> m_ownTable;
    FolderTreeModel* m_tree = nullptr;
    FolderFileModel* m_files = nullptr;
    QString m_treeTable; // the table the tree was built from
};
