// Measures a whole conversion against a bare walk of the Word library over
// the same file.
//
//   bench_convert [--lekvano PATH] [--runs N] [--cpu-limit SECONDS] FILE.doc...
//
// For every file it runs, each in a child process of its own:
//   walk        this program again with --walk: wvInit, wvInitParser, empty
//               character/special-character/element/document callbacks,
//               wvText, wvOLEFree;
//   conversion  the lekvano binary on a copy of the file in a temporary
//               folder (lekvano writes its temporary RTF next to the input).
// Both children are started the same way (fork and exec), so both pay for
// process start-up and library loading.  Wall time is taken with a steady
// clock around fork and wait4, peak memory from wait4's ru_maxrss.  The two
// run as a pair, one right after the other, in alternating order, --runs
// rounds after one unrecorded round; the medians of the rounds' times, of
// their ratios and of the peaks are reported.  A shared machine slows both
// runs of a round alike, so the median ratio holds better than either time.
// The program prints the figures and asserts nothing about them.  Its exit
// status is 1 when a walk or a conversion failed, 2 on a usage error.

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

namespace fs = std::filesystem;

namespace {

// Goal of the conversion's time against the bare walk's.
constexpr double kMaxTimeRatio = 1.10;

extern "C" {
static int emptyCharProc(wvParseStruct*, U16, U8, U16) { return 0; }
static int emptySpecCharProc(wvParseStruct*, U16, CHP*) { return 0; }
static int emptyElementProc(wvParseStruct*, wvTag, void*, int) { return 0; }
static int emptyDocProc(wvParseStruct*, wvTag) { return 0; }
}

// The bare walk, run in the child started with --walk.  Returns the exit
// status: 0 walked, 3 refused by the library.
int walkFile(const char* path) {
    wvInit();
    wvParseStruct ps;
    std::memset(&ps, 0, sizeof ps);
    std::string mutablePath(path);
    if (wvInitParser(&ps, mutablePath.data()) != 0) {
        wvOLEFree(&ps);
        std::fprintf(stderr, "the Word library refused %s\n", path);
        return 3;
    }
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
    long peakKb = 0;

    bool succeeded() const { return started && signal == 0 && exitStatus == 0; }
};

std::string describe(const RunResult& r) {
    if (!r.started) return "could not be started";
    if (r.signal != 0) return std::string("ended by signal ") + strsignal(r.signal);
    return "ended with status " + std::to_string(r.exitStatus);
}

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
        execv(argv[0], argv.data());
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
    int runs = 11;
    rlim_t cpuLimit = 600;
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
                 "usage: bench_convert [--lekvano PATH] [--runs N] [--cpu-limit SECONDS] FILE.doc...\n"
                 "       bench_convert --walk FILE.doc\n");
}

bool parseOptions(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--lekvano" && hasValue) {
            opt.lekvano = argv[++i];
        } else if (a == "--runs" && hasValue) {
            opt.runs = std::atoi(argv[++i]);
            if (opt.runs < 1 || opt.runs > 100) return false;
        } else if (a == "--cpu-limit" && hasValue) {
            const long v = std::atol(argv[++i]);
            if (v < 1) return false;
            opt.cpuLimit = static_cast<rlim_t>(v);
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else {
            opt.files.push_back(a);
        }
    }
    return !opt.files.empty();
}

// One round: a walk and a conversion run back to back, in alternating
// order from round to round, so that both see the same state of the machine.
struct Pair {
    double walkSeconds = 0.0;
    double conversionSeconds = 0.0;
    long walkPeakKb = 0;
    long conversionPeakKb = 0;
};

struct Row {
    std::string name;
    uintmax_t bytes = 0;
    std::vector<Pair> pairs;
    std::string failure;  // empty when every run succeeded
};

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

template <typename Field>
std::vector<double> column(const std::vector<Pair>& pairs, Field field) {
    std::vector<double> out;
    for (const Pair& p : pairs) out.push_back(field(p));
    return out;
}

// The conversion on a copy of the file in the temporary folder, checked for
// a written RTF file.
RunResult runConversion(const Options& opt, const TempDir& dir, const std::string& input, std::string& failure) {
    const std::string output = dir.path() + "/output.rtf";
    std::error_code ec;
    fs::remove(output, ec);
    const RunResult r = runChild({opt.lekvano, input, output}, dir.path() + "/lekvano.out", opt.cpuLimit);
    if (!r.succeeded())
        failure = "conversion " + describe(r);
    else if (!fs::exists(output, ec) || fs::file_size(output, ec) == 0)
        failure = "conversion wrote no RTF file";
    return r;
}

// A first, unrecorded round fills the page cache and the dynamic loader's
// caches; then --runs recorded rounds.  The first failed run ends the row.
void measure(const std::string& self, const std::string& file, const Options& opt, const TempDir& dir, Row& row) {
    const std::string input = dir.path() + "/input.doc";
    std::error_code ec;
    fs::copy_file(file, input, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        row.failure = "cannot copy the file: " + ec.message();
        return;
    }
    for (int round = 0; round <= opt.runs; ++round) {
        Pair pair;
        for (int leg = 0; leg < 2; ++leg) {
            const bool walkNow = (leg == 0) == (round % 2 == 0);
            if (walkNow) {
                const RunResult r = runChild({self, "--walk", input}, dir.path() + "/walk.out", opt.cpuLimit);
                if (!r.succeeded()) {
                    row.failure = "walk " + describe(r);
                    return;
                }
                pair.walkSeconds = r.seconds;
                pair.walkPeakKb = r.peakKb;
            } else {
                const RunResult r = runConversion(opt, dir, input, row.failure);
                if (!row.failure.empty()) return;
                pair.conversionSeconds = r.seconds;
                pair.conversionPeakKb = r.peakKb;
            }
        }
        if (round > 0) row.pairs.push_back(pair);
    }
}

double mb(long kb) { return kb / 1024.0; }

// Medians over the rounds; the ratio is the median of each round's ratio.
struct Summary {
    double walkSeconds, conversionSeconds, ratio, walkMb, conversionMb;
};

Summary summarize(const Row& row) {
    Summary s;
    s.walkSeconds = median(column(row.pairs, [](const Pair& p) { return p.walkSeconds; }));
    s.conversionSeconds = median(column(row.pairs, [](const Pair& p) { return p.conversionSeconds; }));
    s.ratio = median(column(row.pairs, [](const Pair& p) { return p.conversionSeconds / p.walkSeconds; }));
    s.walkMb = median(column(row.pairs, [](const Pair& p) { return mb(p.walkPeakKb); }));
    s.conversionMb = median(column(row.pairs, [](const Pair& p) { return mb(p.conversionPeakKb); }));
    return s;
}

void printRow(const Row& row) {
    std::printf("%s (%ju bytes)", row.name.c_str(), row.bytes);
    if (!row.failure.empty()) {
        std::printf(": FAILED (%s)\n", row.failure.c_str());
        return;
    }
    const Summary s = summarize(row);
    std::printf(", medians of %zu paired rounds\n", row.pairs.size());
    std::printf("  bare wv walk:      %8.3f s   peak %8.1f MB\n", s.walkSeconds, s.walkMb);
    std::printf("  whole conversion:  %8.3f s   peak %8.1f MB\n", s.conversionSeconds, s.conversionMb);
    std::printf("  time ratio:        %8.2f     goal <= %.2f: %s\n", s.ratio, kMaxTimeRatio,
                s.ratio <= kMaxTimeRatio ? "met" : "NOT met");
}

void printSummary(const std::vector<Row>& rows) {
    std::printf("\n%-24s %12s %10s %10s %7s %10s %10s\n", "file", "bytes", "walk s", "conv s", "ratio", "walk MB",
                "conv MB");
    for (const Row& r : rows) {
        if (!r.failure.empty()) {
            std::printf("%-24s %12ju %10s %10s %7s %10s %10s\n", r.name.c_str(), r.bytes, "-", "-", "-", "-", "-");
            continue;
        }
        const Summary s = summarize(r);
        std::printf("%-24s %12ju %10.3f %10.3f %7.2f %10.1f %10.1f\n", r.name.c_str(), r.bytes, s.walkSeconds,
                    s.conversionSeconds, s.ratio, s.walkMb, s.conversionMb);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--walk") == 0) return walkFile(argv[2]);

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
    std::printf("converter: %s\n\n", opt.lekvano.c_str());

    std::vector<Row> rows;
    bool allOk = true;
    for (const std::string& file : opt.files) {
        Row row;
        row.name = fs::path(file).filename().string();
        std::error_code ec;
        row.bytes = fs::file_size(file, ec);
        if (ec)
            row.failure = "cannot read the file";
        else if (access(opt.lekvano.c_str(), X_OK) != 0)
            row.failure = "no lekvano binary at " + opt.lekvano;
        else
            measure(self, file, opt, dir, row);
        allOk = allOk && row.failure.empty();
        printRow(row);
        std::fflush(stdout);
        rows.push_back(row);
    }
    if (rows.size() > 1) printSummary(rows);
    return allOk ? 0 : 1;
}
