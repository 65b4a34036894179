// The model list window: caption, connection, fitted columns, navigator.
#include "GuiTestUtil.h"

#include "db/TableDataset.h"
#include "db/TableModel.h"
#include "ops/TableCreator.h"
#include "views/DBNavigator.h"
#include "views/DispQXModel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

// Qt Test runs each private slot as one test, with init before it and cleanup after it, so every
// test starts from a fresh AppFixture and catalogue and a new model page that holds the three
// DModel rows.
class TestFolderModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void init();
    void cleanup();
    void captionBeforeConnection();
    void connectShowsTableWithFittedColumns();
    void disconnectWriteConnect();
    void navigatorDeleteRemovesRow();
    void navigatorMovesAndInserts();

private:
    std::unique_ptr<AppFixture> m_app;
    // Set in init to a new page that is handed to addPage. cleanup only resets m_app, so this
    // pointer is stale between tests until init sets it again.
    TfrmDispQXModel* m_window = nullptr;
    TMainForm* main() { return m_app->main.get(); }
    // models() and source() both go through ownTable for the main catalogue. The dataset carries
    // the rows and the current-row cursor. The source is what ConnectDataBase and the navigator
    // are given.
    TableDataset& models() { return m_window->ownTable(main()->catalog()).dataset(); }
    TableModel* source() { return m_window->ownTable(main()->catalog()).source(); }
};

void TestFolderModels::init() {
    m_app = std::make_unique<AppFixture>();
    m_app->start();
    Catalog& c = main()->catalog();
    // The second name is the longest of the three, so it sets the fitted width of column 2 that
    // connectShowsTableWithFittedColumns checks.
    c.exec(TableCreator::createStatementFor(c, "DModel", TableCreator::modelColumnLines()));
    c.exec("INSERT INTO \"DModel\" VALUES (0, 'D', 'QX-100'), (1, 'D', 'QX-200-LONGER-NAME'), "
           "(2, 'D', 'QX-300')");
    // The page is built before its dataset opens and before addPage, so captionBeforeConnection
    // still sees the page with no grid model.
    m_window = new TfrmDispQXModel(*main(), main()->pager());
    // The page's own dataset, as the main window hands it over.
    models().setTableName("DModel");
    models().open();
    main()->addPage(m_window);
}

void TestFolderModels::cleanup() {
    // Dropping the fixture tears the application down. The next init starts a new one.
    m_app.reset();
}

void TestFolderModels::captionBeforeConnection() {
    // Before ConnectDataBase, the title is a fixed caption with an ideographic space (U+3000), the
    // grid has no model, and the navigator's First button is disabled.
    QCOMPARE(m_window->windowTitle(), QString::fromUtf8("QX\u3000Models"));
    QCOMPARE(m_window->Grid1->model(), nullptr);
    QVERIFY(!m_window->DBAdvGlowNavigator1->button(DBNavigator::First)->isEnabled());
}

void TestFolderModels::connectShowsTableWithFittedColumns() {
    // ConnectDataBase gives the window title and the pager tab the table name, then attaches the
    // grid.
    m_window->ConnectDataBase(&models(), source(), "DModel");
    QCOMPARE(m_window->windowTitle(), QStringLiteral("DModel"));
    QCOMPARE(main()->pager()->tabText(main()->pager()->indexOf(m_window)),
             QStringLiteral("DModel"));
    QTableView* g = m_window->Grid1;
    QCOMPARE(g->model()->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        headers.append(g->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    QCOMPARE(headers, (QStringList{"ID", "HDDName", "ModelName"}));
    // The widest entry plus 50.
    const int text = QFontMetrics(g->font()).horizontalAdvance("QX-200-LONGER-NAME");
    QVERIFY2(g->columnWidth(2) >= text + 50 && g->columnWidth(2) <= text + 80,
             qPrintable(QString::number(g->columnWidth(2))));
    QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestFolderModels::disconnectWriteConnect() {
    m_window->ConnectDataBase(&models(), source(), "DModel");
    // DisconnectGrid detaches only the view's model. The navigator keeps source(), so the dataset
    // can still be written while the grid is off.
    m_window->DisconnectGrid();
    QCOMPARE(m_window->Grid1->model(), nullptr);
    QCOMPARE(m_window->DBAdvGlowNavigator1->dataSource(), source());
    TableDataset& ds = models();
    // Posting the row while the grid is detached lets ConnectGrid prove that it refits. The new
    // name is the longest, so column 2 must widen to it.
    ds.append();
    ds.setFieldValue("ID", 3);
    ds.setFieldValue("ModelName", "QX-400-EVEN-LONGER-NAME");
    ds.post();
    m_window->ConnectGrid();
    QCOMPARE(m_window->Grid1->model()->rowCount(), 4);
    const int text =
        QFontMetrics(m_window->Grid1->font()).horizontalAdvance("QX-400-EVEN-LONGER-NAME");
    QVERIFY(m_window->Grid1->columnWidth(2) >= text + 50);
}

void TestFolderModels::navigatorDeleteRemovesRow() {
    m_window->ConnectDataBase(&models(), source(), "DModel");
    // The answerer records each box's text. Its default answer lets the delete go through, as the
    // removed row shows.
    MessageBoxAnswerer boxes;
    // This makes QX-200-LONGER-NAME the current row.
    m_window->Grid1->setCurrentIndex(m_window->Grid1->model()->index(1, 2));
    QTest::mouseClick(m_window->DBAdvGlowNavigator1->button(DBNavigator::Delete), Qt::LeftButton);
    QCOMPARE(boxes.texts.size(), 1);
    QStringList names;
    for (const QVariantList& row :
         queryRows(main()->catalog(), "SELECT \"ModelName\" FROM \"DModel\" ORDER BY \"ID\""))
        names.append(row.first().toString());
    QCOMPARE(names, (QStringList{"QX-100", "QX-300"}));
    QCOMPARE(m_window->Grid1->model()->rowCount(), 2);

    // Answering Cancel keeps the row.
    boxes.setAnswer(QMessageBox::Cancel);
    QTest::mouseClick(m_window->DBAdvGlowNavigator1->button(DBNavigator::Delete), Qt::LeftButton);
    QCOMPARE(main()->catalog().scalar("SELECT count(*) FROM \"DModel\"").toInt(), 2);
}

void TestFolderModels::navigatorMovesAndInserts() {
    m_window->ConnectDataBase(&models(), source(), "DModel");
    DBNavigator* nav = m_window->DBAdvGlowNavigator1;
    // Last moves the grid to row 2, and Prior moves the dataset to row 1. The grid and the dataset
    // share one cursor.
    QTest::mouseClick(nav->button(DBNavigator::Last), Qt::LeftButton);
    QCOMPARE(m_window->Grid1->currentIndex().row(), 2);
    QTest::mouseClick(nav->button(DBNavigator::Prior), Qt::LeftButton);
    QCOMPARE(models().currentRow(), 1);
    // Insert from row 1 writes a row with ID 3, one past the highest ID, and makes the new fourth
    // row current rather than a row after the cursor.
    QTest::mouseClick(nav->button(DBNavigator::Insert), Qt::LeftButton);
    QCOMPARE(main()->catalog().scalar("SELECT max(\"ID\") FROM \"DModel\"").toInt(), 3);
    QCOMPARE(m_window->Grid1->model()->rowCount(), 4);
    QCOMPARE(m_window->Grid1->currentIndex().row(), 3);
}

QTEST_MAIN(TestFolderModels)
#include "tst_foldermodels.moc"
