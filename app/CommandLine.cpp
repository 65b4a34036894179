// Parsing, the catalogue and the reading commands of the command line; the
// scan is in CommandLineScan.cpp.
#include "app/CommandLine.h"

#include "app/CatalogueChoice.h"
#include "app/Main.h"
#include "app/TerminalHost.h"
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/PgConnection.h"
#include "db/SqlStatement.h"
#include "db/TableKinds.h"
#include "db/mbd.h"
#include "ops/CatalogLocation.h"
#include "ops/CsvExport.h"
#include "ops/DiskFacts.h"
#include "ops/DiskTables.h"
#include "ops/FileSearch.h"
#include "ops/InstanceLock.h"
#include "ops/SearchIndex.h"
#include "scan/FileNameCodec.h"
#include "scan/Volumes.h"
#include "views/DiskFactsText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// What each command takes: options with a value, flags, and how many
// arguments of its own.
struct CommandForm {
    // Matched exactly against the first word that is not an option.
    const char* name;
    // Options that take a value, as "--name x" or "--name=x"; parse accepts --catalogue for every
    // command without it being listed here.
    QStringList values;
    // Options without a value; "-y" stands for yes only in a command whose flags hold it.
    QStringList flags;
    // The exact count of words after the command: fewer gives `missing`, more names the first
    // extra word.
    int positional;
    const char* missing; // what is said when the argument is missing
};

const QList<CommandForm>& commands() {
    // Built on first use and kept for the program's life, so findCommand can hand out pointers
    // into it.
    static const QList<CommandForm> forms{
        {"scan",
         {QStringLiteral("name"), QStringLiteral("folder"), QStringLiteral("drive"),
          QStringLiteral("filter")},
         {QStringLiteral("append"), QStringLiteral("yes")},
         0,
         ""},
        {"list", {}, {}, 0, ""},
        {"search",
         {QStringLiteral("disk"), QStringLiteral("limit")},
         {QStringLiteral("all")},
         1,
         QT_TRANSLATE_NOOP("CommandLine", "キーワードがありません。")},
        {"export",
         {QStringLiteral("output")},
         {},
         1,
         QT_TRANSLATE_NOOP("CommandLine", "出力する表の名前がありません。")},
        {"delete",
         {},
         {QStringLiteral("yes")},
         1,
         QT_TRANSLATE_NOOP("CommandLine", "削除するHDDの名前がありません。")},
        {"copy",
         {QStringLiteral("from"), QStringLiteral("to")},
         {QStringLiteral("yes")},
         1,
         QT_TRANSLATE_NOOP("CommandLine", "コピーするHDDの名前がありません。")},
    };
    return forms;
}

// Returns a pointer into the static list, or null for a name that is not there; names compare with
// letter case.
const CommandForm* findCommand(const QString& name) {
    for (const CommandForm& form : commands()) {
        if (name == QLatin1String(form.name))
            return &form;
    }
    return nullptr;
}

QString tableNotFound(const QString& name) {
    return CommandLine::tr("テーブル %1 が見つかりません。").arg(name);
}

// The catalogue's own spelling of a table name (names compare without
// ASCII letter case); empty when there is no such table.
QString storedName(Catalog& catalog, const QString& name) {
    // A name that isPlainIdentifier rejects is never looked up and gives empty.
    if (!isPlainIdentifier(name))
        return {};
    for (const QString& table : catalog.tableNames()) {
        if (sameTableName(table, name))
            return table;
    }
    return {};
}

} // namespace

CommandLine::CommandLine() = default;
CommandLine::~CommandLine() = default;

// Examples: "Tobrel --catalogue x" (argc 3) opens the window. "Tobrel --catalogue" alone comes
// here, so parse reports the missing value. "Tobrel --catalogue=x list" comes here, and "Tobrel
// --catalogue=x" alone goes to the window. Any other first word comes here only when it is a
// command, --help or -h.
bool CommandLine::wanted(int argc, char** argv) {
    if (argc < 2)
        return false;
    const QByteArray first(argv[1]);
    // The window takes a catalogue and nothing else: whatever follows it
    // (a command, an option, a word mistyped) is the command line's, and a
    // missing value is said there.
    if (first == "--catalogue")
        return argc != 3;
    if (first.startsWith("--catalogue="))
        return argc > 2;
    return findCommand(QString::fromUtf8(first)) != nullptr || first == "--help" || first == "-h";
}

int CommandLine::run(int argc, char** argv) {
    // Arguments are bytes: a folder whose name is not UTF-8 keeps its exact
    // bytes in the form the walker stores (FileNameCodec.h).
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(decodeFileName(QByteArrayView(argv[i], qsizetype(std::strlen(argv[i])))));
    CommandLine cli;
    return cli.dispatch(args);
}

QString CommandLine::helpText() {
    return tr(
        "使い方:\n"
        "  Tobrel [--catalogue カタログ]\n"
        "      ウィンドウを開きます。\n"
        "  Tobrel scan --name 名前 (--folder フォルダー | --drive ルート) [--filter '*.*']\n"
        "              [--append] [--yes]\n"
        "      フォルダーかドライブ（マウントされたボリュームのルート）のファイルを調べて、\n"
        "      HDDとして登録します。ウィンドウの自動登録と同じ表ができます。\n"
        "      登録済みの名前は、--append で追加登録、--yes で置き換えます。\n"
        "  Tobrel list\n"
        "      登録したHDDを、ファイル数とディスク情報とともに一覧します。\n"
        "  Tobrel search キーワード [--disk 名前 | --all] [--limit N]\n"
        "      パスにキーワードを含むファイルを表示し（最大 N 件）、最後の行に件数を出します。\n"
        "      --disk がなければ全HDDを検索します。\n"
        "  Tobrel export 名前|AllHDDSearch [--output ファイル]\n"
        "      表をCSV（UTF-8、RFC 4180、改行 CRLF）で出力します。--output がなければ標準出力へ。\n"
        "  Tobrel delete 名前 [--yes]\n"
        "      HDDの表を削除します。\n"
        "  Tobrel copy 名前 --to カタログ [--from カタログ] [--yes]\n"
        "      HDDを、記録とディスク情報ごと別のカタログへコピーします（--from がなければ\n"
        "      --catalogue のカタログから）。コピー先の同じ名前のHDDは --yes で置き換えます。\n"
        "\n"
        "共通のオプション:\n"
        "  --catalogue カタログ  使うカタログ（既定はウィンドウの「カタログの場所」で選んだもの、\n"
        "                        なければ Vinmark.mdb）\n"
        "  --help                この説明\n"
        "\n"
        "カタログ: ファイルのパスか、サーバーのアドレス\n"
        "      postgresql://利用者@ホスト:ポート/データベース（パスワードは ~/.pgpass か\n"
        "      PGPASSWORD から）。\n"
        "確認: 置き換えや削除の確認は、--yes があれば「はい」、端末からなら問い合わせ、\n"
        "      それ以外は「いいえ」です。Ctrl+C はキャンセルです。\n"
        "終了コード: 0 完了、1 失敗・キャンセル・中止、2 使い方の誤り\n");
}

int CommandLine::usageError(const QString& text) {
    // Every usage error ends with exit code 2 and the hint to --help, after the program name.
    m_host->say(QStringLiteral("Tobrel: ") + text + tr("\n使い方は Tobrel --help で表示します。"));
    return BadUsage;
}

int CommandLine::failed(const QString& text) {
    m_host->say(text);
    return Failed;
}

QString CommandLine::parse(const QStringList& args) {
    // One pass: the command is the first word that is not an option. Until it is found, only
    // --catalogue, --help, -h and -- are known, so "--name x scan" is refused as an unknown
    // option.
    const CommandForm* form = nullptr;
    bool onlyArguments = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // After "--" every word is a command or a positional argument, even one beginning with
        // '-'.
        if (!onlyArguments && arg == QLatin1String("--")) {
            onlyArguments = true;
        } else if (!onlyArguments && (arg == QLatin1String("--help") || arg == u"-h")) {
            m_args.help = true;
        } else if (!onlyArguments && arg == QLatin1String("-y") && form != nullptr &&
                   form->flags.contains(QLatin1String("yes"))) {
            m_args.flags.append(QStringLiteral("yes"));
        } else if (!onlyArguments && arg.startsWith(QLatin1String("--"))) {
            const qsizetype eq = arg.indexOf(u'=');
            // For "--limit=5" the '=' is at 7, so mid(2, 5) gives "limit"; with no '=', mid(2, -1)
            // takes the rest.
            const QString name = arg.mid(2, eq < 0 ? -1 : eq - 2);
            const bool takesValue = name == QLatin1String("catalogue") ||
                                    (form != nullptr && form->values.contains(name));
            if (takesValue) {
                // The '=' form takes the rest even when empty: "--output=" stores an empty value,
                // which exportTable refuses.
                if (eq >= 0)
                    m_args.values.insert(name, arg.mid(eq + 1));
                else if (i + 1 < args.size())
                    m_args.values.insert(name, args.at(++i));
                else
                    return tr("--%1 の値がありません。").arg(name);
            } else if (form != nullptr && form->flags.contains(name) && eq < 0) {
                m_args.flags.append(name);
            } else {
                return tr("知らないオプションです: %1").arg(arg);
            }
        } else if (!onlyArguments && arg.size() > 1 && arg.startsWith(u'-')) {
            return tr("知らないオプションです: %1").arg(arg);
        } else if (form == nullptr) {
            form = findCommand(arg);
            if (form == nullptr)
                return tr("知らないコマンドです: %1").arg(arg);
            m_args.command = arg;
        } else {
            m_args.positional.append(arg);
        }
    }
    // --help anywhere skips the checks of command and argument count; errors met during the pass
    // have already been returned.
    if (m_args.help)
        return {};
    if (form == nullptr)
        return tr("コマンドがありません。");
    if (m_args.positional.size() < form->positional)
        return tr(form->missing);
    // Example: "search a b" gives positional {"a", "b"} against a count of 1, and the error names
    // "b".
    if (m_args.positional.size() > form->positional)
        return tr("余分な引数があります: %1").arg(m_args.positional.at(form->positional));
    return {};
}

int CommandLine::dispatch(const QStringList& args) {
    // The host is made before parsing, since usageError and failed speak through it.
    m_host = std::make_unique<TerminalHost>();
    if (const QString error = parse(args); !error.isEmpty())
        return usageError(error);
    if (m_args.help) {
        // Help goes to standard output; a failed write gives exit code 1.
        return print(helpText().toUtf8()) ? Done : Failed;
    }
    // Set for every command; only scan, delete and copy can hold the yes flag, so it is false for
    // the others.
    m_host->setAssumeYes(m_args.has(QStringLiteral("yes")));
    try {
        const QString& c = m_args.command;
        if (c == QLatin1String("scan"))
            return scan();
        if (c == QLatin1String("list"))
            return list();
        if (c == QLatin1String("search"))
            return search();
        if (c == QLatin1String("export"))
            return exportTable();
        if (c == QLatin1String("copy"))
            return copyDisk();
        // parse accepts only the six names of commands(), so the one left here is delete.
        return deleteDisk();
    } catch (...) {
        return failed(currentExceptionText());
    }
}

QString CommandLine::locationOf(const QString& given) {
    if (PgConnection::isServerAddress(given))
        return given;
    if (!given.isEmpty())
        return QFileInfo(given).absoluteFilePath();
    // The window's choice, so that both work on one catalogue.
    const QString chosen = CatalogueChoice::stored(TMainForm::userSettingsFile());
    // Only a stored server address is used. Any other stored value is passed over for Vinmark.mdb
    // in the folder that CatalogLocation::folderFor gives for the program's folder.
    if (PgConnection::isServerAddress(chosen))
        return chosen;
    const QString folder = CatalogLocation::folderFor(QCoreApplication::applicationDirPath());
    return QDir(folder).filePath(QStringLiteral("Vinmark.mdb"));
}

QString CommandLine::cataloguePath() const {
    return locationOf(m_args.values.value(QStringLiteral("catalogue")));
}

bool CommandLine::openCatalogue(bool create) {
    // The lock goes into m_lock and the catalogue into m_catalog, both held until the CommandLine
    // is destroyed.
    m_catalog = openAt(cataloguePath(), create, m_lock);
    return m_catalog != nullptr;
}

std::unique_ptr<Catalog> CommandLine::openAt(const QString& path, bool create,
                                             std::unique_ptr<InstanceLock>& lock) {
    // A server address gets no lock, and `lock` is left as it was.
    if (PgConnection::isServerAddress(path))
        return openServerCatalogue(path);
    // The window's lock: one program at a time writes a catalogue, and the
    // window compacts it on exit.
    lock = std::make_unique<InstanceLock>(path);
    if (!lock->tryLock()) {
        m_host->say(lock->refusalText() +
                    tr("\nウィンドウ（または別のコマンド）を終えてから実行してください。"));
        return nullptr;
    }
    if (!lock->takeOverText().isEmpty())
        m_host->say(lock->takeOverText());
    const QString file = catalogueFileOf(path);
    if (!create && !QFileInfo::exists(file)) {
        m_host->say(tr("カタログ %1 がありません。").arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }
    auto catalog = std::make_unique<Catalog>();
    switch (catalog->open(file)) {
    case Catalog::OpenResult::Opened:
    case Catalog::OpenResult::Created:
        break;
    case Catalog::OpenResult::NotADatabase:
        m_host->say(catalog->lastError());
        return nullptr;
    case Catalog::OpenResult::Failed:
        m_host->say(
            tr("%1 を開けません: %2").arg(QDir::toNativeSeparators(path), catalog->lastError()));
        return nullptr;
    }
    // A wait for another program's lock on the file ends with Ctrl+C too.
    catalog->setBusyCallback([this](int) { return !m_host->cancelRequested(); });
    // A DbError from the repair is swallowed, so the catalogue still opens.
    try {
        // Triggers left by an index another program dropped would refuse writes.
        (void)SearchIndex(*catalog).repair();
    } catch (const DbError&) {
    }
    return catalog;
}

std::unique_ptr<Catalog> CommandLine::openServerCatalogue(const QString& address) {
    // Several programs share a server catalogue: no lock of a file here.
    auto catalog = std::make_unique<Catalog>();
    // Only Opened is taken: any other result, Created included, says the catalogue's last error
    // and gives null.
    if (catalog->open(address) != Catalog::OpenResult::Opened) {
        m_host->say(catalog->lastError());
        return nullptr;
    }
    catalog->setBusyCallback([this](int) { return !m_host->cancelRequested(); });
    return catalog;
}

bool CommandLine::print(const QByteArray& bytes) {
    // Success needs both the flush and no error flag on stdout afterwards, so a closed pipe or a
    // full disk shows even when fwrite only buffered the bytes.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

int CommandLine::list() {
    // The catalogue is not created for a listing; a missing file is said and gives exit code 1.
    if (!openCatalogue(false))
        return Failed;
    const QStringList disks = diskTableNames(m_catalog->tableNames());
    const QList<MountedVolume> mounted =
        mountedIdentities(mountedVolumes(), QString::fromLatin1(DefaultDeviceLinks));
    const DiskFactsTable factsTable(*m_catalog);
    QByteArray out;
    for (const QString& disk : disks) {
        const qint64 rows =
            m_catalog->scalar(QStringLiteral("SELECT count(*) FROM ") + quotedIdentifier(disk))
                .toLongLong();
        const std::optional<DiskFacts> facts = factsTable.read(disk);
        // A disk without stored facts gets no root; findDiskVolume is asked only when facts exist.
        const QString root = facts ? findDiskVolume(*facts, mounted) : QString();
        // One line a disk, tab-separated: name, files, then every fact known.
        out += (disk + u'\t' + QString::number(rows) + u'\t' +
                DiskFactsText::details(facts, root).replace(u'\n', u'\t') + u'\n')
                   .toUtf8();
    }
    if (!print(out))
        return failed(tr("標準出力に書き込めませんでした。"));
    return Done;
}

int CommandLine::search() {
    // parse guarantees one positional word, but it can still be the empty string.
    const QString keyword = m_args.positional.value(0);
    if (keyword.isEmpty())
        return usageError(tr("キーワードが空です。"));
    const QString disk = m_args.values.value(QStringLiteral("disk"));
    // Presence is tested, so "--disk= --all" is refused too, while "--disk=" alone leaves disk
    // empty and searches every disk.
    if (m_args.values.contains(QStringLiteral("disk")) && m_args.has(QStringLiteral("all")))
        return usageError(tr("--disk と --all は一緒に使えません。"));
    // -1 means no limit; 0 is allowed and prints only the total.
    qint64 limit = -1;
    if (m_args.values.contains(QStringLiteral("limit"))) {
        bool ok = false;
        limit = m_args.values.value(QStringLiteral("limit")).toLongLong(&ok);
        if (!ok || limit < 0)
            return usageError(tr("--limit には 0 以上の整数を指定してください。"));
    }
    // Usage is checked before the catalogue is opened, so a usage error takes no lock.
    if (!openCatalogue(false))
        return Failed;

    const QStringList allDisks = diskTableNames(m_catalog->tableNames());
    QStringList disks;
    if (!disk.isEmpty()) {
        const auto it = std::find_if(allDisks.begin(), allDisks.end(),
                                     [&](const QString& d) { return sameTableName(d, disk); });
        if (it == allDisks.end())
            return failed(tableNotFound(disk));
        disks.append(*it);
    } else {
        disks = allDisks;
    }
    // One disk in the browser's order (by ID); every disk in the order of the
    // all-disk result table (disk after disk, each in stored order).
    const bool byId = !disk.isEmpty();
    qint64 total = 0;
    qint64 shown = 0;
    QByteArray out;
    for (const QString& d : std::as_const(disks)) {
        // Cancellation is checked once per disk, before its keys are read.
        if (m_host->cancelRequested())
            return failed(tr("検索がキャンセルされました"));
        const std::vector<qint64> keys = FileSearch::rowKeys(*m_catalog, d, keyword, byId);
        // The total counts every match, also past the limit: with limit 2, three matches on disk A
        // and four on B, two paths are printed and the total is 7.
        total += qint64(keys.size());
        if (keys.empty() || (limit >= 0 && shown >= limit))
            continue;
        // One prepared statement per disk, reset and rebound for each key.
        SqlStatement path(*m_catalog,
                          QStringLiteral("SELECT \"Path\" FROM %1 WHERE %2")
                              .arg(quotedIdentifier(d), m_catalog->rowKeyIs(QStringLiteral("?1"))));
        for (const qint64 key : keys) {
            if (limit >= 0 && shown >= limit)
                break;
            path.reset();
            path.bindInt(1, key);
            // A key whose row no longer reads is skipped, yet it stays in the total.
            if (!path.step())
                continue;
            // The path's own bytes, so that the output names the very file.
            out += encodeFileName(path.textValue(0)) + '\n';
            ++shown;
            // Output is written out every 64 KiB (1 << 16 bytes), and std::exchange leaves the
            // buffer empty.
            if (out.size() >= (1 << 16) && !print(std::exchange(out, {})))
                return failed(tr("標準出力に書き込めませんでした。"));
        }
    }
    out += tr("合計 %1 件\n").arg(total).toUtf8();
    if (!print(out))
        return failed(tr("標準出力に書き込めませんでした。"));
    return Done;
}

int CommandLine::exportTable() {
    const QString name = m_args.positional.value(0);
    const QString output = m_args.values.value(QStringLiteral("output"));
    // Only a given but empty --output is a usage error; no --output at all means standard output.
    if (m_args.values.contains(QStringLiteral("output")) && output.isEmpty())
        return usageError(tr("--output のファイル名が空です。"));
    if (!openCatalogue(false))
        return Failed;
    const QString table = storedName(*m_catalog, name);
    if (table.isEmpty())
        return failed(tableNotFound(name));
    // Every page shows its table by ID.
    TableDataset::View view;
    view.sortById = true;
    CsvExport csv(*m_catalog, *m_host);
    CsvExport::Outcome outcome = CsvExport::Outcome::Cancelled;
    try {
        if (!output.isEmpty()) {
            outcome = csv.toFile({table, view}, QFileInfo(output).absoluteFilePath());
        } else {
            QFile out;
            // Standard output is wrapped unbuffered, so the CSV goes out as it is written.
            if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
                return failed(tr("標準出力に書き込めません。"));
            outcome = csv.toDevice({table, view}, out);
        }
    } catch (const CsvExportError& e) {
        return failed(e.text());
    }
    // Any outcome other than Finished, cancellation included, gives exit code 1.
    return outcome == CsvExport::Outcome::Finished ? Done : Failed;
}

int CommandLine::deleteDisk() {
    const QString name = m_args.positional.value(0);
    // The catalogue is opened before the name is checked, so a missing catalogue is said first.
    if (!openCatalogue(false))
        return Failed;
    // Only disks are deleted here, as in the window's deletion list.
    if (isPlainIdentifier(name) && !isDiskTableName(name))
        return failed(tr("「%1」はHDDの表ではありません。").arg(name));
    const QString table = storedName(*m_catalog, name);
    // A name not in the catalogue is passed to drop as typed.
    switch (DiskTables(*m_catalog, *m_host).drop(table.isEmpty() ? name : table)) {
    case DiskTables::DropResult::Dropped:
        m_host->say(tr("%1 を削除しました。").arg(table));
        return Done;
    case DiskTables::DropResult::Missing:
    // Missing, Cancelled and Failed all end in exit code 1, with nothing more said here.
    case DiskTables::DropResult::Cancelled:
    case DiskTables::DropResult::Failed:
        break;
    }
    return Failed;
}
