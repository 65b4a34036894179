#pragma once

// Shared by the benchmarks: the median of a run's timings, a reference
// program's wall time, the process's peak memory, and a disk table written out for the SQLite
// shell's .import.

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <vector>

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

extern char** environ;

// Runs a program without a shell, stdin/stdout redirected; wall ms.
inline double timeProgramMs(std::vector<const char*> argv, const char* in, const char* out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in != nullptr)
        posix_spawn_file_actions_addopen(&actions, 0, in, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY, 0);
    argv.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()),
                     environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// Peak resident memory of this process, in KiB.
inline long peakRssKiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// The seven columns of table Bench in dbPath as CSV, every value quoted.
inline void writeCsv(const QString& dbPath, const QString& csvPath) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(dbPath).constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID,HDDName,DRIVEName,Path,FileName,FileSize,EX FROM Bench", -1,
                       &st, nullptr);
    FILE* f = std::fopen(QFile::encodeName(csvPath).constData(), "w");
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < 7; ++c) {
            const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            std::fputc('"', f);
            for (const char* p = v; p != nullptr && *p; ++p) {
                if (*p == '"')
                    std::fputc('"', f);
                std::fputc(*p, f);
            }
            std::fputc('"', f);
            std::fputc(c == 6 ? '\n' : ',', f);
        }
    }
    std::fclose(f);
    sqlite3_finalize(st);
    sqlite3_close(db);
}
