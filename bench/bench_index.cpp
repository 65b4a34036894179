// The search index against the scan, side by side:
//
//   gen_catalog /tmp/i1m.mdb BIG:1000000
//   bench_index /tmp/i1m.mdb [REPS [steps|forms]]
//
// First the index as the program builds it (in steps of 10,000 rows, as in
// the background): build time, and the sizes of the table (with its key
// index) and of the search index. Then for each keyword, the one-disk
// search as the window's worker runs it, each on a connection of its own
// as the worker opens one: "scan" without the index; "index" all keys
// through the index; "first" the first screen's keys through the index,
// sooner than all where it can. Each is timed up to the browser's dataset
// opened on the keys and its first 40 rows read. Then the all-disk copy of
// the same keyword without and with the index. Medians of REPS runs, the
// ways taking turns.
//
// With "steps", the program's index is built in steps of several sizes, in
// turns, then its segments merged in steps: the whole build's time against
// the longest step, which is how long a write of the window may wait.
//
// With "forms", the index forms tried are built beside each other on a copy
// of the catalogue, each in one statement, and the ways of answering a
// keyword with them are timed side by side (keys only, fresh connections):
// detail=none with every candidate checked by LIKE (through IN or a join)
// or by a C++ test, its first 256 checked rows, and detail=full with the
// keyword as a phrase (the index alone, positions kept), whole and first 256.
#include "BenchHost.h"
#include "BenchUtil.h"
#include "db/Catalog.h"
#include "db/DbError.h"
#include "db/KeyCollector.h"
#include "db/SqlStatement.h"
#include "db/TableDataset.h"
#include "db/TableKinds.h"
#include "ops/DiscardedTables.h"
#include "ops/FileSearch.h"
#include "ops/OperationHost.h"
#include "ops/SearchIndex.h"
#include "ops/TableCreator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int FirstRows = 256; // as the window asks for

double elapsedMs(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Bytes of the tables and indexes whose names start with `prefix`.
qint64 storedBytes(Catalog& catalog, const QString& prefix) {
    return catalog
        .scalar(QStringLiteral("SELECT coalesce(sum(pgsize), 0) FROM dbstat WHERE name = ?1 OR "
                               "name LIKE ?2 ESCAPE '\\'"),
                {prefix, QString(prefix).replace(u'_', QLatin1String("\\_")) + u'%'})
        .toLongLong();
}

// The disk table with its own indexes.
qint64 tableBytes(Catalog& catalog, const QString& table) {
    return storedBytes(catalog, table) +
           storedBytes(catalog, QStringLiteral("sqlite_autoindex_") + table + u'_');
}

QString megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1);
}

// A connection of its own, as each search on the worker opens one.
std::unique_ptr<Catalog> openCatalog(const QString& path) {
    auto c = std::make_unique<Catalog>();
    if (c->open(path) != Catalog::OpenResult::Opened)
        throw DbError(QStringLiteral("cannot open ") + path);
    return c;
}

// The browser's dataset opened on the keys and its first screen read.
int showFirstScreen(Catalog& window, const QString& table, const QString& keyword,
                    std::vector<qint64> keys) {
    TableDataset ds(window);
    ds.setSortById(true);
    FileSearch::filterDisk(ds, table, keyword, std::move(keys));
    const int count = ds.recordCount();
    for (int r = 0; r < std::min(40, count); ++r)
        (void)ds.valueAt(r, 3);
    return count;
}

double copyMs(Catalog& catalog, const QString& table, const QString& keyword) {
    QuietHost host;
    if (!TableCreator(catalog, host).CreateTable(AllHDDSearchTable))
        throw DbError(QStringLiteral("AllHDDSearch"));
    QElapsedTimer t;
    t.start();
    FileSearch search(catalog);
    int fid = 0;
    (void)search.copyMatches(table, keyword, fid);
    return elapsedMs(t);
}

void dropResults(Catalog& catalog) {
    catalog.exec(QStringLiteral("DROP TABLE IF EXISTS ") + QString::fromLatin1(AllHDDSearchTable));
}

// ---- the program's own index and search ----------------------------------

void runProgram(QTextStream& out, const QString& path, int reps, const QStringList& keywords) {
    const QString table = QStringLiteral("BIG");
    std::unique_ptr<Catalog> window = openCatalog(path);
    dropResults(*window);
    const qint64 rows =
        window->scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    SearchIndex index(*window);
    index.drop(table);
    QElapsedTimer t;
    t.start();
    const std::atomic_bool stop{false};
    (void)index.build(table, stop, 10000); // the background build's step
    const double build = static_cast<double>(t.elapsed()) / 1000;
    const qint64 tableSize = tableBytes(*window, table);
    const qint64 indexSize = storedBytes(*window, SearchIndex::indexTableName(table));
    out << table << ": " << rows << " rows, table " << megabytes(tableSize) << " MB\n";
    out << "index build (in steps) " << build << " s, " << megabytes(indexSize) << " MB ("
        << indexSize * 100 / std::max<qint64>(tableSize, 1) << "% of the table)\n\n";

    out << "one disk: keys + dataset + first screen; all disks: copy (medians of " << reps
        << " runs, ms)\n";
    out << "keyword     matches     scan    index    first  copy-scan copy-index\n";
    for (const QString& kw : keywords) {
        std::vector<double> scan, indexed, first, copyScan, copyIndexed;
        int count = 0;
        const std::vector<std::function<void()>> ways{
            [&] {
                std::unique_ptr<Catalog> worker = openCatalog(path);
                QElapsedTimer q;
                q.start();
                TableDataset found(*worker);
                found.setSortById(true);
                FileSearch::filterDisk(found, table, kw);
                count = showFirstScreen(*window, table, kw, found.takeRowKeys());
                scan.push_back(elapsedMs(q));
            },
            [&] {
                std::unique_ptr<Catalog> worker = openCatalog(path);
                QElapsedTimer q;
                q.start();
                (void)showFirstScreen(*window, table, kw,
                                      FileSearch::rowKeys(*worker, table, kw, true));
                indexed.push_back(elapsedMs(q));
            },
            [&] {
                std::unique_ptr<Catalog> worker = openCatalog(path);
                QElapsedTimer q;
                q.start();
                std::optional<std::vector<qint64>> keys =
                    FileSearch::firstRowKeys(*worker, table, kw, true, FirstRows);
                if (!keys)
                    keys = FileSearch::rowKeys(*worker, table, kw, true);
                (void)showFirstScreen(*window, table, kw, std::move(*keys));
                first.push_back(elapsedMs(q));
            }};
        for (int r = 0; r < reps; ++r) {
            for (size_t w = 0; w < ways.size(); ++w)
                ways[(w + static_cast<size_t>(r)) % ways.size()]();
        }
        // The copy without the index: the state line set to unfinished.
        for (int r = 0; r < std::max(1, reps / 2); ++r) {
            copyIndexed.push_back(copyMs(*window, table, kw));
            window->exec(QStringLiteral("UPDATE \"tobrel:search_index\" SET ready = 0"));
            copyScan.push_back(copyMs(*window, table, kw));
            window->exec(QStringLiteral("UPDATE \"tobrel:search_index\" SET ready = 1"));
        }
        out << qSetFieldWidth(10) << Qt::left << kw << qSetFieldWidth(0) << ' ' << qSetFieldWidth(9)
            << Qt::right << count << median(scan) << median(indexed) << median(first)
            << qSetFieldWidth(11) << median(copyScan) << median(copyIndexed) << qSetFieldWidth(0)
            << '\n';
        out.flush();
    }
    dropResults(*window);
}

// ---- step sizes of the background build -------------------------------------

void runSteps(QTextStream& out, const QString& path, int reps) {
    const QString table = QStringLiteral("BIG");
    std::unique_ptr<Catalog> c = openCatalog(path);
    const std::vector<int> sizes{2500, 10000, 25000, 50000};
    const size_t n = sizes.size();
    std::vector<std::vector<double>> build(n), step(n), longest(n), tidy(n), tidyLongest(n);
    const auto timed = [](const std::function<bool()>& f, std::vector<double>& into) {
        QElapsedTimer t;
        t.start();
        const bool more = f();
        into.push_back(elapsedMs(t));
        return more;
    };
    for (int r = 0; r < reps; ++r) {
        for (size_t i = 0; i < n; ++i) {
            const size_t k = (i + static_cast<size_t>(r)) % n;
            SearchIndex index(*c);
            index.drop(table);
            std::vector<double> steps, tidySteps;
            while (!timed([&] { return index.buildStep(table, sizes[k]); }, steps)) {
            }
            while (timed([&] { return index.tidyStep(table); }, tidySteps)) {
            }
            const auto sum = [](const std::vector<double>& v) {
                return std::accumulate(v.begin(), v.end(), 0.0) / 1000;
            };
            build[k].push_back(sum(steps));
            step[k].push_back(median(steps));
            longest[k].push_back(*std::max_element(steps.begin(), steps.end()));
            tidy[k].push_back(sum(tidySteps));
            tidyLongest[k].push_back(*std::max_element(tidySteps.begin(), tidySteps.end()));
        }
    }
    out << "build in steps, then merged in steps (medians of " << reps << " builds)\n";
    out << "     rows  build s  step ms  longest ms  merge s  longest ms\n";
    for (size_t k = 0; k < n; ++k) {
        out << qSetFieldWidth(9) << Qt::right << sizes[k]
            << QString::number(median(build[k]), 'f', 2) << QString::number(median(step[k]), 'f', 1)
            << qSetFieldWidth(12) << QString::number(median(longest[k]), 'f', 1)
            << qSetFieldWidth(9) << QString::number(median(tidy[k]), 'f', 2) << qSetFieldWidth(12)
            << QString::number(median(tidyLongest[k]), 'f', 1) << qSetFieldWidth(0) << '\n';
    }
}

// ---- index forms side by side ---------------------------------------------

// bench_has(text, keyword): the scan's matching (substring, ASCII letter case
// ignored) in C++: the text folded into a buffer, then searched.
void hasFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* key = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (text == nullptr || key == nullptr) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const auto fold = [](const char* s, int n, std::string& into) {
        into.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const char c = s[i];
            into[static_cast<size_t>(i)] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        }
    };
    thread_local std::string haystack;
    thread_local std::string needle;
    fold(text, sqlite3_value_bytes(argv[0]), haystack);
    fold(key, sqlite3_value_bytes(argv[1]), needle);
    sqlite3_result_int(
        ctx, memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr);
}

struct Way {
    const char* name;
    QString sql;  // ?1 the collector, ?2 the match, ?3 the LIKE pattern or keyword
    bool phrase;  // ?2 is the keyword as a phrase
    bool keyword; // ?3 is the keyword itself
};

void runForms(QTextStream& out, const QString& source, int reps, const QStringList& keywords) {
    const QString table = QStringLiteral("BIG");
    const QString copy = source + QStringLiteral(".forms.mdb");
    QFile::remove(copy);
    {
        std::unique_ptr<Catalog> src = openCatalog(source);
        src->exec(QStringLiteral("VACUUM INTO ?1"), {copy});
    }
    {
        std::unique_ptr<Catalog> c = openCatalog(copy);
        dropResults(*c);
        SearchIndex(*c).drop(table);
        const qint64 tableSize = tableBytes(*c, table);
        out << table << ": table " << megabytes(tableSize) << " MB\n";
        out << "index forms, each built in one statement on a copy\n";
        for (const char* detail : {"none", "full"}) {
            const QString name = QStringLiteral("f_") + QLatin1String(detail);
            QElapsedTimer t;
            t.start();
            c->exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(Path, content='', "
                                   "columnsize=0, detail='%2', tokenize='trigram')")
                        .arg(name, QLatin1String(detail)));
            c->exec(QStringLiteral("INSERT INTO %1 (rowid, Path) SELECT rowid, Path FROM %2")
                        .arg(name, table));
            const double build = static_cast<double>(t.elapsed()) / 1000;
            const qint64 size = storedBytes(*c, name);
            out << "  contentless, detail=" << detail << ": build " << build << " s, "
                << megabytes(size) << " MB (" << size * 100 / std::max<qint64>(tableSize, 1)
                << "% of the table)\n";
        }
    }
    const QString collect = QStringLiteral("SELECT tobrel_collect(?1, %1) FROM ");
    const QString join = QStringLiteral("f_none AS f CROSS JOIN BIG AS d ON d.rowid = f.rowid "
                                        "WHERE f_none MATCH ?2 AND ");
    const std::vector<Way> ways{
        {"in+like",
         collect.arg(QLatin1String("rowid")) +
             QStringLiteral("BIG WHERE rowid IN (SELECT rowid FROM f_none WHERE f_none MATCH ?2) "
                            "AND Path LIKE ?3 ESCAPE '\\'"),
         false, false},
        {"join+like",
         collect.arg(QLatin1String("f.rowid")) + join +
             QStringLiteral("d.Path LIKE ?3 ESCAPE '\\'"),
         false, false},
        {"join+c++",
         collect.arg(QLatin1String("f.rowid")) + join + QStringLiteral("bench_has(d.Path, ?3)"),
         false, true},
        {"first",
         collect.arg(QLatin1String("rowid")) + QStringLiteral("(SELECT f.rowid AS rowid FROM ") +
             join +
             QStringLiteral("d.Path LIKE ?3 ESCAPE '\\' ORDER BY f.rowid LIMIT %1)").arg(FirstRows),
         false, false},
        {"full",
         collect.arg(QLatin1String("rowid")) + QStringLiteral("f_full WHERE f_full MATCH ?2"), true,
         false},
        {"full-first",
         collect.arg(QLatin1String("rowid")) +
             QStringLiteral("(SELECT rowid FROM f_full WHERE f_full MATCH ?2 ORDER BY rowid "
                            "LIMIT %1)")
                 .arg(FirstRows),
         true, false},
    };
    out << "\nkeys only, fresh connection each (medians of " << reps << " runs, ms)\n";
    out << "keyword   ";
    for (const Way& w : ways)
        out << qSetFieldWidth(11) << Qt::right << w.name << qSetFieldWidth(0);
    out << "   matches\n";
    for (const QString& kw : keywords) {
        if (!SearchIndex::servesKeyword(kw))
            continue;
        QString phrase = kw;
        phrase.replace(u'"', QLatin1String("\"\""));
        std::vector<std::vector<double>> ms(ways.size());
        std::vector<size_t> found(ways.size());
        for (int r = 0; r < reps; ++r) {
            for (size_t i = 0; i < ways.size(); ++i) {
                const size_t w = (i + static_cast<size_t>(r)) % ways.size();
                std::unique_ptr<Catalog> c = openCatalog(copy);
                sqlite3* db = c->handle();
                (void)sqlite3_create_function_v2(db, "bench_has", 2, SQLITE_UTF8, nullptr,
                                                 hasFunction, nullptr, nullptr, nullptr);
                std::vector<qint64> keys;
                KeyCollector collector;
                collector.rowids = &keys;
                QElapsedTimer t;
                t.start();
                SqlStatement st(db, ways[w].sql);
                (void)sqlite3_bind_pointer(st.handle(), 1, &collector, KeyCollector::PointerType,
                                           nullptr);
                st.bindText(2, ways[w].phrase ? u'"' + phrase + u'"'
                                              : SearchIndex::matchExpression(kw));
                if (sqlite3_bind_parameter_count(st.handle()) >= 3)
                    st.bindText(3, ways[w].keyword ? kw : SearchIndex::substringLike(kw));
                st.run();
                ms[w].push_back(elapsedMs(t));
                found[w] = keys.size();
            }
        }
        out << qSetFieldWidth(10) << Qt::left << kw << qSetFieldWidth(0);
        for (const auto& m : ms)
            out << qSetFieldWidth(11) << Qt::right << QString::number(median(m), 'f', 1);
        out << qSetFieldWidth(10) << found[1] << qSetFieldWidth(0);
        // A way that found other rows than the scan's test (the first ways: a first page).
        if (found[0] != found[1] || found[1] != found[2] || found[1] != found[4])
            out << "  differ: " << found[0] << '/' << found[2] << '/' << found[4];
        out << '\n';
        out.flush();
    }
    QFile::remove(copy);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        out << "usage: bench_index CATALOG.mdb [REPS [steps|forms]]\n";
        return 2;
    }
    const QString path = args.first();
    const int reps = args.size() > 1 ? args.at(1).toInt() : 7;
    const QStringList keywords{QStringLiteral("QX-512"), QStringLiteral("2019"),
                               QStringLiteral(".jpg"),   QStringLiteral("Photos"),
                               QStringLiteral("議事録"), QStringLiteral("txt"),
                               QStringLiteral("DSC"),    QStringLiteral("旅行"),
                               QStringLiteral("写真"),   QStringLiteral("media")};
    try {
        const QString mode = args.value(2);
        if (mode == QLatin1String("forms"))
            runForms(out, path, reps, keywords);
        else if (mode == QLatin1String("steps"))
            runSteps(out, path, reps);
        else
            runProgram(out, path, reps, keywords);
    } catch (const DbError& e) {
        out << "error: " << e.text() << '\n';
        return 1;
    }
    return 0;
}
