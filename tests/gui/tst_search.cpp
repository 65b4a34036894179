/*
 * Drives the search window the way a user does, against a catalogue that writeDisks fills before
 * the app starts. Each test calls start with disks and their paths. search then types a keyword,
 * optionally picks a disk in TableCombo and clicks btnSearch. With a single disk, the browser's
 * dataset is filtered in place. With rdAll, matches from every disk are copied into an
 * AllHDDSearch table and shown on a new result page. Results are read back from the browser page,
 * the pager tabs, status panel 0 and the texts captured by MessageBoxAnswerer. init gives each
 * test a fresh AppFixture and box catcher, and cleanup destroys both.
 */
#include "SearchTestUtil.h"
#include "TempCatalog.h"

#include "db/SqlStatement.h"
#include "ops/SearchIndex.h"
#include "ops/SearchIndexer.h"
#include "views/HDDFormUnit.h"
#include "views/SearchFormUnit.h"
#include "views/Tablechange.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <sqlite3.h>

// The search window driven as a user drives it.
class TestSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void init();
    void cleanup();
    void searchFiltersOneDisk();
    void searchClearAndSwitch();
    void emptyKeywordDoesNothing();
    void noDiskChosen();
    void searchAllDisks();
    void everyResultPageCountsItsOwnRows();
    void searchWithoutMatchSaysSoInThePage();
    void pickingADiskOnlyShowsItsPage();
    void errorRestoresCursorAndPanel();
    void diskListKeepsDisksOnly();
    void controlsAreReachable();
    void indexBuiltAfterSearchFindsTheSame();
    void manyMatchesShowTheFirstRowsFirst();

private:
    // Writes the disks into the catalogue first, so they are already there when the app starts.
    void start(const QList<std::pair<QString, QStringList>>& disks);
    void search(const QString& keyword, const QString& disk = {});
    [[nodiscard]] TSearchFrm* frm() const { return m_app->main->forms().SearchFrm; }
    [[nodiscard]] QString count() const { return m_app->main->browserPage()->lblrecord->text(); }
    [[nodiscard]] QString activePage() const {
        return m_app->main->pager()->tabText(m_app->main->pager()->currentIndex());
    }

    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<MessageBoxAnswerer> m_boxes;
};

void TestSearch::init() {
    m_app = std::make_unique<AppFixture>();
    m_boxes = std::make_unique<MessageBoxAnswerer>();
}

void TestSearch::cleanup() {
    m_app.reset();
    m_boxes.reset();
}

void TestSearch::start(const QList<std::pair<QString, QStringList>>& disks) {
    writeDisks(m_app->catalogPath(), disks);
    m_app->start();
}

// The line edit is cleared so keyClicks replaces the old keyword instead of extending it. An empty
// disk name leaves the combo as it is. If the name is not listed, findText returns -1 and the
// combo is left with no current entry.
void TestSearch::search(const QString& keyword, const QString& disk) {
    TSearchFrm* f = frm();
    f->edtSearch->clear();
    QTest::keyClicks(f->edtSearch, keyword);
    if (!disk.isEmpty())
        f->TableCombo->setCurrentIndex(f->TableCombo->findText(disk));
    QTest::mouseClick(f->btnSearch, Qt::LeftButton);
}

// Disk D holds five paths, three of which contain "abc" in any letter case (abc.txt, ABC/x.txt,
// O'Neil/xabc.txt). The O'Neil folder also carries a quote for the quoting check. Disk E holds two
// paths, one of which matches "abc".
const QList<std::pair<QString, QStringList>> twoDisks{
    {QStringLiteral("D"),
     {QStringLiteral("/media/user/D/abc.txt"), QStringLiteral("/media/user/D/ABC/x.txt"),
      QStringLiteral("/media/user/D/y.txt"), QStringLiteral("/media/user/D/O'Neil/xabc.txt"),
      QStringLiteral("/media/user/D/z.txt")}},
    {QStringLiteral("E"),
     {QStringLiteral("/media/user/E/abc.txt"), QStringLiteral("/media/user/E/q.txt")}}};

void TestSearch::searchFiltersOneDisk() {
    start(twoDisks);
    search(QStringLiteral("abc"), QStringLiteral("D"));
    TMainForm& m = *m_app->main;
    QCOMPARE(m_boxes->texts, QStringList{"検索終了"});
    // The single-disk search filters the browser's own dataset instead of building a result table.
    // The filter "path like '*abc*'" keeps the three D paths above, whatever their letter case.
    QCOMPARE(m.browserDataset().tableName(), QStringLiteral("D"));
    QCOMPARE(m.browserDataset().filterText(), QStringLiteral("path like '*abc*'"));
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D"));
    QCOMPARE(count(), QStringLiteral("レコード数: 3"));
    QCOMPARE(m.browserPage()->DBGrid1->model()->rowCount(), 3);
    QCOMPARE(activePage(), QStringLiteral("D"));
    // Panel 0 must end in an elapsed time in seconds, with an optional fractional part, such as "=
    // 0.42".
    QVERIFY(QRegularExpression(QStringLiteral("^ 検索終了：\\.\\.\\. Errusped Time\\(sec\\) = "
                                              "[0-9]+(\\.[0-9]+)?$"))
                .match(m.statusText(0))
                .hasMatch());
    QCOMPARE(frm()->tableName(), QStringLiteral("D"));
    // After the search, the wait cursor must be gone and the search tab must still be the current
    // dock tab.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(m.currentDockTab(), QStringLiteral("検索"));

    // A quote in the keyword is doubled in the filter and matches literally.
    search(QStringLiteral("O'Neil"), QStringLiteral("D"));
    // The quote in O'Neil is doubled inside the SQL literal, which gives '*O''Neil*'. Only
    // /media/user/D/O'Neil/xabc.txt matches, so the count is 1.
    QCOMPARE(m.browserDataset().filterText(), QStringLiteral("path like '*O''Neil*'"));
    QCOMPARE(count(), QStringLiteral("レコード数: 1"));
}

void TestSearch::searchClearAndSwitch() {
    start(twoDisks);
    TMainForm& m = *m_app->main;
    search(QStringLiteral("abc"), QStringLiteral("D"));
    // A second search replaces the first filter.
    search(QStringLiteral("txt"), QStringLiteral("D"));
    // "txt" matches all five D paths. A count of 5, not 3, shows that the second filter replaced
    // the "abc" filter instead of being combined with it.
    QCOMPARE(count(), QStringLiteral("レコード数: 5"));
    search(QStringLiteral("abc"), QStringLiteral("D"));

    // The filter stays on the browser's dataset when another disk is shown.
    // Its keys, like those of the クリア below, are read off the window's thread.
    // (Counted where the engine lets its statements be traced: the file's.)
    std::unique_ptr<KeyReadCounter> windowReads;
    // On a server catalogue windowReads stays null, so the read-count check at the end is skipped.
    if (!TestEngine::onServer())
        windowReads = std::make_unique<KeyReadCounter>(m.catalog().handle());
    pickEntry(m.forms().formTableChange->TableCombo, QStringLiteral("E"));
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("E"));
    // The "abc" filter carries over to disk E, where it keeps one of the two rows.
    QCOMPARE(count(), QStringLiteral("レコード数: 1"));
    QCOMPARE(m.browserDataset().fieldText(QStringLiteral("Path")),
             QStringLiteral("/media/user/E/abc.txt"));

    // Clear shows every record of what the browser holds and empties panel 0.
    QTest::mouseClick(frm()->btnClear, Qt::LeftButton);
    // Clear drops the filter, so E shows both of its rows, and the browser stays on E.
    QCOMPARE(count(), QStringLiteral("レコード数: 2"));
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("E"));
    QVERIFY(m.statusText(0).isEmpty());
    QVERIFY(!m.browserDataset().isFiltered());
    QCOMPARE(m.currentDockTab(), QStringLiteral("検索"));
    if (windowReads)
        QCOMPARE(windowReads->count(), 0);
}

void TestSearch::emptyKeywordDoesNothing() {
    start(twoDisks);
    // An empty keyword with E chosen shows no box and writes no status text. The browser stays on
    // D, the first disk, with no filter.
    search(QString(), QStringLiteral("E"));
    QVERIFY(m_boxes->texts.isEmpty());
    QVERIFY(m_app->main->statusText(0).isEmpty());
    QCOMPARE(m_app->main->browserPage()->windowTitle(), QStringLiteral("D"));
    QVERIFY(!m_app->main->browserDataset().isFiltered());
}

void TestSearch::noDiskChosen() {
    // With no disks there is no browser page. Both modes answer with the "select an HDD" box.
    // QTRY_COMPARE polls, so the box may appear after the click has returned.
    start({});
    QVERIFY(m_app->main->browserPage() == nullptr);
    search(QStringLiteral("abc"));
    QTRY_COMPARE(m_boxes->texts, QStringList{"HDDを選択してください。"});
    frm()->rdAll->click();
    search(QStringLiteral("abc"));
    QTRY_COMPARE(m_boxes->texts.size(), 2);
    QCOMPARE(m_boxes->texts.last(), QStringLiteral("HDDを選択してください。"));
    QVERIFY(m_app->main->statusText(0).isEmpty());
    // An empty table list shows that the all-disk search created no AllHDDSearch table.
    QVERIFY(m_app->main->catalog().tableNames().isEmpty()); // no AllHDDSearch made
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestSearch::searchAllDisks() {
    // Searching "kw" in any letter case matches two paths on D1 (kw1, KW2) and three on D2. /a/x
    // and /b/y do not match. That gives the five rows below.
    start({{QStringLiteral("D1"),
            {QStringLiteral("/a/kw1"), QStringLiteral("/a/x"), QStringLiteral("/a/KW2")}},
           {QStringLiteral("D2"),
            {QStringLiteral("/b/kw"), QStringLiteral("/b/kw/1"), QStringLiteral("/b/y"),
             QStringLiteral("/b/c kw")}}});
    TMainForm& m = *m_app->main;
    QVERIFY(frm()->rdAll->isVisible());
    frm()->rdAll->click();
    search(QStringLiteral("kw"));
    QCOMPARE(m_boxes->texts, QStringList{"検索終了"});
    QVERIFY(m.statusText(0).startsWith(QStringLiteral(" 検索終了：... Errusped Time(sec) = ")));
    QVERIFY(!m.progressShown());
    const QString ids = QStringLiteral(
        "SELECT \"ID\", \"HDDName\", \"Path\" FROM \"AllHDDSearch\" ORDER BY \"ID\"");
    // Re-reads AllHDDSearch on every call, so each check sees the table as it is at that moment.
    auto rows = [&] { return queryRows(m.catalog(), ids); };
    // Numbered 0, 1, 2 ... across the disks.
    QCOMPARE(rows(), (QList<QVariantList>{{0, "D1", "/a/kw1"},
                                          {1, "D1", "/a/KW2"},
                                          {2, "D2", "/b/kw"},
                                          {3, "D2", "/b/kw/1"},
                                          {4, "D2", "/b/c kw"}}));
    QVERIFY(m.findPage(QStringLiteral("AllHDDSearch")) != nullptr);
    QCOMPARE(m.searchResultPage()->windowTitle(), QStringLiteral("AllHDDSearch"));
    QCOMPARE(m.pager()->currentWidget(), m.searchResultPage());
    QCOMPARE(m.searchResultPage()->DBGrid1->model()->rowCount(), 5);
    QCOMPARE(m.searchResultPage()->lblrecord->text(), QStringLiteral("レコード数: 5"));
    // The disk browser is not touched.
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D1"));
    QVERIFY(!m.browserDataset().isFiltered());

    // A second search adds a page; the table holds only the newest rows.
    search(QStringLiteral("x"));
    int pages = 0;
    for (int i = 0; i < m.pager()->count(); ++i)
        pages += m.pager()->tabText(i) == QStringLiteral("AllHDDSearch") ? 1 : 0;
    QCOMPARE(pages, 2);
    QCOMPARE(m.pager()->currentWidget(), m.searchResultPage());
    QCOMPARE(rows(), (QList<QVariantList>{{0, "D1", "/a/x"}}));
    QCOMPARE(m.searchResultPage()->DBGrid1->model()->rowCount(), 1);
    // The copy into AllHDDSearch must not leave a transaction open.
    QVERIFY(!m.catalog().inTransaction());
}

// Three all-disk searches in a row leave three result pages; each page's
// count is the number of rows it shows.
void TestSearch::everyResultPageCountsItsOwnRows() {
    // Runs three searches. "kw" finds 5 rows. "b" finds 4, because every D2 path starts with /b
    // and no D1 path contains b. "x" finds 1. After each search, every result page, old ones
    // included, must show the latest count, since the table holds only the newest rows.
    start({{QStringLiteral("D1"),
            {QStringLiteral("/a/kw1"), QStringLiteral("/a/x"), QStringLiteral("/a/KW2")}},
           {QStringLiteral("D2"),
            {QStringLiteral("/b/kw"), QStringLiteral("/b/kw/1"), QStringLiteral("/b/y"),
             QStringLiteral("/b/c kw")}}});
    TMainForm& m = *m_app->main;
    frm()->rdAll->click();
    const auto pages = [&] {
        QList<TformHDD*> out;
        for (int i = 0; i < m.pager()->count(); ++i) {
            if (m.pager()->tabText(i) == QStringLiteral("AllHDDSearch"))
                out.append(qobject_cast<TformHDD*>(m.pager()->widget(i)));
        }
        return out;
    };
    const QList<std::pair<QString, int>> searches{
        {QStringLiteral("kw"), 5}, {QStringLiteral("b"), 4}, {QStringLiteral("x"), 1}};
    for (const auto& [keyword, found] : searches) {
        search(keyword);
        for (TformHDD* page : pages()) {
            QVERIFY(page != nullptr);
            const int rows = page->DBGrid1->model()->rowCount();
            QCOMPARE(rows, found);
            QCOMPARE(page->lblrecord->text(), QStringLiteral("レコード数: %1").arg(rows));
        }
    }
    QCOMPARE(pages().size(), 3);
    // Each page in turn, as the user looks at it.
    for (TformHDD* page : pages()) {
        m.pager()->setCurrentWidget(page);
        QCOMPARE(page->lblrecord->text(),
                 QStringLiteral("レコード数: %1").arg(page->DBGrid1->model()->rowCount()));
        QVERIFY(!page->lblNoMatch->isVisible());
    }
}

// A search that finds nothing says so in the page, readably; the "検索終了"
// box is still the only box. Clear takes the note away.
void TestSearch::searchWithoutMatchSaysSoInThePage() {
    start(twoDisks);
    TMainForm& m = *m_app->main;
    const QString none = QStringLiteral("該当するファイルはありません。");
    // Returns the name that assistive technology reads out, or an empty string when the widget has
    // no accessible interface.
    const auto spoken = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a != nullptr ? a->text(QAccessible::Name) : QString();
    };
    // isVisibleTo asks whether the label would be visible inside its page. An unfiltered disk
    // never shows the note.
    QVERIFY(!m.browserPage()->lblNoMatch->isVisibleTo(
        m.browserPage())); // a whole disk is no search result
    // "nowhere" matches no D path. The count becomes 0 and the note appears with the same text for
    // sight and speech. The usual end-of-search box still comes up.
    search(QStringLiteral("nowhere"), QStringLiteral("D"));
    QCOMPARE(m_boxes->texts, QStringList{"検索終了"});
    QCOMPARE(count(), QStringLiteral("レコード数: 0"));
    QCOMPARE(activePage(), QStringLiteral("D"));
    QVERIFY(m.browserPage()->lblNoMatch->isVisible());
    QCOMPARE(m.browserPage()->lblNoMatch->text(), none);
    QCOMPARE(spoken(m.browserPage()->lblNoMatch), none);

    // A search that finds rows hides the note, and so does Clear, which also brings back all five
    // rows.
    search(QStringLiteral("abc"), QStringLiteral("D"));
    QVERIFY(!m.browserPage()->lblNoMatch->isVisible());
    search(QStringLiteral("nowhere"), QStringLiteral("D"));
    QTest::mouseClick(frm()->btnClear, Qt::LeftButton);
    QVERIFY(!m.browserPage()->lblNoMatch->isVisible());
    QCOMPARE(count(), QStringLiteral("レコード数: 5"));

    // All disks: the result page says it too.
    frm()->rdAll->click();
    search(QStringLiteral("nowhere"));
    // The box count is 4 because each of the three single-disk searches gave one box, Clear gave
    // none, and this all-disk search gives the fourth.
    QCOMPARE(m_boxes->texts.size(), 4);
    QCOMPARE(m.pager()->currentWidget(), m.searchResultPage());
    QVERIFY(m.searchResultPage()->lblNoMatch->isVisible());
    QCOMPARE(spoken(m.searchResultPage()->lblNoMatch), none);
    search(QStringLiteral("abc"));
    QVERIFY(!m.searchResultPage()->lblNoMatch->isVisible());
}

void TestSearch::pickingADiskOnlyShowsItsPage() {
    start(twoDisks);
    TMainForm& m = *m_app->main;
    // After a second disk page is created, the current tab is 検出経過. Picking a disk in the search
    // combo then only brings that disk's page forward. It applies no filter and raises no box.
    m.HDDTableCreate(QStringLiteral("E")); // a second disk page; MF now shows E
    QCOMPARE(activePage(), QStringLiteral("検出経過"));
    pickEntry(frm()->TableCombo, QStringLiteral("D"));
    QCOMPARE(activePage(), QStringLiteral("D"));
    pickEntry(frm()->TableCombo, QStringLiteral("E"));
    QCOMPARE(activePage(), QStringLiteral("E"));
    QVERIFY(!m.browserDataset().isFiltered());
    QCOMPARE(m.browserDataset().tableName(), QStringLiteral("E"));
    QVERIFY(m_boxes->texts.isEmpty());
}

// A table that another program dropped: the error is shown, and the hourglass
// and "検索中...." do not stay behind.
void TestSearch::errorRestoresCursorAndPanel() {
    start(twoDisks);
    TMainForm& m = *m_app->main;
    // The table is dropped on the app's own connection, so searching E fails. The error box names
    // E, the cursor and panel 0 are restored, and the browser keeps D's five rows.
    m.catalog().exec(QStringLiteral("DROP TABLE \"E\""));
    search(QStringLiteral("abc"), QStringLiteral("E"));
    QCOMPARE(m_boxes->texts.size(), 1);
    QVERIFY(m_boxes->texts.first().contains(QStringLiteral("E")));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(m.statusText(0).isEmpty());
    // The browser keeps showing what it showed.
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("D"));
    QCOMPARE(count(), QStringLiteral("レコード数: 5"));
    QCOMPARE(m.browserPage()->DBGrid1->model()->rowCount(), 5);

    // D is copied before E fails. The three abc rows of D remain in AllHDDSearch, no transaction
    // stays open and the progress display is hidden.
    frm()->rdAll->click();
    search(QStringLiteral("abc"));
    QCOMPARE(m_boxes->texts.size(), 2);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(m.statusText(0).isEmpty());
    QVERIFY(!m.catalog().inTransaction());
    QVERIFY(!m.progressShown());
    // D's rows, copied before E failed, are kept.
    QCOMPARE(m.catalog().scalar(QStringLiteral("SELECT count(*) FROM \"AllHDDSearch\"")).toInt(),
             3);
}

void TestSearch::diskListKeepsDisksOnly() {
    start({});
    TSearchFrm* f = frm();
    // Names containing Folders, Model or AllHDDSearch are dropped from the combo, which leaves D1
    // and D2, with the first one selected.
    f->setHDDName({QStringLiteral("D1"), QStringLiteral("D1Folders"), QStringLiteral("D1Model"),
                   QStringLiteral("AllHDDSearch"), QStringLiteral("D2")});
    QCOMPARE(comboEntries(f->TableCombo), (QStringList{"D1", "D2"}));
    QCOMPARE(f->TableCombo->currentIndex(), 0);
    f->TableCombo->setCurrentIndex(1);
    // setTableName selects an entry that is already listed. "d1" differs from "D1" only in letter
    // case, yet it is appended as a new entry.
    f->setTableName(QStringLiteral("D1"));
    QCOMPARE(comboEntries(f->TableCombo), (QStringList{"D1", "D2"}));
    QCOMPARE(f->TableCombo->currentIndex(), 0);
    f->setTableName(QStringLiteral("d1"));
    QCOMPARE(comboEntries(f->TableCombo), (QStringList{"D1", "D2", "d1"}));
    // An empty list leaves the combo with no entries and no current index.
    f->setTableList({});
    QCOMPARE(f->TableCombo->count(), 0);
    QCOMPARE(f->TableCombo->currentIndex(), -1);
}

void TestSearch::controlsAreReachable() {
    start({});
    TSearchFrm* f = frm();
    QCOMPARE(f->windowTitle(), QStringLiteral("検索"));
    QCOMPARE(f->btnSearch->accessibleName(), QStringLiteral("検索"));
    QCOMPARE(f->btnClear->accessibleName(), QStringLiteral("クリア"));
    QVERIFY(!f->btnSearch->icon().isNull());
    // Each label is the buddy of its control, so the label's mnemonic moves the focus to that
    // control.
    QCOMPARE(f->lblSearch->buddy(), f->edtSearch);
    QCOMPARE(f->lblHDDName->buddy(), f->TableCombo);
    QVERIFY(!f->TableCombo->accessibleDescription().isEmpty());
    QVERIFY(f->rdHDD->isChecked());
    QVERIFY(!f->rdAll->isChecked());
    QCOMPARE(f->rdAll->text(), QStringLiteral("全HDD"));
}

// A first search reads the disk and has its index built in the background;
// later searches use the index and still show what the scan shows, after a
// grid edit and after another program dropped the index.
void TestSearch::indexBuiltAfterSearchFindsTheSame() {
    // Three "abc" variants are followed by forty filler files. The first search returns only
    // abc.txt and xABC.doc, so the full-width ＡＢＣ is not matched.
    QStringList paths{QStringLiteral("/media/user/D/abc.txt"),
                      QStringLiteral("/media/user/D/xABC.doc"),
                      QStringLiteral("/media/user/D/ＡＢＣ.txt")};
    for (int i = 0; i < 40; ++i)
        paths.append(QStringLiteral("/media/user/D/f/%1.dat").arg(i));
    start({{QStringLiteral("D"), paths}});
    TMainForm& m = *m_app->main;
    const auto shownPaths = [&] {
        QStringList out;
        QAbstractItemModel* model = m.browserPage()->DBGrid1->model();
        const int path = m.browserDataset().fieldIndex(QStringLiteral("Path"));
        for (int r = 0; r < model->rowCount(); ++r)
            out.append(model->index(r, path).data().toString());
        return out;
    };
    search(QStringLiteral("abc"), QStringLiteral("D"));
    QCOMPARE(shownPaths(), QStringList({paths.at(0), paths.at(1)}));
    QVERIFY(m.searchIndexer() != nullptr);
    // Waits for the background build to finish, so the index state read next is final.
    m.searchIndexer()->waitUntilIdle();
    QCOMPARE(SearchIndex(m.catalog()).state(QStringLiteral("D")), SearchIndex::State::Ready);

    // A path edited in the grid is found at once.
    search(QStringLiteral("/35.dat"), QStringLiteral("D"));
    QCOMPARE(count(), QStringLiteral("レコード数: 1"));
    QAbstractItemModel* model = m.browserPage()->DBGrid1->model();
    QVERIFY(model->setData(model->index(0, m.browserDataset().fieldIndex(QStringLiteral("Path"))),
                           QStringLiteral("/media/user/D/f/ABC35.dat"), Qt::EditRole));
    search(QStringLiteral("abc"), QStringLiteral("D"));
    const QStringList expected{paths.at(0), paths.at(1),
                               QStringLiteral("/media/user/D/f/ABC35.dat")};
    QCOMPARE(shownPaths(), expected);
    QCOMPARE(count(), QStringLiteral("レコード数: 3"));

    // Another connection drops the search index the way another program would. On a server this is
    // the trigram index found in pg_indexes. On the file engine it is the FTS table. The next
    // search must still show the same three paths, and the indexer must rebuild the index to
    // Ready.
    if (TestEngine::onServer()) {
        Catalog other;
        QVERIFY(other.open(m_app->catalogPath()) == Catalog::OpenResult::Opened);
        const QString index =
            other
                .scalar(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = "
                                       "'tobrel' AND indexname LIKE 'tobrel\\_trgm\\_%'"))
                .toString();
        QVERIFY(!index.isEmpty());
        other.exec(QStringLiteral("DROP INDEX ") + quotedIdentifier(index));
    } else {
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_app->catalogPath()).constData(), &other),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "DROP TABLE \"tobrel_fts(D)\"", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
    }
    search(QStringLiteral("abc"), QStringLiteral("D"));
    QCOMPARE(shownPaths(), expected);
    m.searchIndexer()->waitUntilIdle();
    QCOMPARE(SearchIndex(m.catalog()).state(QStringLiteral("D")), SearchIndex::State::Ready);
    // The four searches in this test each end with one 検索終了 box.
    QCOMPARE(m_boxes->texts.count(QStringLiteral("検索終了")), 4);
}

// With the index, a keyword of many matches shows its first rows before
// the others are found; they then follow, and the grid ends as the scan.
void TestSearch::manyMatchesShowTheFirstRowsFirst() {
    QStringList paths;
    // Of the 900 paths, those with i % 3 == 1 are .dat files and the other 600 are named "Abcd
    // i.txt". The keyword "bcd " with its trailing space therefore matches exactly 600 rows.
    for (int i = 0; i < 900; ++i) {
        paths.append(i % 3 == 1 ? QStringLiteral("/media/user/D/f/%1.dat").arg(i)
                                : QStringLiteral("/media/user/D/Abcd %1.txt").arg(i));
    }
    writeDisks(m_app->catalogPath(), {{QStringLiteral("D"), paths}});
    {
        Catalog c;
        QCOMPARE(c.open(m_app->catalogPath()), Catalog::OpenResult::Opened);
        // The index is built on a separate connection before the app starts, so the very first
        // search can already use it.
        QVERIFY(SearchIndex(c).build(QStringLiteral("D"), std::atomic_bool{false}));
    }
    m_app->start();
    TMainForm& m = *m_app->main;
    TableDataset& ds = m.browserDataset();
    QList<std::pair<QString, int>> shown; // the count label and the grid's rows
    // Records the count label and the grid's row count each time the filtered dataset is reset or
    // receives appended rows.
    const auto note = [&] {
        if (ds.isOpen() && ds.isFiltered())
            shown.append({count(), m.browserPage()->DBGrid1->model()->rowCount()});
    };
    connect(&ds, &TableDataset::reset, this, note);
    connect(&ds, &TableDataset::rowsAppended, this, note);
    search(QStringLiteral("bcd "), QStringLiteral("D"));

    QCOMPARE(m_boxes->texts, QStringList{"検索終了"});
    QVERIFY(shown.size() >= 2);
    // The first record must hold between 1 and 599 rows, showing that a partial result was
    // displayed before all 600 rows were found. Its label must agree with the rows shown at that
    // moment.
    QVERIFY2(shown.constFirst().second > 0 && shown.constFirst().second < 600,
             qPrintable(shown.constFirst().first));
    QCOMPARE(shown.constFirst().first,
             QStringLiteral("レコード数: %1").arg(shown.constFirst().second));
    QCOMPARE(shown.constLast(), std::make_pair(QStringLiteral("レコード数: 600"), 600));
    QCOMPARE(count(), QStringLiteral("レコード数: 600"));
    QAbstractItemModel* model = m.browserPage()->DBGrid1->model();
    const int path = ds.fieldIndex(QStringLiteral("Path"));
    for (int r = 0; r < model->rowCount(); ++r) {
        // Maps grid row r back to its path index. The matches sit at i = 0, 2, 3, 5, 6, 8 and so
        // on. For example, r = 3 gives 1*3+2 = 5 and r = 4 gives 2*3 = 6, so the grid ends in path
        // order.
        const int i = r / 2 * 3 + (r % 2 == 0 ? 0 : 2);
        QCOMPARE(model->index(r, path).data().toString(), paths.at(i));
    }
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
