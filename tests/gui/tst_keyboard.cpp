// The main window driven from the keyboard: Tab round what is on screen,
// Ctrl+Tab out of a grid, Ctrl+F to the search keyword, Escape to cancel.
#include "CatalogFiller.h"
#include "GuiTestUtil.h"

#include "app/Main.h"
#include "views/HDDFormUnit.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"

#include <QDockWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString nameOf(const QWidget* w) {
    return w == nullptr                ? QStringLiteral("(none)")
           : w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                       : w->objectName();
}

QDockWidget* dockAround(QWidget* w) {
    for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (auto* d = qobject_cast<QDockWidget*>(p))
            return d;
    }
    return nullptr;
}

// Presses key on the focused widget until the focus is back at start;
// every widget it went through, start last.
QList<QWidget*> focusCycle(QWidget* start, Qt::Key key) {
    start->setFocus(Qt::OtherFocusReason);
    QList<QWidget*> visited;
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(QApplication::focusWidget(), key,
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        visited.append(QApplication::focusWidget());
        if (visited.last() == start || visited.last() == nullptr)
            break;
    }
    return visited;
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void tabStaysInTheDockInFront_data();
    void tabStaysInTheDockInFront();
    void ctrlTabLeavesTheGrid();
    void ctrlFPutsTheCursorInTheKeyword_data();
    void ctrlFPutsTheCursorInTheKeyword();
    void escapeCancelsTheRunningOperation_data();
    void escapeCancelsTheRunningOperation();

private:
    TMainForm& main() { return *m_app->main; }
    void start() {
        {
            CatalogFiller fill(m_app->catalogPath());
            fill.disk(QStringLiteral("Photos2014"), 5);
        }
        m_app->start();
        QVERIFY(QTest::qWaitForWindowActive(m_app->main.get()));
    }

    QTemporaryDir m_big; // a tree large enough for the loops to let events through
    int m_bigCount = 0;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<MessageBoxAnswerer> m_boxes;
};

void TestKeyboard::initTestCase() {
    m_bigCount = makeBigTree(m_big.path());
}

void TestKeyboard::init() {
    m_app = std::make_unique<AppFixture>();
    m_boxes = std::make_unique<MessageBoxAnswerer>();
}

void TestKeyboard::cleanup() {
    if (m_app->main)
        m_app->main->close();
    m_boxes.reset();
    m_app.reset();
}

void TestKeyboard::tabStaysInTheDockInFront_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("自動登録") << QStringLiteral("自動登録")
                              << QStringList{
                                     "HDDEdit",  "DriveComboBoxEx1", "DirList", "RadioButton1",
                                     "Edit1",    "chkAppend",        "OKBtn",   "CancelBtn",
                                     "registBtn"};
    QTest::newRow("検索") << QStringLiteral("検索")
                          << QStringList{"edtSearch", "TableCombo", "rdHDD", "btnSearch",
                                         "btnClear"};
    QTest::newRow("テーブルの切り替え")
        << QStringLiteral("テーブルの切り替え") << QStringList{"TableCombo"};
    QTest::newRow("テーブルの削除")
        << QStringLiteral("テーブルの削除") << QStringList{"TableCombo", "btnDelHDD"};
    QTest::newRow("フォルダー分析")
        << QStringLiteral("フォルダー分析")
        << QStringList{"cmbHDDName", "btnAnal",   "btnCancel",  "btnModel",
                       "ListBox2",   "btnDelete", "btnModelReg"};
}

// Tab goes round the dock in front, its tab bar, the page control and the
// operation panel, and never into a dock hidden behind another tab;
// Shift+Tab goes the same way back.
void TestKeyboard::tabStaysInTheDockInFront() {
    QFETCH(QString, tab);
    QFETCH(QStringList, order);
    start();
    main().SetDockTab(tab);
    QCoreApplication::processEvents();
    QWidget* quit = main().findChild<QWidget*>(QStringLiteral("btnquit"));

    const QList<QWidget*> forward = focusCycle(quit, Qt::Key_Tab);
    QCOMPARE(forward.last(), quit);
    QStringList inDock;
    QStringList all;
    for (QWidget* w : forward) {
        all.append(nameOf(w));
        if (QDockWidget* d = dockAround(w)) {
            QVERIFY2(d->windowTitle() == tab, qPrintable(d->windowTitle() + u':' + nameOf(w)));
            inDock.append(nameOf(w));
        }
    }
    QCOMPARE(inDock, order);
    // The page control and the operation panel are in the round too.
    QVERIFY2(all.contains(QStringLiteral("qt_tabwidget_tabbar")), qPrintable(all.join(u' ')));
    QVERIFY2(all.contains(QStringLiteral("btnDispDock")), qPrintable(all.join(u' ')));

    QList<QWidget*> backward = focusCycle(quit, Qt::Key_Backtab);
    QCOMPARE(backward.last(), quit);
    backward.removeLast();
    std::reverse(backward.begin(), backward.end());
    backward.append(quit);
    QCOMPARE(backward, forward);
}

// Tab moves within the grid; Ctrl+Tab and Ctrl+Shift+Tab leave it for the
// controls after and before it. Escape is left to a cell being edited.
void TestKeyboard::ctrlTabLeavesTheGrid() {
    start();
    main().activatePage(QStringLiteral("Photos2014"));
    QTableView* grid = main().browserPage()->DBGrid1;
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->currentIndex().column(), 1);

    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
    QWidget* after = QApplication::focusWidget();
    QVERIFY2(after != grid && !grid->isAncestorOf(after), qPrintable(nameOf(after)));
    QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), grid);

    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QWidget* before = QApplication::focusWidget();
    QVERIFY2(before != grid && before != after && !grid->isAncestorOf(before),
             qPrintable(nameOf(before)));
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), grid);

    // Escape still ends a cell's edit, leaving the cell as it was.
    const QModelIndex cell = grid->model()->index(0, 4);
    const QString was = cell.data().toString();
    grid->setCurrentIndex(cell);
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(grid->isAncestorOf(editor));
    QTest::keyClicks(editor, QStringLiteral("changed"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(cell.data().toString(), was);
}

void TestKeyboard::ctrlFPutsTheCursorInTheKeyword_data() {
    QTest::addColumn<bool>("closedBefore");
    QTest::newRow("search window behind the set-up") << false;
    QTest::newRow("search window closed by the user") << true;
}

// From the set-up window's name field, Ctrl+F brings the search window to
// the front with the keyword selected, ready to be typed over.
void TestKeyboard::ctrlFPutsTheCursorInTheKeyword() {
    QFETCH(bool, closedBefore);
    start();
    TSearchFrm& search = *main().forms().SearchFrm;
    search.edtSearch->setText(QStringLiteral("jpg"));
    if (closedBefore)
        dockAround(&search)->close();
    QWidget* name = main().forms().SetupHDDfrm->HDDEdit;
    name->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(name, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), search.edtSearch);
    QCOMPARE(main().currentDockTab(), QStringLiteral("検索"));
    QCOMPARE(search.edtSearch->selectedText(), QStringLiteral("jpg"));
    QTest::keyClicks(search.edtSearch, QStringLiteral("txt"));
    QCOMPARE(search.edtSearch->text(), QStringLiteral("txt"));
}

void TestKeyboard::escapeCancelsTheRunningOperation_data() {
    QTest::addColumn<bool>("registration");
    QTest::addColumn<QString>("message");
    QTest::newRow("scan") << false << QStringLiteral("自動Scanがキャンセルされました");
    QTest::newRow("registration") << true << QStringLiteral("HDDの登録がキャンセルされました");
}

// Escape does what the Cancel button does while the operation runs, and
// nothing while none runs (a raised flag would stop the next one at once).
void TestKeyboard::escapeCancelsTheRunningOperation() {
    QFETCH(bool, registration);
    QFETCH(QString, message);
    start();
    TSetupHDDfrm& setup = *main().forms().SetupHDDfrm;
    QTest::keyClick(setup.HDDEdit, Qt::Key_Escape);
    QVERIFY(!main().GetCancel());

    setup.HDDEdit->setText(QStringLiteral("Big"));
    QTest::mouseClick(setup.RadioButton2, Qt::LeftButton);
    setup.selectFolder(m_big.path());
    // Wherever the focus is in the window (nowhere, after a message box).
    const auto escape = [this] {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : &main(), Qt::Key_Escape);
    };
    if (registration) {
        QTest::mouseClick(setup.OKBtn, Qt::LeftButton);
        QCOMPARE(main().detectionList().count(), m_bigCount);
        // Back from the scan's message box, as the window manager would.
        main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main()));
        onceOn(progressPanel(main()), &QStackedWidget::currentChanged, escape);
        QTest::mouseClick(setup.registBtn, Qt::LeftButton);
    } else {
        onceOn(&main().detectionList(), &QAbstractItemModel::rowsInserted, escape);
        QTest::mouseClick(setup.OKBtn, Qt::LeftButton);
        QVERIFY(main().detectionList().count() < m_bigCount);
    }
    QCOMPARE(m_boxes->texts.last(), message);
    QVERIFY(!main().GetCancel());
    QVERIFY(!setup.cancelFlag());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
