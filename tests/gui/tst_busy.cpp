#include "SearchTestUtil.h"

#include "app/Main.h"
#include "views/Deletetable.h"
#include "views/FolderAnal.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

// While one window's long operation runs (it holds a transaction open and
// lets events through), a write started from another window is refused with
// a clear message instead of failing half-way.
class TestBusy : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TOBREL_TEST_ENGINE_READY(); }
    void writesWaitForTheRunningOperation_data();
    void writesWaitForTheRunningOperation();
};

void TestBusy::writesWaitForTheRunningOperation_data() {
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("button");
    for (const char* b : {"delete", "analyse", "register models", "all-disk search"})
        QTest::newRow(qPrintable(QStringLiteral("registration running, %1").arg(b)))
            << "registration" << b;
    for (const char* b : {"START", "登録", "delete", "all-disk search"})
        QTest::newRow(qPrintable(QStringLiteral("analysis running, %1").arg(QString::fromUtf8(b))))
            << "analysis" << QString::fromUtf8(b);
}

void TestBusy::writesWaitForTheRunningOperation() {
    QFETCH(QString, running);
    QFETCH(QString, button);
    AppFixture app;
    writeDisks(app.catalogPath(), {{QStringLiteral("D1"), {QStringLiteral("/a/QX-1/x.txt")}},
                                   {QStringLiteral("D2"), {QStringLiteral("/b/y.txt")}}});
    app.start();
    TMainForm& m = *app.main;
    const auto& f = m.forms();
    const QStringList before = m.catalog().tableNames();
    if (running == QStringLiteral("registration"))
        f.SetupHDDfrm->setCancelFlag(true);
    else
        f.frmFolderAnal->setBusy(true);

    MessageBoxAnswerer boxes;
    if (button == QStringLiteral("delete")) {
        QTest::mouseClick(f.frmDeletetable->btnDelHDD, Qt::LeftButton);
    } else if (button == QStringLiteral("analyse")) {
        QTest::mouseClick(f.frmFolderAnal->btnAnal, Qt::LeftButton);
    } else if (button == QStringLiteral("register models")) {
        QTest::mouseClick(f.frmFolderAnal->btnModelReg, Qt::LeftButton);
    } else if (button == QStringLiteral("all-disk search")) {
        f.SearchFrm->edtSearch->setText(QStringLiteral("a"));
        f.SearchFrm->rdAll->setChecked(true);
        QTest::mouseClick(f.SearchFrm->btnSearch, Qt::LeftButton);
    } else if (button == QStringLiteral("START")) {
        QTest::keyClicks(f.SetupHDDfrm->HDDEdit, QStringLiteral("D3"));
        QTest::mouseClick(f.SetupHDDfrm->OKBtn, Qt::LeftButton);
        QVERIFY(!f.SetupHDDfrm->cancelFlag());
        QCOMPARE(m.detectionList().count(), 0);
    } else {
        f.SetupHDDfrm->setRegistFlag(true);
        QTest::mouseClick(f.SetupHDDfrm->registBtn, Qt::LeftButton);
        QVERIFY(!f.SetupHDDfrm->cancelFlag());
    }
    QTRY_COMPARE(boxes.texts, QStringList{QString::fromUtf8(TMainForm::OtherOperationRunning)});
    QCOMPARE(m.catalog().tableNames(), before);
    QVERIFY(!m.catalog().inTransaction());
    // The running operation keeps its mark.
    if (running == QStringLiteral("registration"))
        QVERIFY(f.SetupHDDfrm->cancelFlag());
    else
        QVERIFY(f.frmFolderAnal->isBusy());
}

QTEST_MAIN(TestBusy)
#include "tst_busy.moc"
