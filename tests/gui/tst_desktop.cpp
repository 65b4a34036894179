#include "CatalogFiller.h"
#include "GuiTestUtil.h"
#include "views/HDDFormUnit.h"
#include "views/SetHDDUnit.h"
#include "views/FolderAnal.h"
#include "views/SearchFormUnit.h"
#include "views/DBNavigator.h"
#include <QLineEdit>
#include <QLabel>

#include "app/Main.h"

#include <QDockWidget>
#include <QStatusBar>
#include <QScrollArea>

class TestDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void probe();
};

void TestDesktop::probe() {
    AppFixture app;
    { CatalogFiller fill(app.catalogPath()); fill.disk("Photos2014", 3); }
    app.start();
    TMainForm& m = *app.main;
    qDebug() << "main min" << m.minimumSizeHint() << m.minimumSize();
    qDebug() << "central min" << m.centralWidget()->minimumSizeHint();
    qDebug() << "status min" << m.statusBar()->minimumSizeHint();
    for (QDockWidget* d : m.findChildren<QDockWidget*>())
        qDebug() << d->windowTitle() << "dock min" << d->minimumSizeHint() << d->widget()->minimumSizeHint() << d->visibleRegion().isEmpty() << d->widget()->isVisible();
    TformHDD* b = m.browserPage();
    qDebug() << "page" << b->minimumSizeHint() << "upper" << b->UpperPanel->minimumSizeHint() << "lower" << b->LowerPanel->minimumSizeHint() << "nav" << b->DBNavigator1->minimumSizeHint() << "drive" << b->DriveCombo->minimumSizeHint();
    for (QWidget* w : b->UpperPanel->findChildren<QWidget*>()) qDebug() << w->metaObject()->className() << w->objectName() << w->minimumSizeHint() << (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : QString());
    m.resize(800, 560);
    QCoreApplication::processEvents();
    qDebug() << "after" << m.size();
    for (QDockWidget* d : m.findChildren<QDockWidget*>()) { auto* sa = qobject_cast<QAbstractScrollArea*>(d->widget()); qDebug() << d->windowTitle() << d->size() << "viewport" << sa->viewport()->size() << "tool min" << sa->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) ; }
    for (QWidget* w : ((QWidget*)m.forms().SetupHDDfrm)->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) qDebug() << "  setup child" << w->objectName() << w->minimumSizeHint() << w->geometry();
    qDebug() << "setup" << ((QWidget*)m.forms().SetupHDDfrm)->minimumSizeHint() << ((QWidget*)m.forms().frmFolderAnal)->minimumSizeHint() << ((QWidget*)m.forms().SearchFrm)->minimumSizeHint();
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
