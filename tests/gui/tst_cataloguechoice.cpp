// Which catalogue the window opens: the command line, the settings, the
// "カタログの場所" dialog, and a start on a server that cannot be reached.
#include "CatalogFiller.h"
#include "PgServer.h"
#include "SearchTestUtil.h"

#include "app/CatalogueChoice.h"
#include "app/CommandLine.h"
#include "views/CatalogueDialog.h"
#include "views/HDDFormUnit.h"
#include "views/SearchFormUnit.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// A local port that refuses connections for as long as this lives: bound,
// never listening, so nothing else can take it meanwhile.
class RefusingPort {
public:
    RefusingPort() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~RefusingPort() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    [[nodiscard]] int port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

QStringList folderEntries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// Runs `act` on the catalogue dialog once it is open (it runs modal).
void onDialog(const std::function<void(CatalogueDialog&)>& act) {
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<CatalogueDialog*>(w); d != nullptr && d->isVisible()) {
                act(*d);
                return;
            }
        }
        onDialog(act);
    });
}

} // namespace

class TestCatalogueChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowOrCommandLine_data();
    void windowOrCommandLine();
    void addressesHoldingAPassword_data();
    void addressesHoldingAPassword();
    void unreachableServer_data();
    void unreachableServer();
    void wrongPasswordIsSaid();
    void serverCatalogueIsNamedAndLeavesNoFile();
    void dialogRemembersAServerAddress();
    void passwordOfTheCommandLineIsNeverShownNorKept();
};

// The window takes --catalogue and nothing else; the command line everything more.
void TestCatalogueChoice::windowOrCommandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<QString>("windowCatalogue");
    const QString server = QStringLiteral("postgresql://u@h:5432/db");
    QTest::newRow("nothing") << QStringList{} << false << QString();
    QTest::newRow("a server") << QStringList{"--catalogue", server} << false << server;
    QTest::newRow("a server, with =") << QStringList{"--catalogue=" + server} << false << server;
    QTest::newRow("a file") << QStringList{"--catalogue", "/x/c.mdb"} << false << "/x/c.mdb";
    QTest::newRow("no value") << QStringList{"--catalogue"} << true << QString();
    QTest::newRow("then a command") << QStringList{"--catalogue", server, "list"} << true << server;
    QTest::newRow("a command first")
        << QStringList{"list", "--catalogue", server} << true << server;
    QTest::newRow("help") << QStringList{"--help"} << true << QString();
}

void TestCatalogueChoice::windowOrCommandLine() {
    QFETCH(QStringList, args);
    QFETCH(bool, commandLine);
    QFETCH(QString, windowCatalogue);
    args.prepend(QStringLiteral("Tobrel"));
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    QCOMPARE(CommandLine::wanted(int(argv.size()), argv.data()), commandLine);
    QCOMPARE(CatalogueChoice::fromArguments(args), windowCatalogue);

    // Given on the command line, it wins over the settings; else they give it.
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("Tobrel.conf"));
    const QString stored = QStringLiteral("postgresql://team@db.example:5432/archive");
    CatalogueChoice::store(settings, stored);
    QCOMPARE(CatalogueChoice::forWindow(windowCatalogue, settings),
             windowCatalogue.isEmpty() ? stored : windowCatalogue);
}

void TestCatalogueChoice::addressesHoldingAPassword_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("holds");
    QTest::newRow("user only") << "postgresql://tobrel@host:5432/db" << false;
    QTest::newRow("no user") << "postgresql://host/db" << false;
    QTest::newRow("IPv6 host") << "postgresql://u@[::1]:5432/db" << false;
    QTest::newRow("user:password") << "postgresql://tobrel:secret@host/db" << true;
    QTest::newRow("empty user") << "postgres://:secret@host/db" << true;
    QTest::newRow("several hosts") << "postgresql://u:pw@h1:5432,h2:5433/db" << true;
    QTest::newRow("query option") << "postgresql://u@host/db?sslmode=require&password=pw" << true;
    QTest::newRow("other options") << "postgresql://u@host/db?sslmode=require" << false;
}

void TestCatalogueChoice::addressesHoldingAPassword() {
    QFETCH(QString, address);
    QFETCH(bool, holds);
    QCOMPARE(CatalogueChoice::holdsPassword(address), holds);
    QCOMPARE(CatalogueChoice::refusal(address).isEmpty(), !holds);
}

// No server answers: the message names the address (never a password) and
// offers the local catalogue; opening it works as a start on the file does,
// quitting leaves the folder as it was.
void TestCatalogueChoice::unreachableServer_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("openLocal");
    QTest::newRow("open the local one") << "tobrel" << true;
    QTest::newRow("quit") << "tobrel" << false;
    QTest::newRow("address with a password") << "tobrel:secret" << true;
}

void TestCatalogueChoice::unreachableServer() {
    QFETCH(QString, user);
    QFETCH(bool, openLocal);
    const RefusingPort refusing;
    QVERIFY(refusing.port() > 0);
    const QString address =
        QStringLiteral("postgresql://%1@127.0.0.1:%2/shared").arg(user).arg(refusing.port());
    const QString shown =
        QStringLiteral("postgresql://tobrel@127.0.0.1:%1/shared").arg(refusing.port());
    AppFixture app;
    const QString local = QDir(app.dir.path()).filePath(QStringLiteral("Vinmark.mdb"));
    if (openLocal) {
        CatalogFiller fill(local);
        fill.disk(QStringLiteral("LocalDisk"), 2);
    }
    MessageBoxAnswerer boxes(openLocal ? QMessageBox::Open : QMessageBox::Close);
    QStringList buttons;
    boxes.onBox = [&buttons](const QString&) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
                for (QAbstractButton* b : box->buttons())
                    buttons.append(b->text());
            }
        }
    };
    TMainForm::Options o;
    o.folder = app.dir.path();
    o.catalogue = address;
    o.updateWizard = false;
    o.startupWaits = false;
    app.main = createForms(o);
    app.main->show();
    QTRY_COMPARE(boxes.texts.size(), 1);
    const QString text = boxes.texts.first();
    QVERIFY2(text.contains(QStringLiteral("カタログのサーバー ") + shown + u' '), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("接続できません")), qPrintable(text));
    QVERIFY2(text.contains(QDir::toNativeSeparators(local)), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("secret")));
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"ローカルのカタログを開く", "終了"}));
    TMainForm& m = *app.main;
    if (!openLocal) {
        QTRY_VERIFY(!m.isVisible());
        QVERIFY(!m.catalogReady());
        QCOMPARE(folderEntries(app.dir.path()), QStringList{});
        return;
    }
    QVERIFY(m.catalogReady());
    QCOMPARE(m.catalogueLocation(), local);
    QCOMPARE(m.tableList(), QStringList{"LocalDisk"});
    QCOMPARE(comboEntries(m.forms().SearchFrm->TableCombo), QStringList{"LocalDisk"});
    QCOMPARE(m.browserPage()->windowTitle(), QStringLiteral("LocalDisk"));
    QCOMPARE(m.statusBar()->toolTip(), QStringLiteral("カタログ: ") + local);
    QVERIFY(!m.windowTitle().contains(QStringLiteral("postgresql")));
    // The local file is this program's now, as after a start on it.
    QVERIFY(QFile::exists(local + QStringLiteral(".lock")));
    m.close();
    QCOMPARE(folderEntries(app.dir.path()), QStringList{QStringLiteral("Vinmark.mdb")});
    QCOMPARE(boxes.texts.size(), 1);
}

void TestCatalogueChoice::wrongPasswordIsSaid() {
    TOBREL_REQUIRE_PG(server);
    qputenv("PGPASSWORD", "not-the-password");
    const auto restore = qScopeGuard([] { PgServer::exportPassword(); });
    AppFixture app;
    MessageBoxAnswerer boxes(QMessageBox::Close);
    TMainForm::Options o;
    o.folder = app.dir.path();
    o.catalogue = server->url();
    o.updateWizard = false;
    o.startupWaits = false;
    app.main = createForms(o);
    app.main->show();
    QTRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().startsWith(QStringLiteral("カタログのサーバー ") + server->url() +
                                            QStringLiteral(" にログインできません。")),
             qPrintable(boxes.texts.first()));
    QVERIFY(boxes.texts.first().contains(QStringLiteral("PGPASSWORD")));
    QTRY_VERIFY(!app.main->isVisible());
}

// A server's catalogue is named in the caption and on the status bar; the
// program takes no lock file, and closing writes nothing into its folder.
void TestCatalogueChoice::serverCatalogueIsNamedAndLeavesNoFile() {
    TOBREL_REQUIRE_PG(server);
    PgServer::exportPassword();
    QString why;
    QVERIFY2(server->createDatabase(QStringLiteral("named"), &why), qPrintable(why));
    const QString address = server->url(QStringLiteral("named"));
    {
        CatalogFiller fill(address);
        fill.disk(QStringLiteral("Shared"), 3);
    }
    AppFixture app;
    MessageBoxAnswerer boxes;
    TMainForm::Options o;
    o.folder = app.dir.path();
    o.catalogue = address;
    o.updateWizard = false;
    o.startupWaits = false;
    app.main = createForms(o);
    app.main->show();
    QCoreApplication::processEvents();
    TMainForm& m = *app.main;
    QVERIFY(m.catalogReady());
    QVERIFY(m.onServer());
    QVERIFY2(m.windowTitle().endsWith(QStringLiteral("   カタログ: ") + address),
             qPrintable(m.windowTitle()));
    QCOMPARE(m.statusBar()->toolTip(), QStringLiteral("カタログ: ") + address);
    QCOMPARE(m.tableList(), QStringList{"Shared"});
    QCOMPARE(m.browserPage()->lblrecord->text(), QStringLiteral("レコード数: 3"));
    m.close();
    QVERIFY(boxes.texts.isEmpty());
    QCOMPARE(folderEntries(app.dir.path()), QStringList{});
}

// The dialog refuses an address holding a password, remembers one without,
// shows it when opened again, and goes back to the local file.
void TestCatalogueChoice::dialogRemembersAServerAddress() {
    AppFixture app;
    app.settingsFile = app.dir.filePath(QStringLiteral("Tobrel.conf"));
    app.start();
    TMainForm& m = *app.main;
    QAction* entry =
        m.findChild<QToolButton*>(QStringLiteral("btnDispDock"))->menu()->actions().last();
    QCOMPARE(entry->text(), QStringLiteral("カタログの場所..."));
    QVERIFY(entry->isEnabled());
    MessageBoxAnswerer boxes;
    const QString address = QStringLiteral("postgresql://team@db.example:5432/archive");
    QString title;
    QString localShown;
    onDialog([&](CatalogueDialog& d) {
        title = d.windowTitle();
        localShown = d.rdLocal->accessibleDescription();
        QCOMPARE(d.lblInUse->text(), QStringLiteral("使用中: ") + app.catalogPath());
        QVERIFY(d.rdLocal->isChecked());
        QVERIFY(!d.edtAddress->isEnabled());
        d.rdServer->click();
        QCOMPARE(d.lblAddress->buddy(), d.edtAddress);
        QTest::keyClicks(d.edtAddress, QStringLiteral("postgresql://team:pw@db.example/archive"));
        QTest::mouseClick(d.buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(d.isVisible()); // refused: the dialog stays
        d.edtAddress->clear();
        QTest::keyClicks(d.edtAddress, address);
        QTest::mouseClick(d.buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    entry->trigger();
    QCOMPARE(title, QStringLiteral("カタログの場所"));
    QCOMPARE(localShown, app.catalogPath());
    QCOMPARE(boxes.texts.size(), 2);
    QVERIFY2(boxes.texts.first().startsWith(
                 QStringLiteral("パスワードを含むアドレスは保存できません。")),
             qPrintable(boxes.texts.first()));
    QCOMPARE(boxes.texts.last(),
             QStringLiteral("カタログの場所を保存しました。次回の起動から使われます。"));
    QCOMPARE(CatalogueChoice::stored(app.settingsFile), address);
    // The window goes on with the catalogue it opened.
    QCOMPARE(m.catalogueLocation(), app.catalogPath());

    onDialog([&](CatalogueDialog& d) {
        QVERIFY(d.rdServer->isChecked());
        QCOMPARE(d.edtAddress->text(), address);
        d.rdLocal->click();
        QTest::mouseClick(d.buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    entry->trigger();
    QCOMPARE(boxes.texts.size(), 2); // the catalogue in use: nothing to say
    QVERIFY(!QSettings(app.settingsFile, QSettings::IniFormat)
                 .contains(QLatin1String(CatalogueChoice::SettingsKey)));
}

// Started on an address holding its password: the dialog offers that
// server without it, and what it keeps has none either.
void TestCatalogueChoice::passwordOfTheCommandLineIsNeverShownNorKept() {
    TOBREL_REQUIRE_PG(server);
    QString why;
    QVERIFY2(server->createDatabase(QStringLiteral("given"), &why), qPrintable(why));
    const QString address = server->url(QStringLiteral("given"));
    QString withPassword = address;
    withPassword.replace(QStringLiteral("://tobrel@"),
                         QStringLiteral("://tobrel:") + PgServer::password() + u'@');
    AppFixture app;
    app.settingsFile = app.dir.filePath(QStringLiteral("Tobrel.conf"));
    MessageBoxAnswerer boxes;
    TMainForm::Options o;
    o.folder = app.dir.path();
    o.catalogue = withPassword;
    o.settingsFile = app.settingsFile;
    o.updateWizard = false;
    o.startupWaits = false;
    app.main = createForms(o);
    app.main->show();
    QCoreApplication::processEvents();
    QVERIFY(app.main->catalogReady());
    QVERIFY(!app.main->windowTitle().contains(PgServer::password()));
    onDialog([&](CatalogueDialog& d) {
        QCOMPARE(d.lblInUse->text(), QStringLiteral("使用中: ") + address);
        QVERIFY(d.rdServer->isChecked());
        QCOMPARE(d.edtAddress->text(), address);
        QTest::mouseClick(d.buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    app.main->findChild<QToolButton*>(QStringLiteral("btnDispDock"))
        ->menu()
        ->actions()
        .last()
        ->trigger();
    QCOMPARE(CatalogueChoice::stored(app.settingsFile), address);
    QFile settings(app.settingsFile);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QVERIFY(!settings.readAll().contains(PgServer::password().toUtf8()));
}

QTEST_MAIN(TestCatalogueChoice)
#include "tst_cataloguechoice.moc"
