// The main() of a fuzz target's replay program in the normal build: it feeds every file named on
// the command line, or found in a folder named there, to LLVMFuzzerTestOneInput once, so that
// the tests run each seed input without libFuzzer. A failed check aborts, as under the fuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

// Adds `path` (a file) or the files directly inside it (a folder) in name order; false with a
// message when it is neither or cannot be read.
bool collect(const fs::path& path, std::vector<Input>& inputs) {
    std::error_code error;
    std::vector<fs::path> files;
    if (fs::is_directory(path, error)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    } else if (fs::is_regular_file(path, error)) {
        files.push_back(path);
    }
    if (error || files.empty()) {
        std::fprintf(stderr, "%s: no input files there\n", path.c_str());
        return false;
    }
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
            return false;
        }
        inputs.push_back({file.string(), std::move(bytes)});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: %s CORPUS_FOLDER_OR_FILE...\n"
                     "Runs each input once through the fuzz target's checks. This is the replay\n"
                     "build; `make fuzz` builds the libFuzzer program that takes fuzzer options.\n",
                     argv[0]);
        return 2;
    }
    // Every path is read before the target's initialisation, which may change the directory.
    std::vector<Input> inputs;
    for (int i = 1; i < argc; ++i)
        if (!collect(argv[i], inputs)) return 2;
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    // libFuzzer never passes a null pointer, not even for an empty input.
    static const uint8_t NO_BYTES[1] = {0};
    for (const Input& input : inputs) {
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.name.c_str(), input.bytes.size());
        LLVMFuzzerTestOneInput(input.bytes.empty() ? NO_BYTES : input.bytes.data(),
                               input.bytes.size());
    }
    std::fprintf(stderr, "%zu inputs replayed without a failed check\n", inputs.size());
    return 0;
}
