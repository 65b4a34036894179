// Fills a catalogue with disk tables of realistic, repeatable rows for the
// benchmarks:
//
//   gen_catalog OUT.mdb NAME:ROWS [NAME:ROWS ...]
//
// Each NAME becomes a disk table created with the program's own statement
// (an existing table of that name is replaced), holding ROWS records with IDs
// 0 .. ROWS-1 in walk order: paths under /media/user/NAME/ up to eight levels
// deep, Japanese and ASCII names, blanks, apostrophes, dot-names and some
// QX-nnn folders. The same arguments always give the same rows.
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/Identifier.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "ops/TableCreator.h"

#include <QCoreApplication>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QStringList>
#include <QTextStream>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every machine.
class Rng {
public:
    // The seed is the whole state: the same seed always yields the same sequence.
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        // Each call adds a fixed odd increment to the state and then scrambles the sum with
        // xor-shifts and multiplications, so successive outputs look unrelated although the state
        // only advances by a constant.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    // True for percent of the 100 values below(100) can give; e.g. chance(35) holds when the draw
    // is 0 .. 34.
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t m_state;
};

// Hashes the name's UTF-16 units, so each disk gets its own stream and the same name always gives
// the same rows, whatever order the disks are listed in.
std::uint64_t seedOf(const QString& name) {
    std::uint64_t h = 1469598103934665603ULL; // FNV-1a
    for (const QChar c : name) {
        h ^= c.unicode();
        h *= 1099511628211ULL;
    }
    return h;
}

// Built once and shared; among the names is one with a blank inside.
const QStringList& japaneseFolders() {
    static const QStringList names{QStringLiteral("写真"),
                                   QStringLiteral("音楽"),
                                   QStringLiteral("書類"),
                                   QStringLiteral("仕事"),
                                   QStringLiteral("旅行"),
                                   QStringLiteral("家族"),
                                   QStringLiteral("設計図"),
                                   QStringLiteral("見積書"),
                                   QStringLiteral("バックアップ"),
                                   QStringLiteral("プロジェクト"),
                                   QStringLiteral("動画"),
                                   QStringLiteral("資料"),
                                   QStringLiteral("会議 議事録"),
                                   QStringLiteral("請求書"),
                                   QStringLiteral("新しいフォルダー"),
                                   QStringLiteral("取扱説明書"),
                                   QStringLiteral("試作"),
                                   QStringLiteral("検査データ")};
    return names;
}

// Holds names with blanks, apostrophes, brackets and leading full stops.
const QStringList& asciiFolders() {
    static const QStringList names{QStringLiteral("Documents"),   QStringLiteral("Photos"),
                                   QStringLiteral("Music"),       QStringLiteral("src"),
                                   QStringLiteral("build"),       QStringLiteral("My Music"),
                                   QStringLiteral("Bob's Files"), QStringLiteral(".config"),
                                   QStringLiteral(".git"),        QStringLiteral("New Folder (2)"),
                                   QStringLiteral("backup 2014"), QStringLiteral("Archive"),
                                   QStringLiteral("old"),         QStringLiteral("Downloads"),
                                   QStringLiteral("Projects"),    QStringLiteral("data"),
                                   QStringLiteral("include"),     QStringLiteral("O'Neil")};
    return names;
}

struct FileKind {
    const char16_t* stem; // %1 takes a number
    const char16_t* ext;  // with its full stop; empty for none
};

// An empty stem gives a dot-name such as ".bashrc", "archive%1.tar" with ".gz" gives two full
// stops, and some stems carry '%' or '*'.
constexpr std::array<FileKind, 22> fileKinds{{
    {u"IMG_%1", u".jpg"},       {u"IMG_%1", u".JPG"},    {u"DSC%1", u".jpg"},
    {u"写真%1", u".png"},       {u"report %1", u".pdf"}, {u"見積書_%1", u".xlsx"},
    {u"議事録 %1", u".docx"},   {u"track%1", u".mp3"},   {u"main%1", u".cpp"},
    {u"util%1", u".h"},         {u"notes", u".txt"},     {u"O'Neil notes %1", u".txt"},
    {u"archive%1.tar", u".gz"}, {u"README", u""},        {u"Makefile", u""},
    {u"", u".bashrc"},          {u"", u".gitignore"},    {u"movie %1", u".mp4"},
    {u"設計図-%1", u".dwg"},    {u"data_%1", u".csv"},   {u"100%_done %1", u".log"},
    {u"backup*%1", u".bak"},
}};

// The draw 0 .. 99 picks the kind: 0 .. 5 give QX-100 .. QX-999, 6 .. 49 a Japanese name, 50 .. 99
// an ASCII one; 35 in 100 of the pooled names then get a year 2000 .. 2024 after a blank or an
// underscore.
QString folderName(Rng& rng) {
    const int kind = rng.below(100);
    if (kind < 6)
        return QStringLiteral("QX-%1").arg(100 + rng.below(900));
    const QStringList& pool = kind < 50 ? japaneseFolders() : asciiFolders();
    QString name = pool.at(rng.below(static_cast<int>(pool.size())));
    if (rng.chance(35))
        name += (rng.chance(50) ? QStringLiteral(" ") : QStringLiteral("_")) +
                QString::number(2000 + rng.below(25));
    return name;
}

// Writes one disk table; returns the seconds it took.
double generateDisk(Catalog& catalog, const QString& name, qint64 rows) {
    QElapsedTimer timer;
    timer.start();
    // An existing table of this name is dropped, so a rerun replaces the disk instead of adding to
    // it.
    if (catalog.hasTable(name))
        catalog.exec(QStringLiteral("DROP TABLE ") + name);
    catalog.exec(TableCreator::createStatement(name, TableCreator::diskColumnLines()));

    const QString drive = QStringLiteral("/media/user/") + name + u'/';
    // Prepared once and stepped for every row of this disk.
    SqlStatement insert(catalog.handle(),
                        QStringLiteral("INSERT INTO %1 (ID, HDDName, DRIVEName, Path, FileName, "
                                       "FileSize, EX) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
                            .arg(name));
    // Disk name and drive are the same in every row: bound once, kept by
    // resetting without clearing the bindings.
    insert.bindText(2, name);
    insert.bindText(3, drive);
    Rng rng(seedOf(name));
    // Folder names from the drive down; its length is the current depth.
    std::vector<QString> folders; // the current folder, level by level
    QString folderPath = drive;
    int filesLeft = 0;
    for (qint64 id = 0; id < rows; ++id) {
        if (filesLeft == 0) {
            // Like a walk: climb up some levels, then go down into new folders.
            const int up = rng.below(static_cast<int>(folders.size()) + 1);
            folders.resize(folders.size() - static_cast<size_t>(up));
            const int maxDepth = 1 + rng.below(7); // files at depth 1 .. 8
            // Goes down only while shallower than maxDepth, each level with a 70 in 100 chance; a
            // walk already at or below maxDepth stays where it is.
            while (static_cast<int>(folders.size()) < maxDepth && rng.chance(70))
                folders.push_back(folderName(rng));
            folderPath = drive;
            for (const QString& f : folders)
                folderPath += f + u'/';
            // Between 1 and 40 files go into this folder before the next climb.
            filesLeft = 1 + rng.below(40);
        }
        --filesLeft;
        const FileKind& kind = fileKinds[static_cast<size_t>(rng.below(fileKinds.size()))];
        QString stem = QString::fromUtf16(kind.stem);
        // Fills %1 with four zero-padded digits, e.g. 42 gives "IMG_0042"; in "100%_done %1" only
        // %1 is a placeholder, so the other '%' stays.
        if (stem.contains(QLatin1String("%1")))
            stem = stem.arg(rng.below(10000), 4, 10, QLatin1Char('0'));
        const QString ext = QString::fromUtf16(kind.ext);
        const QString fileName = stem + ext;
        // Files without an extension get below 4096 bytes, the others up to 49,999,999.
        const qint64 size =
            kind.ext[0] == u'\0' ? rng.below(4096) : static_cast<qint64>(rng.next() % 50000000ULL);

        insert.bindInt(1, id);
        insert.bindText(4, folderPath + fileName);
        insert.bindText(5, fileName);
        insert.bindText(6, QString::number(size));
        insert.bindText(7, ext);
        insert.run();
        // Rewinds the statement so it can be stepped again for the next row.
        sqlite3_reset(insert.handle());
    }
    return static_cast<double>(timer.elapsed()) / 1000.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        err << "usage: gen_catalog OUT.mdb NAME:ROWS [NAME:ROWS ...]\n";
        return 2;
    }
    QList<std::pair<QString, qint64>> disks;
    for (const QString& diskArg : args.mid(1)) {
        // The last colon splits name from count: "disk" or ":5" leave ok false and are refused,
        // and "a:b:5" gives the name "a:b", which then has to pass the identifier check.
        const int colon = diskArg.lastIndexOf(u':');
        bool ok = false;
        // A count of 0 is allowed and gives an empty table.
        const qint64 rows = colon > 0 ? diskArg.mid(colon + 1).toLongLong(&ok) : 0;
        const QString name = diskArg.left(colon);
        if (!ok || rows < 0 || !isPlainIdentifier(name)) {
            err << "bad disk " << diskArg << " (want NAME:ROWS, NAME a plain identifier)\n";
            return 2;
        }
        disks.append({name, rows});
    }

    Catalog catalog;
    const Catalog::OpenResult opened = catalog.open(args.first());
    // Both an existing catalogue and a new one are accepted.
    if (opened != Catalog::OpenResult::Opened && opened != Catalog::OpenResult::Created) {
        err << "cannot open " << args.first() << ": " << catalog.lastError() << '\n';
        return 1;
    }
    try {
        // A throwaway file: durability does not matter, speed does.
        catalog.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        // Every disk is written in this one transaction; a DbError jumps to the handler before
        // commit is reached.
        Transaction transaction(catalog);
        for (const auto& [name, rows] : std::as_const(disks)) {
            const double s = generateDisk(catalog, name, rows);
            // Seconds per disk, as returned by generateDisk.
            out << name << ": " << rows << " rows in " << s << " s\n";
            out.flush();
        }
        transaction.commit();
    } catch (const DbError& e) {
        err << "failed: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
