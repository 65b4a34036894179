// `Tobrel scan`: the set-up window's START and 登録 in one go, with the same
// checks, walk, records, disk facts and search index as the window.
#include "app/CommandLine.h"

#include "app/TerminalHost.h"
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/TableDataset.h"
#include "ops/DetectionList.h"
#include "ops/DiscardedTables.h"
#include "ops/DiskNameCheck.h"
#include "ops/Registration.h"
#include "ops/RegistrationFacts.h"
#include "ops/ScanRun.h"
#include "ops/SearchIndex.h"
#include "scan/FileNameCodec.h"
#include "scan/FilesProcess.h"
#include "scan/VolumeIdentity.h"
#include "scan/Volumes.h"

#include <QDir>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An absolute folder in the walker's form; the working folder is read as
// bytes, so a name that is not UTF-8 survives.
QString absoluteFolder(const QString& folder) {
    if (folder.startsWith(u'/'))
        return QDir::cleanPath(folder);
    QByteArray cwd(4096, '\0');
    while (::getcwd(cwd.data(), size_t(cwd.size())) == nullptr && errno == ERANGE)
        cwd.resize(cwd.size() * 2);
    return QDir::cleanPath(decodeFileName(QByteArrayView(cwd.constData())) + u'/' + folder);
}

bool isFolder(const QString& path) {
    struct stat st {};
    return ::stat(encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int CommandLine::scan() {
    const QString name = m_args.values.value(QStringLiteral("name"));
    const QString folder = m_args.values.value(QStringLiteral("folder"));
    const QString drive = m_args.values.value(QStringLiteral("drive"));
    const bool append = m_args.has(QStringLiteral("append"));
    if (!m_args.values.contains(QStringLiteral("name")))
        return usageError(tr("--name でHDDの名前を指定してください。"));
    if (folder.isEmpty() == drive.isEmpty())
        return usageError(tr("--folder か --drive のどちらか一つを指定してください。"));
    // The name is checked before anything is opened or walked, with the
    // set-up window's messages.
    if (const QString why = DiskNameCheck::problem(name); !why.isEmpty())
        return usageError(why);

    ScanChoices choices;
    choices.filter = m_args.values.value(QStringLiteral("filter"), QStringLiteral("*.*"));
    if (!folder.isEmpty()) {
        choices.registMode = 1;
        choices.path = absoluteFolder(folder);
        if (!isFolder(choices.path))
            return failed(tr("フォルダー %1 がありません。").arg(displayFileName(folder)));
    } else {
        choices.registMode = 0;
        choices.driveName = ScanRun::withSlash(drive);
        const QList<VolumeInfo> volumes = mountedVolumes();
        const bool walkable = std::any_of(volumes.begin(), volumes.end(), [&](const VolumeInfo& v) {
            return v.root == choices.driveName && v.driveType.has_value();
        });
        if (!walkable)
            return failed(tr("%1 はマウントされたボリュームのルートではありません。")
                              .arg(displayFileName(drive)));
    }

    if (!openCatalogue(true))
        return Failed;
    Catalog& catalog = *m_catalog;
    TerminalHost& host = *m_host;
    DiskNameCheck check(catalog, host);
    if (append && check.existingTable(name).isEmpty())
        return failed(tr("テーブル %1 が見つかりません。").arg(name));
    bool replaceAgreed = false;
    if (!check.accept(name, append, replaceAgreed))
        return Failed;

    // START: the walk fills the detection list.
    TFilesProcess files;
    DetectionList list;
    ScanRun run(files, list, host, [&host](const QString& caption) { host.setCounter(caption); });
    files.setFileProcessCallback([&run](TFilesProcess*, const QString& FileName, qint64,
                                        bool& Abort) { return run.fileFound(FileName, Abort); });
    host.clearCancel();
    const int warningsBefore = host.warnings();
    run.begin();
    run.execute(choices, QString());
    const bool walked = host.warnings() == warningsBefore;
    const bool cancelled = host.cancelRequested();
    run.finish();
    for (const UnreadableFolder& f : files.UnreadableFolders())
        host.say(tr("  %1（%2）").arg(displayFileName(f.path), f.reason));
    if (!walked || cancelled)
        return Failed;

    // 登録: a new registration or an append, with the disk's facts.
    TableDataset table(catalog);
    Registration reg(catalog, host, list, table);
    RegistrationFacts facts(catalog, name, choices, QString::fromLatin1(DefaultDeviceLinks),
                            append);
    facts.attach(reg);
    Registration::Outcome outcome = Registration::Outcome::NotStarted;
    if (append) {
        // The added rows are indexed afterwards, not one by one as written.
        SearchIndex(catalog).suspend(name);
        outcome = reg.append(name);
        facts.ended(outcome);
    } else {
        reg.setReplaceable(check.agreedTable());
        outcome = reg.registNew(name);
        facts.ended(outcome);
        if (outcome == Registration::Outcome::Finished)
            reg.completeNew();
    }
    if (outcome == Registration::Outcome::NotStarted)
        return Failed;

    // A table this replaced was renamed aside; the window drops such tables
    // in the background, here they go before the command ends.
    try {
        (void)DiscardedTables::dropAll(catalog, [&host] { return !host.cancelFlag().load(); });
    } catch (const DbError&) {
        // Dropped by the window or the next command.
    }

    // The window builds the index in the background after a registration;
    // here it is built before the command ends, so the next search finds it.
    const QString disk = check.existingTable(name);
    try {
        host.say(tr("検索用の索引を作成中..."));
        if (!SearchIndex(catalog).build(disk, host.cancelFlag())) {
            host.say(tr("索引の作成を中断しました。次の検索で作り直します。"));
            return Failed;
        }
    } catch (const DbError& e) {
        host.say(tr("索引を作れませんでした。次の検索で作り直します。\n") + e.text());
    }
    return outcome == Registration::Outcome::Finished ? Done : Failed;
}
