// A plain driver for a fuzz target's entry point, built by any compiler into
// the ordinary test build: it feeds every file below the folders it is given
// to LLVMFuzzerTestOneInput, each in a child process under a time and a
// memory limit, so that a fault that fuzzing once found is looked for again
// on every machine.
//
//   replay_<target> FOLDER... [--library-faults FOLDER...]
//
// Seeds and kept findings must go through without the child crashing, being
// killed or failing a sanitizer check.  Folders after --library-faults hold
// files on which a library we do not own crashes, loops or asks for
// gigabytes; of those only a bounded end is asked, whatever it is.  A folder
// that does not exist holds no input; notes (*.md) are no input.  Finding
// no input at all fails, since then the folders were named wrong.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz_tmp.h"
#include "supervise.h"

#include "../tests/common/file_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{

namespace fs = std::filesystem;

// Generous for a seed under the sanitizers; a library fault that loops is
// cut short sooner.
const SupervisedLimits kInputLimits = {120, 2ULL << 30};
const SupervisedLimits kLibraryFaultLimits = {5, 1ULL << 30};

std::vector<std::string> inputsBelow(const std::string& folder)
{
    std::vector<std::string> inputs;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() != ".md")
            inputs.push_back(it->path().string());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

const char* endName(SupervisedEnd end)
{
    switch (end)
    {
    case SUPERVISED_RETURNED: return "returned a failure";
    case SUPERVISED_CRASHED: return "crashed";
    case SUPERVISED_TIMED_OUT: return "ran past its time";
    case SUPERVISED_TOO_BIG: return "grew past its memory";
    default: return "could not be started";
    }
}

// True when the input went through as it must.
bool replay(const std::string& path, bool libraryFault, const fs::path& scratch)
{
    // A sanitizer build's child runs the exit handlers, which take the
    // (empty) scratch folder away; the next input needs it again.
    std::error_code ignored;
    fs::create_directories(scratch, ignored);

    const std::string bytes = readBinary(path);
    const SupervisedResult r = runSupervised(
        [&bytes](SupervisedProgress&) {
            return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size());
        },
        libraryFault ? kLibraryFaultLimits : kInputLimits);
    const bool clean = r.end == SUPERVISED_RETURNED && r.code == 0;
    if (clean || (libraryFault && r.end != SUPERVISED_NOT_STARTED))
        return true;
    std::printf("FAILED %s: the entry point %s\n", path.c_str(), endName(r.end));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // The scratch folder is made here, before the children share it.
    const fs::path scratch = fs::path(fuzz::scratchPath("x")).parent_path();

    bool libraryFaults = false;
    int inputs = 0;
    int failures = 0;
    for (int i = 1; i < argc; i++)
    {
        if (std::string(argv[i]) == "--library-faults")
        {
            libraryFaults = true;
            continue;
        }
        for (const std::string& path : inputsBelow(argv[i]))
        {
            inputs++;
            if (!replay(path, libraryFaults, scratch))
                failures++;
        }
    }

    // Whatever a killed child left behind goes with the folder.
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    std::printf("%d input(s) replayed, %d failed\n", inputs, failures);
    // No input at all means the folders were named wrong.
    return inputs > 0 && failures == 0 ? 0 : 1;
}
