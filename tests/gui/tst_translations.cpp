// The window reads Japanese, its texts' own language, under every locale but
// English, and English under an English locale; tool windows raised by their
// Japanese names are found under both.

#include "GuiTestUtil.h"
#include "SearchTestUtil.h"

#include "app/Main.h"
#include "app/Translations.h"
#include "views/HDDFormUnit.h"
#include "views/SearchFormUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

// The fields the test reads from one window, in one language.
struct Texts {
    // Compared exactly against the button found by its object name.
    QString quit;
    QStringList dockTabs;
    QString keywordLabel;
    QString searchButton;
    QString statusName;
    QString noDisk;
};

// Expected when the window stays in its texts' own language. The C, Japanese and German rows all
// use these, so any non-English locale must leave the source strings untouched.
const Texts Japanese{QStringLiteral("終了"),
                     {QStringLiteral("自動登録"), QStringLiteral("検索"),
                      QStringLiteral("テーブルの切り替え"), QStringLiteral("テーブルの削除"),
                      QStringLiteral("フォルダー分析")},
                     QStringLiteral("検索キーワード:"),
                     QStringLiteral("検索"),
                     QStringLiteral("状態"),
                     QStringLiteral("HDDを選択してください。")};

// The English counterparts, entry for entry. dockTabs lists the tool-window tabs in their
// on-screen order, and its first entry is also the tab expected to be current at start.
const Texts English{QStringLiteral("Quit"),
                    {QStringLiteral("Auto Registration"), QStringLiteral("Search"),
                     QStringLiteral("Switch Table"), QStringLiteral("Delete Table"),
                     QStringLiteral("Folder Analysis")},
                    QStringLiteral("Search keyword:"),
                    QStringLiteral("Search"),
                    QStringLiteral("Status"),
                    QStringLiteral("Please select an HDD.")};

} // namespace

// Lets QTest::addColumn<Texts> and QFETCH carry the struct through the data rows.
Q_DECLARE_METATYPE(Texts)

class TestTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowReadsTheLocalesLanguage_data();
    void windowReadsTheLocalesLanguage();
    void searchRaisesItsTabInEnglish();
};

// Two English rows with different regions show that only the language decides. C, Japanese and
// German all expect the untouched Japanese texts.
void TestTranslations::windowReadsTheLocalesLanguage_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Texts>("texts");
    QTest::newRow("C") << QLocale::c() << Japanese;
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan) << Japanese;
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << Japanese;
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << English;
    QTest::newRow("British English")
        << QLocale(QLocale::English, QLocale::UnitedKingdom) << English;
}

void TestTranslations::windowReadsTheLocalesLanguage() {
    QFETCH(QLocale, locale);
    QFETCH(Texts, texts);
    // The translator is set up before the fixture starts, so the widgets that start() builds are
    // created under it. The unique_ptr owns whatever comes back, and only English rows demand a
    // non-null result.
    const std::unique_ptr<QTranslator> translator(installTranslations(*qApp, locale));
    if (locale.language() == QLocale::English)
        QVERIFY(translator != nullptr); // the embedded English translation
    AppFixture app;
    app.start();
    TMainForm& m = *app.main;

    // Looked up by object name, so the check relies on the name btnquit staying set.
    const auto* quit = m.findChild<QPushButton*>(QStringLiteral("btnquit"));
    QVERIFY(quit != nullptr);
    QCOMPARE(quit->text(), texts.quit);
    QCOMPARE(m.dockTabTexts(), texts.dockTabs);
    // The first tab in dockTabs must be the current one right after start.
    QCOMPARE(m.currentDockTab(), texts.dockTabs.first());
    TSearchFrm* search = m.forms().SearchFrm;
    QCOMPARE(search->lblSearch->text(), texts.keywordLabel);
    // The search button is checked through its accessible name rather than its shown text.
    QCOMPARE(search->btnSearch->accessibleName(), texts.searchButton);
    // Only the start is compared, so anything after the status word does not matter.
    QVERIFY(m.statusPanel(0)->accessibleName().startsWith(texts.statusName));

    // An empty catalogue has no disk to search.
    MessageBoxAnswerer boxes;
    QTest::keyClicks(search->edtSearch, QStringLiteral("abc"));
    QTest::mouseClick(search->btnSearch, Qt::LeftButton);
    // QTRY_COMPARE polls until the answerer has recorded exactly this one text, because the box
    // can appear after the click returns.
    QTRY_COMPARE(boxes.texts, QStringList{texts.noDisk});
}

// A search raises the tool window it names by its Japanese caption, and the
// status and the message it ends with are English.
void TestTranslations::searchRaisesItsTabInEnglish() {
    // US English is installed before the fixture is built, the same order as in the data-driven
    // test.
    const std::unique_ptr<QTranslator> translator(
        installTranslations(*qApp, QLocale(QLocale::English, QLocale::UnitedStates)));
    AppFixture app;
    // One disk, D, with two files. Only abc.txt contains the keyword abc, which is why the record
    // label later reads Records: 1.
    writeDisks(app.catalogPath(), {{QStringLiteral("D"),
                                    {QStringLiteral("/media/user/D/abc.txt"),
                                     QStringLiteral("/media/user/D/y.txt")}}});
    app.start();
    TMainForm& m = *app.main;
    // The tab is raised by its Japanese name while the window shows English captions, and it is
    // read back in English.
    m.SetDockTab(QStringLiteral("自動登録"));
    QCOMPARE(m.currentDockTab(), QStringLiteral("Auto Registration"));

    MessageBoxAnswerer boxes;
    TSearchFrm* search = m.forms().SearchFrm;
    QTest::keyClicks(search->edtSearch, QStringLiteral("abc"));
    // The search runs on table D, the one written above.
    search->TableCombo->setCurrentIndex(search->TableCombo->findText(QStringLiteral("D")));
    QTest::mouseClick(search->btnSearch, Qt::LeftButton);
    QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("Search finished")});
    QCOMPARE(m.currentDockTab(), QStringLiteral("Search"));
    // Only the fixed prefix is compared because the elapsed seconds differ from run to run.
    // QVERIFY2 prints the actual status text when it fails.
    QVERIFY2(
        m.statusText(0).startsWith(QStringLiteral(" Search finished: ... Elapsed time (sec) = ")),
        qPrintable(m.statusText(0)));
    QCOMPARE(m.browserPage()->lblrecord->text(), QStringLiteral("Records: 1"));
}

// QTEST_MAIN supplies main(), creating the application that qApp refers to above, and runs each
// private slot, with the _data slot feeding its test's rows.
QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
