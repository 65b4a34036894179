/*
 * Places three panes by hand: the folder grid and its navigator along the bottom third, the folder
 * tree in the right quarter of the rest, and the file list to its left. Their geometry is
 * recomputed on every resize. setTable attaches the dataset to the model, opens it, sorts it by ID
 * and fits the columns. Choosing a folder in the tree makes the file model show that folder. It
 * also moves the page's own dataset to the folder's first row, but only when that dataset shows
 * the tree's table. The file model is created on the first setFolderTree and reused afterwards.
 */
#include "views/DispFolderAnal.h"

#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/TableDataset.h"
#include "db/TableModel.h"
#include "ops/FolderFileModel.h"
#include "ops/FolderTreeModel.h"
#include "views/DBNavigator.h"
#include "views/ErrorDisplay.h"

#include <QHeaderView>
#include <QListView>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TfrmDispAnal::TfrmDispAnal(ErrorDisplay& display, QWidget* parent)
    : QWidget(parent), m_display(display) {
    setObjectName(QStringLiteral("frmDispAnal"));
    setWindowTitle(tr("フォルダー分析結果"));
    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    auto* bottom = new QVBoxLayout(BottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    Grid2 = new QTableView(BottomPanel);
    Grid2->setObjectName(QStringLiteral("Grid2"));
    Grid2->setAccessibleName(tr("フォルダー表"));
    Grid2->verticalHeader()->hide(); // no fixed column
    Grid2->verticalHeader()->setDefaultSectionSize(22);
    Grid2->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    DBAdvGlowNavigator2 = new DBNavigator(m_display, BottomPanel);
    DBAdvGlowNavigator2->setObjectName(QStringLiteral("DBAdvGlowNavigator2"));
    DBAdvGlowNavigator2->setGrid(Grid2);
    bottom->addWidget(Grid2, 1);
    bottom->addWidget(DBAdvGlowNavigator2);
    TreeView1 = new QTreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setAccessibleName(tr("フォルダー"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setUniformRowHeights(true);
    m_tree = new FolderTreeModel(this);
    TreeView1->setModel(m_tree);
    // The connection must follow setModel, because the tree has no selection model until a model
    // is set.
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfrmDispAnal::folderChosen);
    ListBox3 = new QListView(this);
    ListBox3->setObjectName(QStringLiteral("ListBox3"));
    ListBox3->setAccessibleName(tr("ファイル"));
    ListBox3->setUniformItemSizes(true);
    ListBox3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The panes are placed by setGeometry rather than by a layout, so they are sized once here and
    // again in every resizeEvent.
    layoutPanes();
}

void TfrmDispAnal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanes();
}

void TfrmDispAnal::layoutPanes() {
    const int w = width();
    const int h = height();
    // Example: a 900×600 page gives bottomHeight 200, rightWidth 225 and top 400. The bottom panel
    // sits at (0,400,900,200), the tree at (675,0,225,400) and the list at (0,0,675,400).
    const int bottomHeight = static_cast<int>(std::lround(h / 3.0));
    const int rightWidth = static_cast<int>(std::lround(w / 4.0));
    const int top = h - bottomHeight;
    BottomPanel->setGeometry(0, top, w, bottomHeight);
    TreeView1->setGeometry(w - rightWidth, 0, rightWidth, top);
    ListBox3->setGeometry(0, 0, w - rightWidth, top);
}

void TfrmDispAnal::setTable(TableDataset* ADO, TableModel* DS) {
    FADOTbl = ADO;
    FDSource = DS;
    // The dataset is attached to the model and opened before the grid and navigator receive the
    // model.
    DS->setDataset(ADO);
    ADO->open();
    Grid2->setModel(DS);
    DBAdvGlowNavigator2->setDataSource(DS);
    // Sorting by ID comes before first(), so the current row is the lowest ID.
    ADO->setSortById(true);
    ADO->first();
    DBAdvGlowNavigator2->setGrid(Grid2);
    fitColumns(30);
}

void TfrmDispAnal::GridFit() {
    fitColumns(50);
}

void TfrmDispAnal::DisconnectGrid() {
    Grid2->setModel(nullptr);
}

void TfrmDispAnal::ConnectGrid(TableModel* DS) {
    if (DS != nullptr)
        FDSource = DS;
    Grid2->setModel(FDSource);
    DBAdvGlowNavigator2->setGrid(Grid2);
    GridFit();
}

void TfrmDispAnal::fitColumns(int margin) {
    QAbstractItemModel* model = Grid2->model();
    if (model == nullptr)
        return;
    // The first screenful of rows is measured. Qt's own fitting measures
    // every row of a grid that is not on screen (a page behind another):
    // a folder table of millions of rows would hold the window for minutes.
    constexpr int MeasuredRows = 60;
    // Example: a table of 1,000,000 rows is measured on 60 rows, and one of 10 rows on all 10.
    const int rows = std::min(model->rowCount(), MeasuredRows);
    for (int c = 0; c < model->columnCount(); ++c) {
        // The header's hint is the starting width, so a column is never narrower than its caption
        // before the margin is added.
        int width = Grid2->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < rows; ++r)
            width = std::max(width, Grid2->sizeHintForIndex(model->index(r, c)).width());
        Grid2->setColumnWidth(c, width + margin);
    }
}

PageTable& TfrmDispAnal::ownTable(Catalog& catalog) {
    // The page table is created once, on the first call's catalog, and later calls return the same
    // one.
    if (!m_ownTable)
        m_ownTable = std::make_unique<PageTable>(catalog, m_display, this);
    return *m_ownTable;
}

void TfrmDispAnal::setFolderTree(Catalog& catalog, const QString& table,
                                 std::shared_ptr<const FolderTree> tree) {
    if (m_files == nullptr) {
        m_files = new FolderFileModel(catalog, this);
        // The queued connection shows a file-model error from the event loop, after the code that
        // emitted it has returned.
        connect(
            m_files, &FolderFileModel::failed, this,
            [this](const QString& text) { m_display.showError(DbError(text)); },
            Qt::QueuedConnection);
        ListBox3->setModel(m_files);
    }
    // Files of the previously chosen folder are cleared before the tree switches table.
    m_files->clear();
    m_treeTable = table;
    m_tree->setTree(std::move(tree));
    // A disk is mostly one drive: its top folders show at once.
    if (m_tree->rowCount() == 1)
        TreeView1->expand(m_tree->index(0, 0));
}

void TfrmDispAnal::clearFolderTree() {
    // A null tree leaves the view empty, and the table name is cleared so folderChosen cannot
    // match a grid table.
    m_tree->setTree(nullptr);
    m_treeTable.clear();
    if (m_files != nullptr)
        m_files->clear();
}

void TfrmDispAnal::folderChosen(const QModelIndex& index) {
    const int folder = m_tree->folderAt(index);
    // With no file model or no folder at the index, the list is emptied and the grid stays where
    // it is.
    if (m_files == nullptr || folder == FolderTree::NoFolder) {
        if (m_files != nullptr)
            m_files->clear();
        return;
    }
    m_files->showFolder(m_treeTable, m_tree->tree(), folder);
    // The grid goes to the folder's first row, when it shows the tree's table.
    TableDataset* rows = m_ownTable ? &m_ownTable->dataset() : nullptr;
    if (rows == nullptr || !rows->isOpen() || !sameTableName(rows->tableName(), m_treeTable) ||
        Grid2->model() == nullptr)
        return;
    // The folder's firstRow is a key; a negative row means it is not among the dataset's rows, and
    // the current row is left alone.
    const int row = rows->rowOfKey(m_tree->tree()->folder(folder).firstRow);
    if (row >= 0)
        rows->setCurrentRow(row);
}
