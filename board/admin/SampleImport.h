// The sample question sets that `bbshost init` imports, and running a companion program
// (QZLOAD) with an argument vector, never through a shell.
#pragma once

#include <string>
#include <vector>

namespace server {

struct SampleSet {
    const char* fileName;  // in the data/ folder next to the binaries
    int room;              // 0..9: imported into questionFileName(room)
};

// general, science, geography, history, computing into rooms 0 to 4.
const std::vector<SampleSet>& sampleSets();

// Runs `arguments[0]` (a path) with the arguments, in the folder `workingFolder`, its output
// and errors appended to the file `outputPath`. Returns the exit status (128 + signal when
// killed), or -1 with `cause` when it cannot be started.
int runProgram(const std::vector<std::string>& arguments, const std::string& workingFolder,
               const std::string& outputPath, std::string& cause);

}  // namespace server
