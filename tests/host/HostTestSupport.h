// Helpers of the host's tests: an environment that keeps what the host gives it and turns fatal
// reports into exceptions, and a temporary file.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/HostCore.h"

namespace hosttest {

struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class RecordingEnvironment : public host::Environment {
public:
    void deliver(int channel, std::string_view text) override {
        delivered.push_back(std::to_string(channel) + ":" + std::string(text));
    }
    void console(std::string_view line) override { consoleLines.emplace_back(line); }
    void channelMark(int channel, char mark) override { marks.emplace_back(channel, mark); }
    int64_t now() override { return clock; }
    [[noreturn]] void fatal(std::string_view text) override { throw Fatal(std::string(text)); }

    std::vector<std::string> delivered;  // "<channel>:<text>"
    std::vector<std::string> consoleLines;
    std::vector<std::pair<int, char>> marks;
    int64_t clock = 1'000'000;
};

// A file in the temporary folder, removed at the end of the scope.
class TempFile {
public:
    TempFile(const std::string& name, const std::string& content)
        : path_((std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid())))
                    .string()) {
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace hosttest
