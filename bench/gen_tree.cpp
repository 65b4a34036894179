// Builds a deterministic, realistic folder tree for the walk benchmark:
// folders up to 8 deep, tens to hundreds of files each, Japanese and ASCII
// names with blanks, apostrophes and leading dots, folders named QX-..., and
// a few sparse files over 4 GiB. Same arguments, same tree.
//
//   gen_tree ROOT NFILES

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// All randomness comes from this one generator, drawn in a fixed order by main, fileName,
// folderName and createFile, so the same NFILES gives the same tree; adding or moving a draw
// changes every name and size after it.
struct Rng {
    std::uint64_t s;
    std::uint64_t next() { // splitmix64
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included, so hi must not be below lo; range(20, 300) yields one of 281 values.
    int range(int lo, int hi) { return lo + int(next() % std::uint64_t(hi - lo + 1)); }
    template <typename T, std::size_t N> const T& pick(const T (&a)[N]) { return a[next() % N]; }
};

const char* const asciiWords[] = {"report", "IMG",   "data", "backup",  "Project", "notes",
                                  "final",  "draft", "scan", "Invoice", "photo",   "track"};
const char* const japaneseWords[] = {"写真", "資料", "議事録", "旅行",   "ファイル", "テスト",
                                     "東京", "会議", "見積書", "設計図", "画像",     "音楽"};
const char* const extensions[] = {".jpg",    ".txt",  ".pdf", ".docx", ".mp3", ".png",
                                  ".tar.gz", ".xlsx", "",     ".JPG",  ".c",   ".h"};
const char* const folderWords[] = {"Documents", "写真", "Music",       "資料",         "Work",
                                   "old files", "2014", "Bob's stuff", "プロジェクト", "misc"};

// Picks a name shape with one draw from 0 to 9: 0 gives a leading-dot name with no extension (it
// returns early), 1 to 3 a Japanese word, 4 mixes ASCII and Japanese with blanks, 5 an apostrophe,
// and 6 to 9 a plain ASCII name.
std::string fileName(Rng& r, int index) {
    std::string n;
    switch (r.range(0, 9)) {
    case 0:
        n = "." + std::string(r.pick(asciiWords)) + std::to_string(index); // dot-name
        return n;
    case 1:
    case 2:
    case 3:
        n = std::string(r.pick(japaneseWords)) + "_" + std::to_string(index);
        break;
    case 4:
        n = std::string(r.pick(asciiWords)) + " " + r.pick(japaneseWords) + " " +
            std::to_string(index);
        break;
    case 5:
        n = "Bob's " + std::string(r.pick(asciiWords)) + std::to_string(index);
        break;
    default:
        n = std::string(r.pick(asciiWords)) + "_" + std::to_string(index);
        break;
    }
    return n + r.pick(extensions);
}

std::string folderName(Rng& r, int index) {
    // One folder in eight gets a QX- name with a number from 1000 to 9999 that ignores index, so
    // siblings can share a name; main accepts EEXIST and fills the same folder again.
    if (r.range(0, 7) == 0)
        return "QX-" + std::to_string(1000 + r.range(0, 8999));
    return std::string(r.pick(folderWords)) + " " + std::to_string(index);
}

// sparseLeft is shared across the whole run and caps how many huge files exist; a file opened with
// O_TRUNC over an existing name is emptied first.
void createFile(const std::string& path, Rng& r, long long& sparseLeft) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // About one file in 100000 is grown by ftruncate to 5 GiB plus up to 4095 bytes without
    // writing data, so it is sparse; the draw stops being made once sparseLeft reaches 0.
    if (sparseLeft > 0 && r.range(0, 99999) == 0) {
        --sparseLeft;
        if (::ftruncate(fd, (5ll << 30) + r.range(0, 4095)) != 0)
            std::perror("ftruncate");
    } else if (r.range(0, 19) == 0) {
        const char text[] = "Tobrel benchmark file\n";
        if (::write(fd, text, sizeof text - 1) < 0)
            std::perror("write");
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ROOT NFILES\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    // A non-numeric or zero count creates only ROOT and prints 0 files.
    const long long total = std::atoll(argv[2]);
    if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(root.c_str());
        return 1;
    }
    // The seed comes from the count, so a larger NFILES gives a different tree, not an extension
    // of the smaller one.
    Rng r{std::uint64_t(total) * 7919u + 1};
    long long sparseLeft = 4;
    long long made = 0;
    int topIndex = 0;
    std::deque<std::pair<std::string, int>> queue; // breadth first keeps the tree balanced
    while (made < total) {
        // The queue empties once every folder down to depth 8 is filled; a new top folder under
        // ROOT then starts another tree.
        if (queue.empty())
            queue.emplace_back(root + "/" + folderName(r, topIndex++), 1);
        auto [dir, depth] = queue.front();
        queue.pop_front();
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            std::perror(dir.c_str());
            return 1;
        }
        // The last folder takes only what is left: with total 1000, made 950 and a draw of 200, it
        // gets 50 files.
        const int files = static_cast<int>(std::min<long long>(r.range(20, 300), total - made));
        for (int i = 0; i < files; ++i)
            createFile(dir + "/" + fileName(r, i), r, sparseLeft);
        made += files;
        // Top folders are depth 1, so this stops new levels below depth 8.
        if (depth < 8) {
            const int subs = r.range(1, 5);
            for (int i = 0; i < subs; ++i)
                queue.emplace_back(dir + "/" + folderName(r, i), depth + 1);
        }
    }
    std::printf("%lld files under %s\n", made, root.c_str());
    return 0;
}
