/*
 * Checks how CatalogLocation picks the folder for the catalogue. A writable program folder is
 * returned unchanged, and nothing is made elsewhere. Otherwise the user data folder is made and
 * returned: under XDG_DATA_HOME when it is an absolute path, else under HOME/.local/share.
 * ScopedEnv points HOME and XDG_DATA_HOME into a temporary folder for one test and puts the
 * earlier values back when it goes out of scope, so cases neither leak into each other nor touch
 * the real environment. ReadOnlyFolder locks the program folder for the read-only rows, and a case
 * is skipped when the lock cannot be made.
 */
#include "ReadOnlyFolder.h"

#include "ops/CatalogLocation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Sets or unsets an environment variable for one test.
class ScopedEnv {
public:
    // Whether the variable was set, and its old value, are read before anything changes, so the
    // destructor can tell an unset variable from one set to an empty value.
    ScopedEnv(const char* name, const QByteArray& value, bool set)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // A variable that was unset before is removed again rather than left set to an empty value.
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // Copying is deleted so that only one object ever restores a given variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the caller's pointer is kept, so the name must outlive the object; the tests pass
    // string literals.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestCatalogLocation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writableProgramFolderIsKept();
    void otherwiseTheUserDataFolder_data();
    void otherwiseTheUserDataFolder();
};

// XDG_DATA_HOME points at a folder that does not exist yet, so the last check can see whether
// folderFor made it.
void TestCatalogLocation::writableProgramFolderIsKept() {
    QTemporaryDir tmp;
    const QString program = tmp.path() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(program));
    const ScopedEnv xdg("XDG_DATA_HOME", QFile::encodeName(tmp.path() + QStringLiteral("/xdg")),
                        true);
    QVERIFY(CatalogLocation::isWritableFolder(program));
    QCOMPARE(CatalogLocation::folderFor(program), program);
    // Nothing is made in the user's data folder when it is not used.
    QVERIFY(!QFileInfo::exists(tmp.path() + QStringLiteral("/xdg")));
}

void TestCatalogLocation::otherwiseTheUserDataFolder_data() {
    QTest::addColumn<bool>("readOnly"); // false: the program folder is missing
    QTest::addColumn<bool>("xdgSet");
    QTest::addColumn<QString>("xdg"); // relative to the temporary folder when it begins with '/'
    QTest::addColumn<QString>("expected"); // relative to the temporary folder

    // The unset, empty and relative rows all expect a folder under HOME, so only an absolute
    // XDG_DATA_HOME is followed.
    QTest::newRow("read-only, XDG_DATA_HOME set") << true << true << "/xdg"
                                                  << "/xdg/Tobrel";
    QTest::newRow("read-only, XDG_DATA_HOME unset") << true << false << ""
                                                    << "/home/.local/share/Tobrel";
    QTest::newRow("read-only, XDG_DATA_HOME empty") << true << true << ""
                                                    << "/home/.local/share/Tobrel";
    QTest::newRow("read-only, XDG_DATA_HOME relative") << true << true << "share"
                                                       << "/home/.local/share/Tobrel";
    // The program folder is never made here, and a missing folder must count as not writable, just
    // like a locked one.
    QTest::newRow("missing program folder") << false << true << "/xdg"
                                            << "/xdg/Tobrel";
}

void TestCatalogLocation::otherwiseTheUserDataFolder() {
    QFETCH(bool, readOnly);
    QFETCH(bool, xdgSet);
    QFETCH(QString, xdg);
    QFETCH(QString, expected);

    QTemporaryDir tmp;
    const QString home = tmp.path() + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(home));
    const ScopedEnv homeEnv("HOME", QFile::encodeName(home), true);
    // Example: "/xdg" becomes <tmp>/xdg, while "share" stays relative and "" stays empty.
    const QString xdgValue = xdg.startsWith(u'/') ? tmp.path() + xdg : xdg;
    const ScopedEnv xdgEnv("XDG_DATA_HOME", QFile::encodeName(xdgValue), xdgSet);

    const QString program = tmp.path() + QStringLiteral("/usr/bin");
    // Held until the test returns, so the lock is in place for every check below.
    std::unique_ptr<ReadOnlyFolder> locked;
    if (readOnly) {
        locked = std::make_unique<ReadOnlyFolder>(program);
        if (!locked->ok())
            QSKIP("This process cannot make a folder read-only for itself.");
    }

    QVERIFY(!CatalogLocation::isWritableFolder(program));
    const QString folder = CatalogLocation::folderFor(program);
    QCOMPARE(folder, tmp.path() + expected);
    // Asked directly, userDataFolder must name the same folder that folderFor fell back to.
    QCOMPARE(CatalogLocation::userDataFolder(), folder);
    // Made when missing, and usable for the catalogue.
    QVERIFY(CatalogLocation::isWritableFolder(folder));
    QFile catalogue(QDir(folder).filePath(QStringLiteral("Vinmark.mdb")));
    QVERIFY(catalogue.open(QIODevice::WriteOnly));
}

QTEST_GUILESS_MAIN(TestCatalogLocation)
#include "tst_cataloglocation.moc"
