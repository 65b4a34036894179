// Times a counting-only Execute and Count against
// `find ROOT -name '.*' -prune -o -type f -print` (hidden folders pruned, as
// the walker does), side by side in each repetition, and reports medians,
// ratios and peak memory.
//
//   bench_walk ROOT [REPS]

#include "BenchUtil.h"
#include "scan/FilesProcess.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// The process's environment, handed to posix_spawnp so that the spawned find runs with the same
// variables as the benchmark, PATH among them.
extern char** environ;

namespace {

// find ROOT -name '.*' -prune -o -type f -print > /dev/null, spawned without a shell.
double timeFind(const char* root) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 of the child is opened on /dev/null, so find's list of paths is thrown away and
    // writing it costs neither a terminal nor a pipe.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Writable arrays because posix_spawnp takes char* const argv[]; root is only cast, never
    // written.
    char find[] = "find";
    char name[] = "-name";
    char dotted[] = ".*";
    char prune[] = "-prune";
    char orr[] = "-o";
    char type[] = "-type";
    char f[] = "f";
    char print[] = "-print";
    char* argv[] = {find,   const_cast<char*>(root), name, dotted, prune, orr, type, f, print,
                    nullptr};
    QElapsedTimer t;
    // Started before the spawn, so the time includes creating and executing the child as well as
    // the walk.
    t.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "find", &actions, nullptr, argv, environ) != 0) {
        std::perror("find");
        std::exit(1);
    }
    int status = 0;
    // Blocks until find exits; its exit status is not looked at, so a find that fails still yields
    // a time.
    waitpid(pid, &status, 0);
    const double s = double(t.nsecsElapsed()) / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROOT [REPS]\n", argv[0]);
        return 2;
    }
    const char* root = argv[1];
    // A count that atoi reads as zero or less ("0", "abc") becomes 1; with no count given, 5
    // repetitions run.
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const long rssStart = peakRssKiB();

    TFilesProcess fp;
    fp.setPath(QString::fromLocal8Bit(root));
    qint64 executed = 0;
    // Only counts the files reported and returns true each time.
    fp.setFileProcessCallback([&](TFilesProcess*, const QString&, qint64, bool&) {
        ++executed;
        return true;
    });
    qint64 progressCalls = 0;
    fp.setFileCountProgressCallback([&](TFilesProcess*, qint64, bool&) {
        ++progressCalls;
        return true;
    });

    // One untimed find and Execute first, so that every timed repetition meets warm caches instead
    // of the first paying for the disk reads.
    timeFind(root); // warm the caches
    fp.Execute();
    std::vector<double> tFind, tExec, tCount, rExec, rCount;
    qint64 counted = 0;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        const double f = timeFind(root);
        // Reset in each repetition, so the count printed after the loop is that of the last
        // Execute alone; progressCalls likewise counts only the last Count.
        executed = 0;
        t.start();
        fp.Execute();
        const double e = double(t.nsecsElapsed()) / 1e9;
        progressCalls = 0;
        t.restart();
        counted = fp.Count();
        const double c = double(t.nsecsElapsed()) / 1e9;
        tFind.push_back(f);
        tExec.push_back(e);
        tCount.push_back(c);
        // Ratios are taken per repetition, where both ran under the same load; e.g. find 0.200 s
        // and Execute 0.500 s give x2.50.
        rExec.push_back(e / f);
        rCount.push_back(c / f);
        std::printf("rep %d: find %.3f s  Execute %.3f s (x%.2f)  Count %.3f s (x%.2f)\n", i + 1, f,
                    e, e / f, c, c / f);
    }
    std::printf("files: Execute %lld, Count %lld, progress calls %lld\n",
                static_cast<long long>(executed), static_cast<long long>(counted),
                static_cast<long long>(progressCalls));
    std::printf("median of %d: find %.3f s  Execute %.3f s  Count %.3f s\n", reps, median(tFind),
                median(tExec), median(tCount));
    std::printf("median ratio to find: Execute x%.2f  Count x%.2f\n", median(rExec),
                median(rCount));
    std::printf("peak RSS: %ld KiB at start, %ld KiB after the walks\n", rssStart, peakRssKiB());
    return 0;
}
