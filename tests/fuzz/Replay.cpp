// Runs a fuzz target's entry over every file of the folders given: the inputs it once failed
// on, kept as regression cases, and its seeds. A fault aborts the run.
//   <target>_replay [--passes N] folder...
// With several passes the inputs run again and again in one process, and the resident memory
// after each pass is printed: a target that keeps something per input grows from pass to pass.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    int passes = 1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--passes") == 0) {
        passes = std::atoi(argv[2]);
        first = 3;
    }
    if (passes < 1 || first >= argc) {
        std::fprintf(stderr, "usage: %s [--passes N] folder...\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<char>> inputs;
    for (int i = first; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (int pass = 1; pass <= passes; ++pass) {
        for (const std::vector<char>& bytes : inputs)
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        if (passes > 1)
            std::printf("pass %d: resident %ld KB\n", pass, residentKilobytes());
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
