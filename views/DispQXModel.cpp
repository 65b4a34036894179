/*
 * Shows one model table in a grid over a navigator, with a GridSorter on the grid and a RowMenu.
 * ConnectDataBase stores the dataset, the data source and the table name, which also becomes the
 * window title. DisconnectGrid and ConnectGrid detach and reattach the stored data source, and
 * each time the navigator is pointed at the grid again and the sort order shown anew. GridFit
 * measures every row of the grid. The page's own table is created lazily on first use.
 */
#include "views/DispQXModel.h"

#include "db/TableModel.h"
#include "views/DBNavigator.h"
#include "views/ErrorDisplay.h"
#include "views/GridSorter.h"
#include "views/RowMenu.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

TfrmDispQXModel::TfrmDispQXModel(ErrorDisplay& display, QWidget* parent)
    : QWidget(parent), m_display(display) {
    setObjectName(QStringLiteral("frmDispQXModel"));
    setWindowTitle(tr("QX　Models"));
    resize(1068, 611);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Grid1 = new QTableView(Panel1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setAccessibleName(tr("モデル一覧"));
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Grid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The vertical header is held at 20 pixels wide, acting as the grid's fixed first column.
    Grid1->verticalHeader()->setFixedWidth(20); // the fixed first column
    Grid1->verticalHeader()->setDefaultSectionSize(22);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The sorter is created on the grid before any model is set; showOrder is called after each
    // model change.
    m_sorter = new GridSorter(m_display, Grid1);
    new RowMenu(Grid1, {}, &display); // models are no files: copying and export only
    DBAdvGlowNavigator1 = new DBNavigator(m_display, Panel1);
    DBAdvGlowNavigator1->setObjectName(QStringLiteral("DBAdvGlowNavigator1"));
    DBAdvGlowNavigator1->setGrid(Grid1);
    layout->addWidget(Grid1, 1);
    layout->addWidget(DBAdvGlowNavigator1);
    outer->addWidget(Panel1);
}

void TfrmDispQXModel::ConnectDataBase(TableDataset* ADO, TableModel* DS, const QString& HDD) {
    // The window title is the table name given here, replacing the caption set in the constructor.
    setWindowTitle(HDD);
    FHDDName = HDD;
    FADOTbl = ADO;
    FDSource = DS;
    Grid1->setModel(DS);
    // The columns are fitted before the navigator is attached.
    GridFit();
    DBAdvGlowNavigator1->setDataSource(DS);
    DBAdvGlowNavigator1->setGrid(Grid1);
    m_sorter->showOrder();
}

void TfrmDispQXModel::DisconnectGrid() {
    Grid1->setModel(nullptr);
}

void TfrmDispQXModel::ConnectGrid() {
    // Before ConnectDataBase, FDSource is null, so the grid is left without a model.
    Grid1->setModel(FDSource);
    DBAdvGlowNavigator1->setGrid(Grid1);
    m_sorter->showOrder();
    GridFit();
}

void TfrmDispQXModel::GridFit() {
    QAbstractItemModel* model = Grid1->model();
    if (model == nullptr)
        return;
    for (int c = 0; c < model->columnCount(); ++c) {
        // resizeColumnToContents measures every row, with no 60-row cap; e.g. content 120 wide
        // ends 170 wide.
        Grid1->resizeColumnToContents(c);
        Grid1->setColumnWidth(c, Grid1->columnWidth(c) + 50);
    }
}

PageTable& TfrmDispQXModel::ownTable(Catalog& catalog) {
    // Created once, on the first call's catalog; later calls reuse it whatever catalog they pass.
    if (!m_ownTable)
        m_ownTable = std::make_unique<PageTable>(catalog, m_display, this);
    return *m_ownTable;
}
