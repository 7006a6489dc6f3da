// Measures a whole conversion against two bare walks of the Word library
// over the same file.
//
//   bench_convert [--lekvano PATH] [--earlier PATH] [--runs N] [--cpu-limit SECONDS] [--batch] FILE.doc...
//
// For every file it runs, each in a child process of its own:
//   walk        this program again with --walk: wvInit, wvInitParser with
//               the path, empty character/special-character/element/
//               document callbacks, wvText, wvOLEFree;
//   memory walk this program again with --walk-memory: the same walk over
//               the memory copies of the streams that the converter's Word
//               importer reads (the floor of any converter on this library);
//   conversion  the lekvano binary on a copy of the file in a temporary
//               folder (lekvano writes its temporary RTF next to the input);
//   earlier     with --earlier, another converter binary (one built from an
//               earlier commit) the same way, in the same rounds, so that a
//               change is measured before and after in pairs.
// All children are started the same way (fork, then exec without address
// randomisation, as under `setarch -R`, and with one fixed environment), so
// all pay for process start-up and library loading alike.  Wall time is
// taken with a steady clock around fork and wait4, CPU time (user and
// system, the child's own children included) and peak memory from wait4's
// rusage.  The legs run back to back, in an order that rotates from round
// to round, --runs rounds after one unrecorded round; the medians of the
// rounds' times, of their ratios and of the peaks are reported.  A shared
// machine slows the runs of a round alike, so the median ratios hold better
// than any time.  With --batch the files make one row: each leg runs all of
// them one after another, and a file that fails is counted, not fatal.
// The program prints the figures and asserts nothing about them.  Its exit
// status is 1 when a walk or a conversion failed, 2 on a usage error.

#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <wv.h>
#include "ie_imp_MsWord_97_streams.h"

namespace fs = std::filesystem;

namespace {

// Goals of the conversion's wall time against the walk by path and
// against the walk over memory streams.
constexpr double kMaxPathRatio = 1.0;
constexpr double kMaxMemoryRatio = 1.6;

extern "C" {
static int emptyCharProc(wvParseStruct*, U16, U8, U16) { return 0; }
static int emptySpecCharProc(wvParseStruct*, U16, CHP*) { return 0; }
static int emptyElementProc(wvParseStruct*, wvTag, void*, int) { return 0; }
static int emptyDocProc(wvParseStruct*, wvTag) { return 0; }
}

// The bare walk, run in the child started with --walk (by path) or
// --walk-memory (over memory copies of the streams, as the converter reads
// them).  Returns the exit status: 0 walked, 3 refused by the library.
int walkFile(const char* path, bool fromMemory) {
    wvInit();
    wvParseStruct ps;
    std::memset(&ps, 0, sizeof ps);
    std::string mutablePath(path);
    const wordStreams::MappedFile mapped = fromMemory ? wordStreams::mapFile(path) : nullptr;
    const int refused = mapped ? wvInitParser_gsf(&ps, mapped.get()) : wvInitParser(&ps, mutablePath.data());
    if (refused != 0) {
        wvOLEFree(&ps);
        std::fprintf(stderr, "the Word library refused %s\n", path);
        return 3;
    }
    if (fromMemory) wordStreams::readStreamsFromMemory(&ps);
    wvSetCharHandler(&ps, emptyCharProc);
    wvSetSpecialCharHandler(&ps, emptySpecCharProc);
    wvSetElementHandler(&ps, emptyElementProc);
    wvSetDocumentHandler(&ps, emptyDocProc);
    wvText(&ps);
    wvOLEFree(&ps);
    return 0;
}

struct RunResult {
    bool started = false;
    int exitStatus = -1;  // valid when the child exited normally
    int signal = 0;       // the signal that ended the child, or 0
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    long peakKb = 0;

    bool succeeded() const { return started && signal == 0 && exitStatus == 0; }
};

std::string describe(const RunResult& r) {
    if (!r.started) return "could not be started";
    if (r.signal != 0) return std::string("ended by signal ") + strsignal(r.signal);
    return "ended with status " + std::to_string(r.exitStatus);
}

// Every child gets this environment and no other: its size moves the
// stack, and a variable may change what a library does.
char* const kChildEnvironment[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("LC_ALL=C"),
                                   nullptr};

double secondsOf(const struct timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// Runs argv[0] with its arguments, standard output and error going to
// outputPath, with a CPU-time limit so that a looping child cannot stall
// the benchmark.
RunResult runChild(const std::vector<std::string>& args, const std::string& outputPath,
                   rlim_t cpuLimitSeconds) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    RunResult result;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        const int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        const struct rlimit cpu = {cpuLimitSeconds, cpuLimitSeconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        // As setarch -R: the same addresses in every run.
        personality(ADDR_NO_RANDOMIZE);
        execve(argv[0], argv.data(), kChildEnvironment);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    pid_t done;
    do {
        done = wait4(pid, &status, 0, &usage);
    } while (done < 0 && errno == EINTR);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (done != pid) return result;
    result.started = true;
    result.peakKb = usage.ru_maxrss;
    result.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// A folder of our own under $TMPDIR (or /tmp), removed with its contents.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lekvano-bench-XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempDir() {
        if (m_path.empty()) return;
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

struct Options {
    std::string lekvano;
    std::string earlier;  // another converter measured in the same rounds
    int runs = 11;
    rlim_t cpuLimit = 600;
    bool batch = false;
    long folderEntries = 0;  // --folder: the entries of the full folder
    std::vector<std::string> files;
};

// The converter is built at the top of the build folder, one level above
// this program's own folder.
std::string defaultLekvano(const std::string& self) {
    const fs::path dir = fs::path(self).parent_path();
    for (const fs::path& candidate : {dir.parent_path() / "lekvano", dir / "lekvano"}) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return (dir.parent_path() / "lekvano").string();
}

std::string selfPath() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

void usage() {
    std::fprintf(stderr,
                 "usage: bench_convert [--lekvano PATH] [--earlier PATH] [--runs N] [--cpu-limit SECONDS] [--batch]\n"
                 "                     FILE.doc...\n"
                 "       bench_convert [--lekvano PATH] [--earlier PATH] [--runs N] --folder ENTRIES FILE.doc...\n"
                 "       bench_convert --walk FILE.doc\n"
                 "       bench_convert --walk-memory FILE.doc\n");
}

bool parseOptions(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--lekvano" && hasValue) {
            opt.lekvano = argv[++i];
        } else if (a == "--earlier" && hasValue) {
            opt.earlier = argv[++i];
        } else if (a == "--runs" && hasValue) {
            opt.runs = std::atoi(argv[++i]);
            if (opt.runs < 1 || opt.runs > 100) return false;
        } else if (a == "--cpu-limit" && hasValue) {
            const long v = std::atol(argv[++i]);
            if (v < 1) return false;
            opt.cpuLimit = static_cast<rlim_t>(v);
        } else if (a == "--batch") {
            opt.batch = true;
        } else if (a == "--folder" && hasValue) {
            opt.folderEntries = std::atol(argv[++i]);
            if (opt.folderEntries < 1) return false;
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else {
            opt.files.push_back(a);
        }
    }
    return !opt.files.empty();
}

// What one child cost.
struct Cost {
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    long peakKb = 0;

    void add(const RunResult& r) {
        seconds += r.seconds;
        cpuSeconds += r.cpuSeconds;
        peakKb = std::max(peakKb, r.peakKb);
    }
};

// The legs of a round: the walks, the conversion and, with --earlier, the
// other converter's conversion.
enum Leg { kPathWalk, kMemoryWalk, kConversion, kEarlier, kLegs };

int legsOf(const Options& opt) { return opt.earlier.empty() ? kEarlier : kLegs; }

// One round: the walks and the conversion run back to back, in an order
// that rotates from round to round, so that all see the same state of the
// machine.
struct Round {
    Cost legs[kLegs];
};

struct Row {
    std::string name;
    uintmax_t bytes = 0;
    size_t files = 1;
    std::vector<Round> rounds;
    bool earlier = false;               // whether the rounds have the kEarlier leg
    int failedRuns[kLegs] = {0, 0, 0, 0};  // --batch only
    std::string failure;                // empty when every run succeeded
};

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

template <typename Field>
double medianOf(const std::vector<Round>& rounds, Field field) {
    std::vector<double> values;
    for (const Round& r : rounds) values.push_back(field(r));
    return median(values);
}

// The conversion, checked for a written RTF file.
RunResult runConversion(const std::string& converter, const Options& opt, const TempDir& dir,
                        const std::string& input, std::string& failure) {
    const std::string output = dir.path() + "/output.rtf";
    std::error_code ec;
    fs::remove(output, ec);
    const RunResult r = runChild({converter, input, output}, dir.path() + "/lekvano.out", opt.cpuLimit);
    if (!r.succeeded())
        failure = "conversion " + describe(r);
    else if (!fs::exists(output, ec) || fs::file_size(output, ec) == 0)
        failure = "conversion wrote no RTF file";
    return r;
}

// One leg over one input; the failure names what went wrong, empty if
// nothing did.
RunResult runLeg(Leg leg, const std::string& self, const Options& opt, const TempDir& dir,
                 const std::string& input, std::string& failure) {
    if (leg == kConversion) return runConversion(opt.lekvano, opt, dir, input, failure);
    if (leg == kEarlier) return runConversion(opt.earlier, opt, dir, input, failure);
    const char* flag = leg == kPathWalk ? "--walk" : "--walk-memory";
    const RunResult r = runChild({self, flag, input}, dir.path() + "/walk.out", opt.cpuLimit);
    if (!r.succeeded()) failure = std::string(leg == kPathWalk ? "walk " : "memory walk ") + describe(r);
    return r;
}

// Copies of the files in the temporary folder (the converter writes next
// to its input); empty when one cannot be copied.
std::vector<std::string> copyInputs(const std::vector<std::string>& files, const TempDir& dir, std::string& failure) {
    std::vector<std::string> inputs;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string input = dir.path() + "/input" + std::to_string(i) + ".doc";
        std::error_code ec;
        fs::copy_file(files[i], input, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            failure = "cannot copy " + files[i] + ": " + ec.message();
            return {};
        }
        inputs.push_back(input);
    }
    return inputs;
}

// A first, unrecorded round fills the page cache and the dynamic loader's
// caches; then --runs recorded rounds.  Each leg runs every input in turn.
// Outside --batch the first failed run ends the row.
void measure(const std::string& self, const std::vector<std::string>& files, const Options& opt,
             const TempDir& dir, Row& row) {
    const std::vector<std::string> inputs = copyInputs(files, dir, row.failure);
    if (inputs.empty()) return;
    const int legs = legsOf(opt);
    row.earlier = legs == kLegs;
    for (int round = 0; round <= opt.runs; ++round) {
        // Files written back to disk meanwhile (a build's, an earlier
        // round's) slow the legs that write files themselves, the
        // conversions: each round starts with nothing left to write.
        sync();
        Round result;
        for (int step = 0; step < legs; ++step) {
            const Leg leg = static_cast<Leg>((step + round) % legs);
            for (const std::string& input : inputs) {
                std::string failure;
                const RunResult r = runLeg(leg, self, opt, dir, input, failure);
                if (!failure.empty() && !opt.batch) {
                    row.failure = failure;
                    return;
                }
                if (!failure.empty() && round > 0) row.failedRuns[leg]++;
                result.legs[leg].add(r);
            }
        }
        if (round > 0) row.rounds.push_back(result);
    }
}

double mb(long kb) { return kb / 1024.0; }

// Medians over the rounds; each ratio is the median of the rounds' ratios.
struct Summary {
    Cost legs[kLegs];
    double wallToPath, cpuToPath, wallToMemory, cpuToMemory;
    // With --earlier: that converter's ratios, and the conversion's to it.
    double earlierWallToPath = 0, earlierWallToMemory = 0, wallToEarlier = 0, cpuToEarlier = 0;
};

Summary summarize(const Row& row) {
    Summary s;
    for (int leg = 0; leg < kLegs; ++leg) {
        s.legs[leg].seconds = medianOf(row.rounds, [leg](const Round& r) { return r.legs[leg].seconds; });
        s.legs[leg].cpuSeconds = medianOf(row.rounds, [leg](const Round& r) { return r.legs[leg].cpuSeconds; });
        s.legs[leg].peakKb = static_cast<long>(
            medianOf(row.rounds, [leg](const Round& r) { return double(r.legs[leg].peakKb); }));
    }
    auto ratio = [&row](Leg leg, Leg floor, bool cpu) {
        return medianOf(row.rounds, [leg, floor, cpu](const Round& r) {
            const Cost& c = r.legs[leg];
            const Cost& f = r.legs[floor];
            return cpu ? c.cpuSeconds / f.cpuSeconds : c.seconds / f.seconds;
        });
    };
    s.wallToPath = ratio(kConversion, kPathWalk, false);
    s.cpuToPath = ratio(kConversion, kPathWalk, true);
    s.wallToMemory = ratio(kConversion, kMemoryWalk, false);
    s.cpuToMemory = ratio(kConversion, kMemoryWalk, true);
    if (row.earlier) {
        s.earlierWallToPath = ratio(kEarlier, kPathWalk, false);
        s.earlierWallToMemory = ratio(kEarlier, kMemoryWalk, false);
        s.wallToEarlier = ratio(kConversion, kEarlier, false);
        s.cpuToEarlier = ratio(kConversion, kEarlier, true);
    }
    return s;
}

const char* verdict(double ratio, double goal) { return ratio <= goal ? "met" : "NOT met"; }

void printRow(const Row& row) {
    std::printf("%s (%ju bytes", row.name.c_str(), row.bytes);
    if (row.files > 1) std::printf(" in %zu files", row.files);
    std::printf(")");
    if (!row.failure.empty()) {
        std::printf(": FAILED (%s)\n", row.failure.c_str());
        return;
    }
    const Summary s = summarize(row);
    std::printf(", medians of %zu rounds\n", row.rounds.size());
    static const char* const kNames[kLegs] = {"walk by path:", "walk from memory:", "whole conversion:",
                                              "earlier converter:"};
    for (int leg = 0; leg < (row.earlier ? kLegs : kEarlier); ++leg) {
        std::printf("  %-18s %8.3f s wall %8.3f s CPU   peak %8.1f MB", kNames[leg], s.legs[leg].seconds,
                    s.legs[leg].cpuSeconds, mb(s.legs[leg].peakKb));
        if (row.failedRuns[leg] > 0) std::printf("   (%d runs failed)", row.failedRuns[leg]);
        std::printf("\n");
    }
    std::printf("  to walk by path:    wall %5.2f  CPU %5.2f   goal wall <= %.2f: %s\n", s.wallToPath, s.cpuToPath,
                kMaxPathRatio, verdict(s.wallToPath, kMaxPathRatio));
    std::printf("  to walk from memory: wall %5.2f  CPU %5.2f   goal wall <= %.2f: %s\n", s.wallToMemory,
                s.cpuToMemory, kMaxMemoryRatio, verdict(s.wallToMemory, kMaxMemoryRatio));
    if (row.earlier)
        std::printf("  earlier converter:  wall %5.2f to walk by path, %5.2f to walk from memory;"
                    " conversion / earlier: wall %5.2f  CPU %5.2f\n",
                    s.earlierWallToPath, s.earlierWallToMemory, s.wallToEarlier, s.cpuToEarlier);
}

void printSummary(const std::vector<Row>& rows) {
    std::printf("\n%-24s %9s %9s %9s %9s %9s %9s %7s %7s %7s %7s %8s %8s %8s\n", "file", "path s", "path cpu",
                "mem s", "mem cpu", "conv s", "conv cpu", "w/path", "c/path", "w/mem", "c/mem", "path MB",
                "mem MB", "conv MB");
    for (const Row& r : rows) {
        if (!r.failure.empty()) {
            std::printf("%-24s FAILED\n", r.name.c_str());
            continue;
        }
        const Summary s = summarize(r);
        std::printf("%-24s %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %7.2f %7.2f %7.2f %7.2f %8.1f %8.1f %8.1f\n",
                    r.name.c_str(), s.legs[kPathWalk].seconds, s.legs[kPathWalk].cpuSeconds,
                    s.legs[kMemoryWalk].seconds, s.legs[kMemoryWalk].cpuSeconds, s.legs[kConversion].seconds,
                    s.legs[kConversion].cpuSeconds, s.wallToPath, s.cpuToPath, s.wallToMemory, s.cpuToMemory,
                    mb(s.legs[kPathWalk].peakKb), mb(s.legs[kMemoryWalk].peakKb), mb(s.legs[kConversion].peakKb));
    }
    if (rows.empty() || !rows.front().earlier) return;
    std::printf("\n%-24s %9s %9s %7s %7s %7s %7s %8s\n", "file", "earlier s", "earl cpu", "e/path", "e/mem",
                "w/earl", "c/earl", "earl MB");
    for (const Row& r : rows) {
        if (!r.failure.empty()) continue;
        const Summary s = summarize(r);
        std::printf("%-24s %9.3f %9.3f %7.2f %7.2f %7.2f %7.2f %8.1f\n", r.name.c_str(), s.legs[kEarlier].seconds,
                    s.legs[kEarlier].cpuSeconds, s.earlierWallToPath, s.earlierWallToMemory, s.wallToEarlier,
                    s.cpuToEarlier, mb(s.legs[kEarlier].peakKb));
    }
}

// --folder: one conversion in a folder that holds nothing else against
// the same conversion in a folder of opt.folderEntries other entries, the
// output written beside the input as the folder recipe does; with
// --earlier, the other converter in the same rounds.  The legs rotate from
// round to round; each converter's ratio is the median of its rounds'
// ratios, and a run's cost should not grow with its folder.
constexpr double kMaxFolderRatio = 1.3;

bool fillFolder(const std::string& folder, long entries) {
    char name[32];
    for (long i = 0; i < entries; ++i) {
        std::snprintf(name, sizeof name, "/entry%07ld", i);
        const int fd = open((folder + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        close(fd);
    }
    return true;
}

bool measureFolder(const std::string& file, const Options& opt, const TempDir& dir) {
    const std::string folders[2] = {dir.path() + "/empty", dir.path() + "/full"};
    std::error_code ec;
    for (const std::string& folder : folders) {
        fs::create_directory(folder, ec);
        fs::copy_file(file, folder + "/in.doc", fs::copy_options::overwrite_existing, ec);
        if (ec) return false;
    }
    if (!fillFolder(folders[1], opt.folderEntries)) return false;
    std::vector<std::string> converters = {opt.lekvano};
    if (!opt.earlier.empty()) converters.push_back(opt.earlier);
    const size_t legs = 2 * converters.size();
    // [converter][folder] per round
    std::vector<std::vector<RunResult>> rounds;
    for (int round = 0; round <= opt.runs; ++round) {
        sync();
        std::vector<RunResult> result(legs);
        for (size_t step = 0; step < legs; ++step) {
            const size_t leg = (step + round) % legs;
            const std::string& folder = folders[leg % 2];
            result[leg] = runChild({converters[leg / 2], folder + "/in.doc"}, dir.path() + "/lekvano.out",
                                   opt.cpuLimit);
            fs::remove(folder + "/in.rtf", ec);
            if (!result[leg].succeeded()) return false;
        }
        if (round > 0) rounds.push_back(result);
    }
    std::printf("%s in a folder of %ld entries against an empty one, medians of %zu rounds\n",
                fs::path(file).filename().c_str(), opt.folderEntries, rounds.size());
    for (size_t c = 0; c < converters.size(); ++c) {
        std::vector<double> wall[2], cpu[2], wallRatio, cpuRatio;
        for (const std::vector<RunResult>& r : rounds) {
            for (int f = 0; f < 2; ++f) {
                wall[f].push_back(r[2 * c + f].seconds);
                cpu[f].push_back(r[2 * c + f].cpuSeconds);
            }
            wallRatio.push_back(r[2 * c + 1].seconds / r[2 * c].seconds);
            cpuRatio.push_back(r[2 * c + 1].cpuSeconds / r[2 * c].cpuSeconds);
        }
        std::printf("  %-9s empty %7.3f s wall %7.3f s CPU   full %7.3f s wall %7.3f s CPU"
                    "   full/empty wall %5.2f CPU %5.2f   goal CPU <= %.2f: %s\n",
                    c == 0 ? "converter" : "earlier", median(wall[0]), median(cpu[0]), median(wall[1]),
                    median(cpu[1]), median(wallRatio), median(cpuRatio), kMaxFolderRatio,
                    verdict(median(cpuRatio), kMaxFolderRatio));
    }
    fs::remove_all(folders[1], ec);
    return true;
}

std::string loadAverage() {
    std::string text;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[128];
        if (std::fgets(line, sizeof line, f)) text = line;
        std::fclose(f);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text.empty() ? "unknown" : text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--walk") == 0) return walkFile(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--walk-memory") == 0) return walkFile(argv[2], true);

    Options opt;
    if (!parseOptions(argc, argv, opt)) {
        usage();
        return 2;
    }
    const std::string self = selfPath();
    if (self.empty()) {
        std::fprintf(stderr, "cannot find this program's own path\n");
        return 2;
    }
    if (opt.lekvano.empty()) opt.lekvano = defaultLekvano(self);

    TempDir dir;
    if (!dir.ok()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 2;
    }
    std::printf("converter: %s\n", opt.lekvano.c_str());
    if (!opt.earlier.empty()) std::printf("earlier converter: %s\n", opt.earlier.c_str());
    std::printf("children: no address randomisation, environment PATH=/usr/bin:/bin LC_ALL=C\n");
    std::printf("load average at the start: %s\n\n", loadAverage().c_str());

    if (opt.folderEntries > 0) {
        bool ok = true;
        for (const std::string& file : opt.files) {
            if (!measureFolder(file, opt, dir)) {
                std::printf("%s: FAILED in the folder row\n", file.c_str());
                ok = false;
            }
        }
        std::printf("\nload average at the end: %s\n", loadAverage().c_str());
        return ok ? 0 : 1;
    }

    std::vector<std::vector<std::string>> groups;
    if (opt.batch)
        groups.push_back(opt.files);
    else
        for (const std::string& file : opt.files) groups.push_back({file});

    std::vector<Row> rows;
    bool allOk = true;
    for (const std::vector<std::string>& group : groups) {
        Row row;
        row.files = group.size();
        row.name = opt.batch ? "batch" : fs::path(group.front()).filename().string();
        for (const std::string& file : group) {
            std::error_code ec;
            row.bytes += fs::file_size(file, ec);
            if (ec) row.failure = "cannot read " + file;
        }
        if (row.failure.empty() && access(opt.lekvano.c_str(), X_OK) != 0)
            row.failure = "no lekvano binary at " + opt.lekvano;
        if (row.failure.empty() && !opt.earlier.empty() && access(opt.earlier.c_str(), X_OK) != 0)
            row.failure = "no converter at " + opt.earlier;
        if (row.failure.empty()) measure(self, group, opt, dir, row);
        allOk = allOk && row.failure.empty();
        printRow(row);
        std::fflush(stdout);
        rows.push_back(row);
    }
    if (rows.size() > 1) printSummary(rows);
    std::printf("\nload average at the end: %s\n", loadAverage().c_str());
    return allOk ? 0 : 1;
}
