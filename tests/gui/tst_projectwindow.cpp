// The file selection window: folder, filter, ticks, OK.
#include "GuiTestUtil.h"

#include "views/ProjectFrm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

class TestProjectWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void okFollowsTicks();
    void okCollectsTickedNamesInListOrder();
};

namespace {

// Builds a temporary folder holding five empty files and one subfolder, starts the app, and opens
// a TfrmProject of its own on that folder. processEvents runs the pending events before any test
// reads the list.
struct Fixture {
    AppFixture app;
    QTemporaryDir folder;
    std::unique_ptr<TfrmProject> window;
    TfrmProject* w = nullptr;
    Fixture() {
        for (const char* name : {"b.txt", "A.doc", "README", "c.jpg", ".hidden"})
            QFile(folder.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
        // The test expects only files in the list, so this subfolder must not appear there.
        QDir(folder.path()).mkdir("sub");
        app.start();
        // A window of its own, as when it floats out of the dock area.
        window = std::make_unique<TfrmProject>();
        w = window.get();
        w->setFolder(folder.path());
        w->show();
        QCoreApplication::processEvents();
    }
    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < w->listFile->count(); ++i)
            out.append(w->listFile->item(i)->text());
        return out;
    }
    // Rows follow the listed order, so row 0 is ".hidden", row 2 is "b.txt" and row 4 is "README".
    void tick(int row) { w->listFile->item(row)->setCheckState(Qt::Checked); }
};

} // namespace

void TestProjectWindow::okFollowsTicks() {
    Fixture f;
    QCOMPARE(f.w->windowTitle(), QStringLiteral("ファイルの設定"));
    QCOMPARE(f.w->cmbFile->currentText(), QStringLiteral("*.*"));
    QCOMPARE(f.w->Filter, QStringLiteral("*.*"));
    // Files only, every name (with or without a full stop), name order.
    QCOMPARE(f.listed(), (QStringList{".hidden", "A.doc", "b.txt", "c.jpg", "README"}));
    QVERIFY(!f.w->btOK->isEnabled());
    // One tick is enough to enable OK. Clearing disables it again, and select-all enables it; the
    // check on row 4 confirms that select-all reached the last row.
    f.tick(2);
    QVERIFY(f.w->btOK->isEnabled());
    QTest::mouseClick(f.w->btnClear, Qt::LeftButton);
    QVERIFY(!f.w->btOK->isEnabled());
    QTest::mouseClick(f.w->btnSelect, Qt::LeftButton);
    QVERIFY(f.w->btOK->isEnabled());
    QCOMPARE(f.w->listFile->item(4)->checkState(), Qt::Checked);
}

void TestProjectWindow::okCollectsTickedNamesInListOrder() {
    Fixture f;
    // The rows are ticked in the order 4, 1, 3, yet the names come back as A.doc, c.jpg, README:
    // list order, not tick order.
    f.tick(4);
    f.tick(1);
    f.tick(3);
    QTest::mouseClick(f.w->btOK, Qt::LeftButton);
    QCOMPARE(f.w->selectedNames(), (QStringList{"A.doc", "c.jpg", "README"}));
    QCOMPARE(f.w->FCount, 3);
    QVERIFY(f.w->SelectList->isHidden());
    // A second OK starts again from nothing.
    QTest::mouseClick(f.w->btnClear, Qt::LeftButton);
    // After the clear, only ".hidden" is ticked. The earlier three names must not carry over into
    // the new selection or into FCount.
    f.tick(0);
    QTest::mouseClick(f.w->btOK, Qt::LeftButton);
    QCOMPARE(f.w->selectedNames(), QStringList{".hidden"});
    QCOMPARE(f.w->FCount, 1);
}

QTEST_MAIN(TestProjectWindow)
#include "tst_projectwindow.moc"
