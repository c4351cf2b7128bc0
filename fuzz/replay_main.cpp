// The entry point of a fuzz target built as a plain program, with any compiler: runs the
// target's LLVMFuzzerTestOneInput once over every file named on the command line, and over
// every file of each folder named (sorted, not recursive). The test command replays the seeds
// and fuzz/regressions/ this way, so a target that no longer builds, or an old finding that
// comes back, fails wherever the tests run, with libFuzzer at hand or not.
//
// As a fuzzing run would, it fails on a crash or sanitizer report (the process dies), on an
// input that takes longer than the time limit (10 s), and on an allocation of 2 GiB or more;
// it refuses an empty list of inputs too, which would prove nothing.
//
//     replay_fuzz_walk [-timeout=SECONDS] FILE_OR_FOLDER...
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputs_of(const std::filesystem::path& arg) {
    std::vector<std::filesystem::path> out;
    if (std::filesystem::is_directory(arg)) {
        for (const auto& entry : std::filesystem::directory_iterator(arg)) {
            const std::string name = entry.path().filename().string();
            // Notes beside the inputs (README.md) and hidden files are no inputs.
            if (entry.is_regular_file() && name.front() != '.' && !name.ends_with(".md")) {
                out.push_back(entry.path());
            }
        }
        std::sort(out.begin(), out.end());
    } else {
        out.push_back(arg);
    }
    return out;
}

}  // namespace

// Under AddressSanitizer an allocation of 2 GiB or more is reported and ends the process, as
// -malloc_limit_mb=2048 does in a fuzzing run. Elsewhere main() caps the address space at
// 4 GiB instead, so that such an allocation fails: std::bad_alloc, which the targets do not
// catch, ends the process too.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=2048";
}

int main(int argc, char** argv) {
    unsigned timeout = 10;
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("-timeout=")) {
            timeout = static_cast<unsigned>(std::stoul(std::string(arg.substr(9))));
        } else {
            for (auto& path : inputs_of(std::string(arg))) {
                inputs.push_back(std::move(path));
            }
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
#ifndef __SANITIZE_ADDRESS__
    const rlim_t address_space = rlim_t{4096} << 20;
    const rlimit limit{address_space, address_space};
    setrlimit(RLIMIT_AS, &limit);
#endif
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 2;
        }
        const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replay: %s\n", path.c_str());
        // The default action of SIGALRM ends the process: a hang fails the replay.
        alarm(timeout);
        LLVMFuzzerTestOneInput(data.data(), data.size());
        alarm(0);
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
