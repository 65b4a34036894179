// Model detection: distinct "QX-" folder names, registration rows.
#include "FakeHost.h"
#include "TempCatalog.h"

#include "db/TableDataset.h"
#include "ops/ModelDetection.h"
#include "ops/TableCreator.h"

#include <QtTest>

namespace {

// Run bundles a temporary catalog, a fake host and a dataset over the catalog with a
// ModelDetection built on them. It also records what each hook received. The hooks capture this,
// so a Run has to stay where it was built while the operation runs.
struct Run {
    TempCatalog cat;
    FakeHost host;
    TableDataset folders{cat.catalog()};
    QStringList shown; // what the check list received
    int cleared = 0;
    // -1 means the finished hook was never called, which keeps that case apart from a call with a
    // count of 0.
    int finishedCount = -1;
    int attached = 0;
    int detached = 0;
    QStringList dockTabs;
    std::unique_ptr<ModelDetection> op;

    Run() {
        ModelDetectionHooks h;
        h.setDockTab = [this](const QString& t) { dockTabs.append(t); };
        h.attachResultGrids = [this] { ++attached; };
        h.detachResultGrids = [this] { ++detached; };
        h.clearCandidates = [this] {
            ++cleared;
            // Each clear also empties shown, so shown mirrors only the latest candidate list.
            shown.clear();
        };
        h.addCandidate = [this](const QString& c) { shown.append(c); };
        h.finished = [this](int n) { finishedCount = n; };
        op = std::make_unique<ModelDetection>(cat.catalog(), host, folders, h);
    }
    // A folder table with `levels` Folder columns; each row gives its folders.
    void folderTable(int levels, const QList<QStringList>& rows, const QList<int>& ids = {}) {
        // A negative level count makes a table with no Folder column at all. Any other count takes
        // its column lines from TableCreator::folderColumnLines.
        cat.catalog().exec(TableCreator::createStatementFor(
            cat.catalog(), "DFolders",
            levels < 0 ? QStringList{" ID INT, ", " HDDName VARCHAR, ", " DRIVEName VARCHAR, ",
                                     " Path VARCHAR "}
                       : TableCreator::folderColumnLines(levels)));
        // A table with 0 levels has a single Folder0 column, and otherwise the columns start at
        // Folder1. Entry c of a row therefore goes to Folder(c + first): with 2 levels, c = 1
        // lands in Folder2.
        const int first = levels == 0 ? 0 : 1;
        for (int r = 0; r < rows.size(); ++r) {
            // Explicit ids let a test insert records out of ID order.
            const int id = ids.isEmpty() ? r : ids.at(r);
            cat.catalog().exec("INSERT INTO \"DFolders\" (\"ID\", \"HDDName\") VALUES (?, 'D')",
                               {id});
            for (int c = 0; c < rows.at(r).size(); ++c) {
                // Empty entries are skipped, so those columns stay NULL.
                if (!rows.at(r).at(c).isEmpty())
                    cat.catalog().exec(
                        QStringLiteral("UPDATE \"DFolders\" SET \"Folder%1\" = ? WHERE \"ID\" = ?")
                            .arg(c + first),
                        {rows.at(r).at(c), id});
            }
        }
    }
};

} // namespace

class TestModelDetection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void collectsDistinctNamesInDiscoveryOrder();
    void candidates_data();
    void candidates();
    void noFolderColumn();
    void cancelKeepsGatheredNames();
    void registrationWritesEveryEntry();
};

void TestModelDetection::collectsDistinctNamesInDiscoveryOrder() {
    Run run;
    // Names are gathered column by column. Folder1 yields QX-100 and then QX-200 (fourth row), and
    // Folder2 adds only QX-300. Repeats and non-matching values such as "data" and "x" add
    // nothing.
    run.folderTable(2, {{"QX-100", "x"},
                        {"QX-100", "QX-300"},
                        {"data", "QX-100"},
                        {"QX-200", ""},
                        {"QX-100", "QX-300"}});
    QCOMPARE(run.op->QXModelSerch("DFolders"), ModelDetection::Outcome::Finished);
    const QStringList expected{"QX-100", "QX-200", "QX-300"};
    QCOMPARE(run.op->candidates(), expected);
    QCOMPARE(run.shown, expected);
    QCOMPARE(run.cleared, 1);
    QCOMPARE(run.finishedCount, 3);
    QVERIFY(run.host.statusLog.contains("0: モデル検出中 ..... "));
    QVERIFY(run.host.statusLog.contains("0: フォルダー検出中 folder1   1/2"));
    QVERIFY(run.host.statusLog.contains("0: フォルダー検出中 folder2   2/2"));
    QCOMPARE(run.host.status[0], QStringLiteral(" フォルダー検出終了 "));
    // Panel 1 keeps its progress style and last position.
    QVERIFY(run.host.progressMode);
    QCOMPARE(run.host.progress, 100);
    QVERIFY(run.host.progressLog.contains(25)); // 1 of 4 matches in Folder1
    QCOMPARE(run.detached, 1);
    QCOMPARE(run.attached, 1);
    QCOMPARE(run.dockTabs, QStringList{"テーブルの切り替え"});
    QVERIFY(run.folders.isOpen());
    QVERIFY(!run.folders.isFiltered());
    // The dataset ends reopened and unfiltered, but its filter text still holds the pattern of the
    // last column searched.
    QCOMPARE(run.folders.filterText(), QStringLiteral("folder2 like 'QX-*'"));
    QVERIFY(run.host.messages.isEmpty());
}

void TestModelDetection::candidates_data() {
    QTest::addColumn<int>("levels");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("letter case of the name counts")
        << 1 << QList<QStringList>{{"QX-a"}, {"QX-A"}, {"QX-a"}} << QList<int>{}
        << QStringList{"QX-a", "QX-A"};
    // The match is a "QX-" prefix in any ASCII case. "QX_3" and "XQX-4" fail, while a bare "QX-"
    // passes.
    QTest::newRow("the filter ignores ASCII case")
        << 1 << QList<QStringList>{{"qx-1"}, {"Qx-2"}, {"QX_3"}, {"XQX-4"}, {"QX-"}} << QList<int>{}
        << QStringList{"qx-1", "Qx-2", "QX-"};
    // The records are inserted as 3, 1, 2. With the dataset sorted by ID they are found as QX-1,
    // QX-2, QX-3, so discovery follows the dataset's order and not the insert order.
    QTest::newRow("records by ascending ID")
        << 1 << QList<QStringList>{{"QX-3"}, {"QX-1"}, {"QX-2"}} << QList<int>{3, 1, 2}
        << QStringList{"QX-1", "QX-2", "QX-3"};
    QTest::newRow("a lone Folder0 column")
        << 0 << QList<QStringList>{{"QX-0"}} << QList<int>{} << QStringList{"QX-0"};
}

void TestModelDetection::candidates() {
    QFETCH(int, levels);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, expected);
    Run run;
    run.folderTable(levels, rows, ids);
    // Sorting by ID is switched on only for rows that give explicit ids.
    run.folders.setSortById(!ids.isEmpty()); // as the result page orders it
    QCOMPARE(run.op->QXModelSerch("DFolders"), ModelDetection::Outcome::Finished);
    QCOMPARE(run.op->candidates(), expected);
}

void TestModelDetection::noFolderColumn() {
    Run run;
    // One record and no Folder column: the search still finishes, and it reports a count of 0.
    run.folderTable(-1, {{}});
    QCOMPARE(run.op->QXModelSerch("DFolders"), ModelDetection::Outcome::Finished);
    QVERIFY(run.op->candidates().isEmpty());
    QCOMPARE(run.finishedCount, 0);
    QCOMPARE(run.host.status[0], QStringLiteral(" フォルダー検出終了 "));
}

void TestModelDetection::cancelKeepsGatheredNames() {
    Run run;
    QList<QStringList> rows;
    for (int i = 0; i < 10; ++i)
        rows.append({QStringLiteral("QX-%1").arg(i)});
    run.folderTable(1, rows);
    // The pump hook raises cancel once four names are gathered. The run must then end Cancelled
    // and keep exactly those four names.
    run.op->setPumpSlice(0);
    run.host.onPump = [&] {
        if (run.op->candidates().size() == 4)
            run.host.cancel = true;
    };
    QCOMPARE(run.op->QXModelSerch("DFolders"), ModelDetection::Outcome::Cancelled);
    QCOMPARE(run.op->candidates(), (QStringList{"QX-0", "QX-1", "QX-2", "QX-3"}));
    QCOMPARE(run.host.messages, QStringList{"モデルの抽出が中止されました"});
    // The operation clears the cancel flag once it has used it, and it leaves progress mode.
    QVERIFY(!run.host.cancel);
    QVERIFY(!run.host.progressMode);
    QCOMPARE(run.finishedCount, -1); // the count label is not updated
    // The result grids follow the whole folder table again.
    QCOMPARE(run.attached, 1);
    QVERIFY(!run.folders.isFiltered());
    QCOMPARE(run.folders.recordCount(), 10);
    QCOMPARE(run.dockTabs, QStringList{"テーブルの切り替え"});
}

void TestModelDetection::registrationWritesEveryEntry() {
    Run run;
    FakeHost host;
    // The model table is created, given an "old" row, then created again. The rows checked
    // afterwards hold only the written names.
    QVERIFY(TableCreator(run.cat.catalog(), host).CreateModelTable("DModel"));
    run.cat.catalog().exec("INSERT INTO \"DModel\" VALUES (0, 'D', 'old')");
    QVERIFY(TableCreator(run.cat.catalog(), host).CreateModelTable("DModel"));
    TableDataset models(run.cat.catalog());
    models.setTableName("DModel");
    models.setSortById(true);
    models.open();
    // writeModels returns how many names it wrote. The rows are numbered by ID from 0 in list
    // order, and all carry the given HDDName.
    QCOMPARE(ModelDetection::writeModels(run.cat.catalog(), models, "D",
                                         {"first", "second", "third"}, host),
             3);
    QCOMPARE(run.cat.rows("SELECT \"ID\", \"HDDName\", \"ModelName\" FROM \"DModel\" ORDER BY " +
                          run.cat.catalog().rowKey()),
             (QList<QVariantList>{{0, "D", "first"}, {1, "D", "second"}, {2, "D", "third"}}));
    QCOMPARE(models.recordCount(), 3);
    // No transaction is left open after the write.
    QVERIFY(!run.cat.catalog().inTransaction());
}

QTEST_GUILESS_MAIN(TestModelDetection)
#include "tst_modeldetection.moc"
