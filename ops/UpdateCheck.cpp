/*
 * Checks for a newer release by reading a local update description, never a network one. run
 * resolves the file through descriptionPath, refuses non-file URLs and missing or oversized files,
 * and hands the text to parse, which keeps the last Version, Date and Info of the [Tobrel] section
 * and validates Version. compareVersions against the running version then picks the outcome, which
 * message turns into text and appendLog writes as one dated line.
 */
#include "ops/UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QVersionNumber>

namespace {

QString stripComment(const QString& value) {
    static const QRegularExpression comment(QStringLiteral("\\s[;#].*$"));
    QString v = value;
    v.remove(comment);
    return v.trimmed();
}

} // namespace

UpdateCheck::UpdateCheck(QString folder, QString location, QString runningVersion)
    : m_folder(std::move(folder)), m_location(std::move(location)),
      m_running(std::move(runningVersion)) {}

bool UpdateCheck::isValidVersion(const QString& version) {
    static const QRegularExpression form(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
    return form.match(version).hasMatch();
}

int UpdateCheck::compareVersions(const QString& a, const QString& b) {
    const int c = QVersionNumber::compare(QVersionNumber::fromString(a).normalized(),
                                          QVersionNumber::fromString(b).normalized());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool UpdateCheck::parse(const QString& text, Description& out, QString& error) {
    out = {};
    // True at start so keys before any header count as [Tobrel]; each later header switches it on
    // only for [Tobrel].
    bool inSection = true;
    bool haveVersion = false;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inSection = line.compare(QStringLiteral("[Tobrel]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(u'=');
        // Skips lines outside the section, lines without '=', and lines with an empty key ("=1"
        // gives eq 0); a repeated key overwrites the earlier value.
        if (!inSection || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = stripComment(line.mid(eq + 1));
        if (key.compare(QStringLiteral("Version"), Qt::CaseInsensitive) == 0) {
            out.version = value;
            haveVersion = true;
        } else if (key.compare(QStringLiteral("Date"), Qt::CaseInsensitive) == 0) {
            out.date = value;
        } else if (key.compare(QStringLiteral("Info"), Qt::CaseInsensitive) == 0) {
            out.info = value;
        }
    }
    if (!haveVersion) {
        error = tr("Version がありません");
        return false;
    }
    if (!isValidVersion(out.version)) {
        error = tr("Version \"%1\" は不正です").arg(out.version);
        return false;
    }
    return true;
}

QString UpdateCheck::descriptionPath() const {
    // An empty location means the default file in the folder, a file: URL becomes its local path,
    // and anything else is used as given.
    if (m_location.isEmpty())
        return QDir(m_folder).filePath(QStringLiteral("TobrelUp.inf"));
    const QUrl url(m_location);
    if (url.isLocalFile())
        return url.toLocalFile();
    return m_location;
}

UpdateCheck::Result UpdateCheck::run() const {
    Result r;
    const QString path = descriptionPath();
    const QUrl url(m_location);
    // Only a location with a scheme other than file is refused here, before any read; a bare path
    // has no scheme and goes on.
    if (!m_location.isEmpty() && !url.scheme().isEmpty() && !url.isLocalFile()) {
        r.outcome = Outcome::Unreadable;
        r.detail = tr("%1 は読めない場所です").arg(m_location);
        return r;
    }
    if (!QFileInfo::exists(path)) {
        r.outcome = Outcome::NoInformation;
        return r;
    }
    QFile f(path);
    // A description is a few lines; anything large is not one.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024) {
        r.outcome = Outcome::Unreadable;
        r.detail = tr("%1 を読めません").arg(path);
        return r;
    }
    Description d;
    QString error;
    if (!parse(QString::fromUtf8(f.readAll()), d, error)) {
        r.outcome = Outcome::Unreadable;
        r.detail = error;
        return r;
    }
    r.available = d.version;
    r.date = d.date;
    r.info = d.info;
    // Only a strictly newer version counts; an equal or older one is UpToDate.
    r.outcome = compareVersions(d.version, m_running) > 0 ? Outcome::NewVersion : Outcome::UpToDate;
    return r;
}

QString UpdateCheck::message(const Result& result) const {
    switch (result.outcome) {
    case Outcome::NoInformation:
        return tr("更新情報がありません。(Ver.%1)").arg(m_running);
    case Outcome::UpToDate:
        return tr("最新のバージョンです。(Ver.%1)").arg(m_running);
    case Outcome::NewVersion: {
        QString text =
            tr("新しいバージョン %1 があります。(現在 Ver.%2)").arg(result.available, m_running);
        if (!result.date.isEmpty())
            text += QStringLiteral(" %1").arg(result.date);
        if (!result.info.isEmpty())
            text += QStringLiteral(" %1").arg(result.info);
        return text;
    }
    case Outcome::Unreadable:
        return tr("更新情報を読み込めません: %1").arg(result.detail);
    }
    return {};
}

bool UpdateCheck::appendLog(const Result& result, const QDateTime& when) const {
    QFile log(QDir(m_folder).filePath(QStringLiteral("WUPDATE.LOG")));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QString line = when.toString(QStringLiteral("dd/MM/yyyy hh:mm ")) + message(result);
    // Line breaks are flattened so each result stays on one log line.
    line.replace(u'\n', u' ');
    line += u'\n';
    return log.write(line.toUtf8()) >= 0;
}
