/*
 * Runs a throwaway PostgreSQL cluster for tests. binDir finds the server programs, makeCluster
 * runs initdb in a temporary folder and appends local settings, and start picks a loopback port
 * and runs pg_ctl, trying up to three ports when one is taken, then launches a watchdog shell and,
 * on a fresh cluster, creates a database named after user(). Every program goes through run, which
 * strips PG* variables and, when the process is root, drops to the nobody account through setpriv.
 * stop kills the watchdog before an immediate server stop, and restart reuses the same cluster and
 * port. shared starts at most one server per process and keeps the reason if it fails.
 */
#include "PgServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The server listens only on this loopback address, and every client command, URL and password
// file line names it.
const QString kHost = QStringLiteral("127.0.0.1");

// The server refuses to run as root; then its programs run as this account.
struct ServerAccount {
    // needed is true when the effective uid is 0; uid and gid hold values only when found is true.
    bool needed = false;
    bool found = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Looks up nobody even when not root, so callers check needed and found separately.
ServerAccount serverAccount() {
    ServerAccount a;
    a.needed = ::geteuid() == 0;
    if (const passwd* pw = ::getpwnam("nobody")) {
        a.found = true;
        a.uid = pw->pw_uid;
        a.gid = pw->pw_gid;
    }
    return a;
}

// Whether `account` can reach `dir` through every folder above it.
bool reachableBy(const QString& dir, const ServerAccount& account) {
    QString p = QFileInfo(dir).absoluteFilePath();
    for (;;) {
        struct stat st {};
        if (::stat(QFile::encodeName(p).constData(), &st) != 0)
            return false;
        // Picks the bit the kernel would check: the owner bit if the account owns the folder,
        // otherwise the group bit if the primary group matches, otherwise the other bit.
        // Supplementary groups are not considered, which matches the --clear-groups that run
        // passes to setpriv. For example, a /tmp owned by root needs its other-execute bit.
        const mode_t need = st.st_uid == account.uid   ? S_IXUSR
                            : st.st_gid == account.gid ? S_IXGRP
                                                       : S_IXOTH;
        if ((st.st_mode & need) == 0)
            return false;
        if (p == QLatin1String("/"))
            return true;
        // Walks up one folder at a time, e.g. /tmp/a → /tmp → /, and stops at the root.
        p = QFileInfo(p).path();
    }
}

// A port nobody listens on right now; it may be taken before the server binds
// it, which start() retries.
int freePort() {
    // Binding to port 0 lets the kernel choose a free port, and getsockname reads it back. The
    // function returns 0 on any failure, which start reports as no free port.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// The environment without the PG* variables, so that a developer's own
// settings (PGHOST, PGSSLMODE, PGDATA ...) never reach this server's programs.
QProcessEnvironment cleanEnvironment() {
    // PGPASSWORD is removed too, and runClient adds the server's own password back afterwards.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList keys = env.keys();
    for (const QString& key : keys) {
        if (key.startsWith(QLatin1String("PG")))
            env.remove(key);
    }
    return env;
}

QString confString(QString value) {
    // Doubles backslashes and single quotes, then wraps the value in single quotes, e.g. it's →
    // 'it''s'.
    value.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("''"));
    return u'\'' + value + u'\'';
}

bool isProgram(const QString& path) {
    const QFileInfo fi(path);
    return fi.isFile() && fi.isExecutable();
}

QString tail(const QString& text) {
    // Keeps only the last 2000 characters of a tool's output for error messages.
    constexpr int keep = 2000;
    return text.size() > keep ? text.right(keep) : text;
}

struct SharedServer {
    // tried ensures only one start attempt, and whyNot keeps the first failure's reason for every
    // later caller.
    bool tried = false;
    QString whyNot;
    std::unique_ptr<PgServer> server;
};

SharedServer& sharedServer() {
    static SharedServer s;
    return s;
}

// Runs while the application object still exists, so that the stop's
// processes have their event dispatcher.
void stopSharedServer() {
    sharedServer().server.reset();
}

} // namespace

PgServer::PgServer() = default;

PgServer::~PgServer() {
    // After stop, the QTemporaryDir member is destroyed and by default removes the cluster folder.
    stop();
}

QString PgServer::binDir() {
    // A folder counts only if all three server programs in it are executable files.
    const auto complete = [](const QString& dir) {
        return isProgram(dir + QLatin1String("/initdb")) &&
               isProgram(dir + QLatin1String("/pg_ctl")) &&
               isProgram(dir + QLatin1String("/postgres"));
    };
    // A link in PATH leads to the folder that holds the client programs too.
    const QFileInfo inPath(QStandardPaths::findExecutable(QStringLiteral("initdb")));
    if (inPath.isFile()) {
        // The canonical path is tried first, so a link in PATH leads to the real install folder,
        // and the PATH folder itself is the fallback.
        for (const QString& dir : {QFileInfo(inPath.canonicalFilePath()).path(), inPath.path()}) {
            if (complete(dir))
                return dir;
        }
    }

    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorts the version folders from newest to oldest and compares them numerically, so "16" comes
    // before "9.6" and the newest complete install is used.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
    });
    for (const QString& name : std::as_const(names)) {
        const QString dir = versions.filePath(name + QLatin1String("/bin"));
        if (complete(dir))
            return dir;
    }
    return {};
}

QString PgServer::dataDir() const {
    // This is empty until makeCluster has created the temporary folder.
    return m_dir ? m_dir->filePath(QStringLiteral("data")) : QString();
}

QString PgServer::url(const QString& db) const {
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user(), kHost).arg(m_port).arg(db);
}

void PgServer::exportPassword() {
    // Sets the variable in this process's own environment for children it starts later. Tools
    // started through run don't see it, since cleanEnvironment strips it.
    qputenv("PGPASSWORD", password().toUtf8());
}

QString PgServer::passwordFile() const {
    if (!m_dir)
        return {};
    // The file is rewritten on each call with the current port, as one line
    // host:port:*:user:password that matches any database.
    const QString path = m_dir->filePath(QStringLiteral("pgpass"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // libpq ignores a password file that others may read.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(
        QStringLiteral("%1:%2:*:%3:%4\n").arg(kHost).arg(m_port).arg(user(), password()).toUtf8());
    return path;
}

PgServer::Result PgServer::run(const QString& program, const QStringList& args, bool asServer,
                               const QProcessEnvironment& env) const {
    QString prog = program;
    QStringList all = args;
    const ServerAccount account = serverAccount();
    // As root, setpriv runs the program with nobody's uid and gid and no supplementary groups. The
    // real program follows "--", so setpriv does not read its options.
    if (asServer && account.needed) {
        prog = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        all = QStringList{QStringLiteral("--reuid=%1").arg(account.uid),
                          QStringLiteral("--regid=%1").arg(account.gid),
                          QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
              args;
    }
    QProcess p;
    p.setProcessEnvironment(env);
    if (m_dir)
        p.setWorkingDirectory(m_dir->path());
    // With stdin on the null device, a tool that prompts reads end of file instead of waiting
    // forever.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(prog, all);
    Result r;
    // A timeout of -1 waits without limit. A program that cannot be started gives ok false with
    // Qt's error text.
    if (!p.waitForStarted(-1)) {
        r.err = program + QLatin1String(": ") + p.errorString();
        return r;
    }
    p.waitForFinished(-1);
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // A failing tool with empty stderr still gets a message naming its exit status.
    if (!r.ok && r.err.isEmpty())
        r.err = QStringLiteral("%1 ended with status %2").arg(program).arg(p.exitCode());
    return r;
}

PgServer::Result PgServer::runServerTool(const QString& tool, const QStringList& args) const {
    // Server tools get no PGPASSWORD and run as the server account when the process is root.
    return run(m_bin + u'/' + tool, args, true, cleanEnvironment());
}

QString PgServer::clientProgram(const QString& name) {
    // Prefers the client from the server's own folder so the versions match, and falls back to
    // PATH. binDir searches again on every call.
    const QString own = binDir() + u'/' + name;
    return isProgram(own) ? own : QStandardPaths::findExecutable(name);
}

PgServer::Result PgServer::runClient(const QStringList& args) const {
    QProcessEnvironment env = cleanEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), password());
    // The first argument names the client and the rest go to it. Clients run as the current user,
    // not the server account.
    return run(clientProgram(args.constFirst()), args.mid(1), false, env);
}

bool PgServer::makeCluster(QString* whyNot) {
    const ServerAccount account = serverAccount();
    // As root, nobody must be able to reach the temporary folder; if QDir::tempPath is not
    // reachable, /tmp is tried before giving up.
    QString base = QDir::tempPath();
    if (account.needed && !reachableBy(base, account))
        base = QStringLiteral("/tmp");
    if (account.needed && !reachableBy(base, account)) {
        *whyNot = QStringLiteral("%1 cannot be reached by the server's account").arg(base);
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>(base + QLatin1String("/tobrel-pg-XXXXXX"));
    if (!m_dir->isValid()) {
        *whyNot = m_dir->errorString();
        return false;
    }
    // initdb reads the superuser's password from this file through --pwfile.
    const QString pwFile = m_dir->filePath(QStringLiteral("pwfile"));
    QFile pw(pwFile);
    if (!pw.open(QIODevice::WriteOnly) || pw.write(password().toUtf8() + '\n') < 0) {
        *whyNot = pw.errorString();
        return false;
    }
    pw.close();
    // As root, the folder and password file are given to nobody, so that initdb, running as
    // nobody, can create the data folder and read the password.
    if (account.needed &&
        (::chown(QFile::encodeName(m_dir->path()).constData(), account.uid, account.gid) != 0 ||
         ::chown(QFile::encodeName(pwFile).constData(), account.uid, account.gid) != 0)) {
        *whyNot = QStringLiteral("cannot give %1 to the server's account").arg(m_dir->path());
        return false;
    }

    // C.UTF-8 sorts by code point, as C does, and knows the letters' classes;
    // plain C where the system lacks it.
    QStringList failures;
    for (const QString& locale : {QStringLiteral("C.UTF-8"), QStringLiteral("C")}) {
        // Clears whatever a failed initdb left behind before each try.
        QDir(dataDir()).removeRecursively();
        // Local socket connections are trusted, while TCP connections need the SCRAM password,
        // which is why runClient always passes PGPASSWORD.
        const Result r = runServerTool(
            QStringLiteral("initdb"),
            {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), user(), QStringLiteral("-E"),
             QStringLiteral("UTF8"), QStringLiteral("--locale=") + locale,
             QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
             QStringLiteral("--pwfile=") + pwFile, QStringLiteral("--no-sync"),
             QStringLiteral("--no-instructions")});
        if (r.ok)
            break;
        failures.append(tail(r.err));
    }
    // Two entries mean both locales failed, and the error joins both outputs.
    if (failures.size() == 2) {
        *whyNot = QStringLiteral("initdb failed: ") + failures.join(u'\n');
        return false;
    }

    // Durability against a machine crash is of no use to a cluster thrown
    // away after the tests. Commits stay synchronous, though: an immediate
    // stop then loses no committed row, as a restarted real server would not.
    QFile conf(dataDir() + QLatin1String("/postgresql.conf"));
    // The appended lines override any earlier setting of the same name in postgresql.conf.
    if (!conf.open(QIODevice::Append)) {
        *whyNot = conf.errorString();
        return false;
    }
    // The Unix socket goes into the private temporary folder instead of the system's default
    // place.
    const QStringList settings{
        QStringLiteral("listen_addresses = ") + confString(kHost),
        QStringLiteral("unix_socket_directories = ") + confString(m_dir->path()),
        QStringLiteral("fsync = off"),
        QStringLiteral("full_page_writes = off"),
        QStringLiteral("max_connections = 50"),
        QStringLiteral("shared_buffers = 64MB"),
    };
    conf.write((u'\n' + settings.join(u'\n') + u'\n').toUtf8());
    return true;
}

bool PgServer::startOnce(QString* whyNot, bool* portTaken) {
    const QString log = m_dir->filePath(QStringLiteral("server.log"));
    // logStart is the log's size before this attempt (0 if the log is absent), so only this
    // attempt's lines are read back.
    const qint64 logStart = QFileInfo(log).size();
    // -w waits up to 120 seconds for the server to accept connections, and -o passes the port to
    // postgres.
    const Result r = runServerTool(QStringLiteral("pg_ctl"),
                                   {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"), log,
                                    QStringLiteral("-w"), QStringLiteral("-t"),
                                    QStringLiteral("120"), QStringLiteral("-o"),
                                    QStringLiteral("-p %1").arg(m_port), QStringLiteral("start")});
    if (r.ok)
        return true;
    QFile f(log);
    QString said;
    if (f.open(QIODevice::ReadOnly) && f.seek(logStart))
        said = QString::fromUtf8(f.readAll());
    *portTaken = said.contains(QLatin1String("Address already in use"));
    *whyNot = QStringLiteral("the server did not start: %1\n%2").arg(r.err.trimmed(), tail(said));
    return false;
}

// A shell that waits on a pipe from this process: the pipe ends when the
// process does, even when it is killed, and the shell then stops the server
// and removes its folder, so that no server outlives its test program.
bool PgServer::startWatchdog(QString* whyNot) {
    // $0 is pg_ctl and $1 the cluster folder, passed as arguments after the script so the paths
    // need no quoting inside it. The shell's stdin stays QProcess's write pipe, so read returns
    // only at end of file.
    const QString script = QStringLiteral("read -r line; \"$0\" stop -D \"$1/data\" -m immediate "
                                          "-w >/dev/null 2>&1; rm -rf -- \"$1\"");
    QStringList args{QStringLiteral("-c"), script, m_bin + QLatin1String("/pg_ctl"), m_dir->path()};
    QString program = QStringLiteral("/bin/sh");
    const ServerAccount account = serverAccount();
    if (account.needed) {
        args = QStringList{QStringLiteral("--reuid=%1").arg(account.uid),
                           QStringLiteral("--regid=%1").arg(account.gid),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
               args;
        // program is replaced only after args is built, so /bin/sh is what follows "--".
        program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    }
    m_watchdog = std::make_unique<QProcess>();
    m_watchdog->setProcessEnvironment(cleanEnvironment());
    m_watchdog->setWorkingDirectory(QStringLiteral("/"));
    m_watchdog->setStandardOutputFile(QProcess::nullDevice());
    m_watchdog->setStandardErrorFile(QProcess::nullDevice());
    m_watchdog->start(program, args);
    if (m_watchdog->waitForStarted(-1))
        return true;
    *whyNot = QStringLiteral("the server's watchdog did not start: ") + m_watchdog->errorString();
    m_watchdog.reset();
    return false;
}

void PgServer::stopWatchdog() {
    if (!m_watchdog)
        return;
    // Killed while it waits, it stops nothing and removes nothing.
    m_watchdog->kill();
    // Waits for the kill to finish so the shell is gone before its QProcess is destroyed.
    m_watchdog->waitForFinished(-1);
    m_watchdog.reset();
}

bool PgServer::start(QString* whyNot) {
    // Calling start on a running server does nothing and reports success.
    if (m_running)
        return true;
    QString why;
    const auto fail = [&](const QString& reason) {
        if (whyNot)
            *whyNot = reason;
        return false;
    };
    m_bin = binDir();
    if (m_bin.isEmpty())
        return fail(QStringLiteral("no initdb, pg_ctl and postgres in PATH or in "
                                   "/usr/lib/postgresql/*/bin"));
    const ServerAccount account = serverAccount();
    if (account.needed &&
        (!account.found || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()))
        return fail(QStringLiteral("running as root needs the account nobody and setpriv"));

    // Only the first start makes a cluster and its user database. A start after stop reuses both.
    const bool fresh = !m_dir;
    if (fresh && !makeCluster(&why)) {
        m_dir.reset();
        return fail(why);
    }
    // portTaken starts true so the loop runs. Each try draws a new port, and the loop ends after
    // three tries, on success, or on a failure that is not a port clash.
    bool portTaken = true;
    for (int attempt = 0; attempt < 3 && portTaken && !m_running; ++attempt) {
        m_port = freePort();
        if (m_port == 0)
            return fail(QStringLiteral("no free port on %1").arg(kHost));
        portTaken = false;
        m_running = startOnce(&why, &portTaken);
    }
    if (!m_running || !startWatchdog(&why) || (fresh && !createDatabase(user(), &why))) {
        // stop undoes whichever of the watchdog and server had started.
        stop();
        return fail(why);
    }
    return true;
}

void PgServer::stop() {
    // The watchdog is killed first, so it never removes the folder of a cluster this object still
    // holds.
    stopWatchdog();
    if (!m_running)
        return;
    // The flag is cleared before pg_ctl runs, so a failed stop only causes a warning and a later
    // start tries again.
    m_running = false;
    const Result r =
        runServerTool(QStringLiteral("pg_ctl"),
                      {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                       QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    if (!r.ok)
        qWarning("PostgreSQL did not stop: %s", qPrintable(r.err));
}

// Stops and starts again on the same port with no retry if the port is taken, keeping the data
// folder and its databases.
bool PgServer::restart() {
    if (!m_dir)
        return false;
    stop();
    QString why;
    bool portTaken = false;
    m_running = startOnce(&why, &portTaken);
    if (m_running && startWatchdog(&why))
        return true;
    qWarning("PostgreSQL did not start again: %s", qPrintable(why));
    stop();
    return false;
}

bool PgServer::isRunning() const {
    // Asks pg_ctl rather than reading m_running, so a server killed from outside reads as not
    // running.
    return m_dir && runServerTool(QStringLiteral("pg_ctl"),
                                  {QStringLiteral("status"), QStringLiteral("-D"), dataDir()})
                        .ok;
}

bool PgServer::createDatabase(const QString& name, QString* err) const {
    // "--" stops a name that begins with "-" from being read as an option.
    const Result r = runClient({QStringLiteral("createdb"), QStringLiteral("-h"), kHost,
                                QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"),
                                user(), QStringLiteral("--"), name});
    if (!r.ok && err)
        *err = r.err.trimmed();
    return r.ok;
}

bool PgServer::runSql(const QString& db, const QString& sql, QString* out, QString* err) const {
    // -X skips the user's psqlrc, ON_ERROR_STOP makes a failing statement end with a nonzero
    // status, and -At prints bare unaligned rows, so one value comes back as its plain text.
    const Result r = runClient({QStringLiteral("psql"), QStringLiteral("-X"), QStringLiteral("-q"),
                                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                QStringLiteral("-At"), QStringLiteral("-h"), kHost,
                                QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"),
                                user(), QStringLiteral("-d"), db, QStringLiteral("-c"), sql});
    if (out) {
        *out = r.out;
        // Trailing newlines are removed, so a one-value result compares equal to its text, e.g.
        // "t".
        while (out->endsWith(u'\n'))
            out->chop(1);
    }
    if (err)
        *err = r.err.trimmed();
    return r.ok;
}

bool PgServer::terminateBackends(const QString& db) const {
    // With a timeout, pg_terminate_backend returns once the backend is gone.
    QString out;
    // bool_and over no rows is NULL, and IS NOT FALSE turns that into true, so a database with no
    // other clients gives "t". Any false result from pg_terminate_backend gives "f".
    return runSql(db,
                  QStringLiteral("SELECT bool_and(pg_terminate_backend(pid, 60000)) IS NOT FALSE "
                                 "FROM pg_stat_activity WHERE datname = current_database() "
                                 "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"),
                  &out, nullptr) &&
           out == QLatin1String("t");
}

PgServer* PgServer::shared(QString* whyNot) {
    SharedServer& s = sharedServer();
    // Only the first call tries to start a server. A failure is not retried, and later callers get
    // the same reason.
    if (!s.tried) {
        s.tried = true;
        auto server = std::make_unique<PgServer>();
        if (server->start(&s.whyNot)) {
            s.server = std::move(server);
            // When there is no application object, no routine is added and the server stays until
            // static destruction.
            if (QCoreApplication::instance())
                qAddPostRoutine(stopSharedServer);
        }
    }
    if (!s.server && whyNot)
        *whyNot = s.whyNot;
    return s.server.get();
}
