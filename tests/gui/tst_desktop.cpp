#include "CatalogFiller.h"
#include "GuiTestUtil.h"

#include "app/Main.h"
#include "app/Translations.h"
#include "views/FolderAnal.h"
#include "views/SearchFormUnit.h"
#include "views/SetHDDUnit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QToolButton>
#include <QTranslator>

namespace {

// Controls a user reads or operates.
bool isControl(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) != nullptr ||
           qobject_cast<const QAbstractButton*>(w) != nullptr ||
           qobject_cast<const QLineEdit*>(w) != nullptr ||
           qobject_cast<const QComboBox*>(w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
           qobject_cast<const QAbstractItemView*>(w) != nullptr ||
           qobject_cast<const QGroupBox*>(w) != nullptr ||
           qobject_cast<const QProgressBar*>(w) != nullptr ||
           qobject_cast<const QTabBar*>(w) != nullptr;
}

// Ours, not the parts Qt builds controls from (a combo box's editor, a tab
// bar's scroll arrows, a grid's headers, a dock's title buttons).
bool isOwn(const QWidget* w) {
    if (w->objectName().startsWith(QStringLiteral("qt_")) ||
        qobject_cast<const QDockWidget*>(w->parentWidget()) != nullptr)
        return false;
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox*>(p) != nullptr ||
            qobject_cast<const QTabBar*>(p) != nullptr ||
            qobject_cast<const QAbstractItemView*>(p) != nullptr)
            return false;
    }
    return true;
}

QString describe(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    return QStringLiteral("%1 '%2' %3")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
             label != nullptr ? label->text() : w->accessibleName());
}

// The control's rectangle in window coordinates, and the part of it that
// its parents (a dock, a scroll area's viewport, the window) leave visible.
QRect inWindow(const QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}
QRect shownPart(const QWidget* w) {
    QRect shown = inWindow(w);
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
        shown &= inWindow(p);
    return shown;
}

// Wide enough for its text: a label's own, a button's or a group box's caption.
bool textFits(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->wordWrap())
            return true;
        return label->width() >= label->QLabel::minimumSizeHint().width() &&
               label->height() >= label->QLabel::minimumSizeHint().height();
    }
    if (qobject_cast<const QAbstractButton*>(w) != nullptr ||
        qobject_cast<const QGroupBox*>(w) != nullptr)
        return w->width() >= w->minimumSizeHint().width() &&
               w->height() >= w->minimumSizeHint().height();
    return true;
}

const QStringList ToolTabs = {QStringLiteral("自動登録"), QStringLiteral("検索"),
                              QStringLiteral("テーブルの切り替え"),
                              QStringLiteral("テーブルの削除"), QStringLiteral("フォルダー分析")};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void qtStandardButtonsFollowTheLocale_data();
    void qtStandardButtonsFollowTheLocale();
    void paintedButtonsAreDrawnAtThePixelRatio_data();
    void paintedButtonsAreDrawnAtThePixelRatio();
    void smallWindowKeepsEveryControlWhole_data();
    void smallWindowKeepsEveryControlWhole();
    void windowAndDocksAreRememberedAndFitTheScreen();
};

void TestDesktop::qtStandardButtonsFollowTheLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("yes");
    // The C locale of services and tests gets the window's language too.
    QTest::newRow("C") << QLocale::c() << QStringLiteral("キャンセル") << QStringLiteral("はい");
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan)
                              << QStringLiteral("キャンセル") << QStringLiteral("はい");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << QStringLiteral("キャンセル") << QStringLiteral("はい");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                             << QStringLiteral("Cancel") << QStringLiteral("Yes");
}

void TestDesktop::qtStandardButtonsFollowTheLocale() {
    QFETCH(QLocale, locale);
    QFETCH(QString, cancel);
    QFETCH(QString, yes);
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_ja.qm")))
        QSKIP("qtbase_ja.qm is not installed (Debian package qt6-translations-l10n)");
    const std::unique_ptr<QTranslator> translator(installTranslations(*qApp, locale));
    QVERIFY(translator != nullptr); // English: the program's own English texts
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tobrel"), QStringLiteral("?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::No);
    // The mnemonic's marking aside ("はい(&Y)", "&Yes").
    QString shown = buttons.button(QDialogButtonBox::Yes)->text();
    shown.remove(QStringLiteral("(&Y)")).remove(u'&');
    QCOMPARE(shown, yes);
}

void TestDesktop::paintedButtonsAreDrawnAtThePixelRatio_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("1") << 1.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
    QTest::newRow("3") << 3.0;
}

// Every picture button of the tool windows (START, 登録, Cancel, 検索 …)
// has as many device pixels as the screen shows it with: a picture made once
// at one pixel per point would be blown up, blurred, on a scaled screen.
void TestDesktop::paintedButtonsAreDrawnAtThePixelRatio() {
    QFETCH(qreal, ratio);
    AppFixture app;
    app.start();
    QStringList seen;
    for (QToolButton* b : app.main->findChildren<QToolButton*>()) {
        if (b->toolButtonStyle() != Qt::ToolButtonIconOnly || b->icon().isNull() || !isOwn(b))
            continue;
        seen.append(b->accessibleName());
        const QPixmap pixmap = b->icon().pixmap(b->iconSize(), ratio);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        // Within a pixel: the plate keeps its shape.
        const QSizeF wanted = QSizeF(b->iconSize()) * ratio;
        QVERIFY(qAbs(pixmap.width() - wanted.width()) <= 1);
        QVERIFY(qAbs(pixmap.height() - wanted.height()) <= 1);
        // Drawn, not blank: the plate's centre carries its colour.
        const QImage image = pixmap.toImage();
        QVERIFY2(qAlpha(image.pixel(image.width() / 2, image.height() / 4)) == 255,
                 qPrintable(b->accessibleName()));
    }
    for (const char* label :
         {"START", "Cancel", "登録", "検索", "クリア", "削除", "フォルダー分析"})
        QVERIFY2(seen.contains(QString::fromUtf8(label)), qPrintable(seen.join(u',')));
}

void TestDesktop::smallWindowKeepsEveryControlWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("tab");   // raised by its Japanese name
    QTest::addColumn<QString>("shown"); // the caption it shows
    for (const QString& tab : ToolTabs) {
        QTest::newRow(qPrintable(QStringLiteral("800x560 ") + tab))
            << QSize(800, 560) << QLocale::c() << tab << tab;
    }
    // What is left of a 1600x1000 screen at scale factor 2 under a panel and
    // a title bar (the set-up window scrolls there).
    QTest::newRow("800x470 検索") << QSize(800, 470) << QLocale::c() << QStringLiteral("検索")
                                  << QStringLiteral("検索");
    // English texts are wider than the Japanese ones.
    const QStringList english{QStringLiteral("Auto Registration"), QStringLiteral("Search"),
                              QStringLiteral("Switch Table"), QStringLiteral("Delete Table"),
                              QStringLiteral("Folder Analysis")};
    for (int i = 0; i < ToolTabs.size(); ++i) {
        QTest::newRow(qPrintable(QStringLiteral("800x560 English ") + english.at(i)))
            << QSize(800, 560) << QLocale(QLocale::English, QLocale::UnitedStates) << ToolTabs.at(i)
            << english.at(i);
    }
}

// At 800×560, with each tool window in front, in Japanese and in English,
// and shorter yet, with a disk's browser page in front:
// every control on screen lies whole inside the window (none cut by its
// edge or a dock), texts fit their controls, and the tool window's controls
// do not overlap one another.
void TestDesktop::smallWindowKeepsEveryControlWhole() {
    QFETCH(QSize, size);
    QFETCH(QLocale, locale);
    QFETCH(QString, tab);
    QFETCH(QString, shown);
    const std::unique_ptr<QTranslator> translator(installTranslations(*qApp, locale));
    AppFixture app;
    {
        CatalogFiller fill(app.catalogPath());
        fill.disk(QStringLiteral("Photos2014"), 3);
    }
    app.start();
    TMainForm& m = *app.main;
    m.resize(size);
    m.SetDockTab(tab);
    m.activatePage(QStringLiteral("Photos2014"));
    QCoreApplication::processEvents();
    QCOMPARE(m.size(), size);
    QCOMPARE(m.currentDockTab(), shown);

    QWidget* tool = nullptr;
    for (QDockWidget* d : m.findChildren<QDockWidget*>()) {
        if (d->windowTitle() == shown)
            tool = d;
    }
    QVERIFY(tool != nullptr);
    QList<QWidget*> toolControls;
    int checked = 0;
    for (QWidget* w : m.findChildren<QWidget*>()) {
        // On screen: shown, and not in a dock hidden behind another tab.
        if (!isControl(w) || !w->isVisible() || w->visibleRegion().isEmpty())
            continue;
        ++checked;
        QVERIFY2(m.rect().contains(inWindow(w)), qPrintable(describe(w)));
        QVERIFY2(shownPart(w) == inWindow(w), qPrintable(describe(w)));
        if (isOwn(w))
            QVERIFY2(textFits(w), qPrintable(describe(w)));
        if (tool->isAncestorOf(w) && qobject_cast<QGroupBox*>(w) == nullptr && isOwn(w))
            toolControls.append(w);
    }
    QVERIFY(checked > 10);
    QVERIFY(toolControls.size() >= 2);
    for (const QWidget* a : toolControls) {
        for (const QWidget* b : toolControls) {
            if (a == b || a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            QVERIFY2(!inWindow(a).intersects(inWindow(b)),
                     qPrintable(describe(a) + QStringLiteral(" / ") + describe(b)));
        }
    }
}

// The window opens within the screen; its size and the docks' places are
// there again at the next start, in the settings file it is given.
void TestDesktop::windowAndDocksAreRememberedAndFitTheScreen() {
    QTemporaryDir dir;
    TMainForm::Options o;
    o.folder = dir.path();
    o.updateWizard = false;
    o.startupWaits = false;
    o.settingsFile = dir.filePath(QStringLiteral("settings/Tobrel.conf"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        auto main = createForms(o);
        main->resize(available.size() * 2);
        main->showOnScreen();
        QCoreApplication::processEvents();
        QVERIFY2(available.contains(main->geometry()),
                 qPrintable(QStringLiteral("%1x%2").arg(main->width()).arg(main->height())));
        main->showNormal();
        main->setGeometry(QRect(available.topLeft() + QPoint(10, 20), QSize(720, 480)));
        auto* search = main->findChild<QDockWidget*>(QStringLiteral("SearchFrmDock"));
        QVERIFY(search != nullptr);
        search->setFloating(true);
        QCoreApplication::processEvents();
        main->close();
    }
    QVERIFY(QFile::exists(o.settingsFile));
    auto main = createForms(o);
    main->showOnScreen();
    QCoreApplication::processEvents();
    QCOMPARE(main->size(), QSize(720, 480));
    QVERIFY(main->findChild<QDockWidget*>(QStringLiteral("SearchFrmDock"))->isFloating());
    QVERIFY(!main->findChild<QDockWidget*>(QStringLiteral("SetupHDDfrmDock"))->isFloating());
    // Start-up still ends with the set-up window in front.
    QCOMPARE(main->currentDockTab(), QStringLiteral("自動登録"));
    main->close();
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
