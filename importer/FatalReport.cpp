// The importer's fatal report: console line, catastrophe log entry, exit status 90.
#include "importer/FatalReport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/keyed/KeyedFile.h"

namespace qzload {

namespace {

struct StatusMeaning {
    int16_t status;
    const char* meaning;
};

// The statuses a sysop is likely to meet, in words.
constexpr StatusMeaning STATUS_MEANINGS[] = {
    {keyed::STATUS_INVALID_OPERATION, "invalid operation"},
    {keyed::STATUS_IO_ERROR, "I/O error"},
    {keyed::STATUS_FILE_NOT_OPEN, "file not open"},
    {keyed::STATUS_KEY_NOT_FOUND, "key not found"},
    {keyed::STATUS_DUPLICATE_KEY, "duplicate key"},
    {keyed::STATUS_INVALID_KEY_NUMBER, "invalid key number"},
    {keyed::STATUS_INVALID_POSITIONING, "invalid positioning"},
    {keyed::STATUS_END_OF_FILE, "end of file"},
    {keyed::STATUS_FILE_NOT_FOUND, "file not found"},
    {keyed::STATUS_DISK_FULL, "disk full"},
    {keyed::STATUS_BAD_RECORD_LENGTH, "record length does not match"},
    {keyed::STATUS_NOT_A_KEYED_FILE, "not a keyed file"},
};

const char* statusMeaning(int16_t status) {
    for (const auto& entry : STATUS_MEANINGS)
        if (entry.status == status) return entry.meaning;
    return "record manager error";
}

// Appends one dated line to the catastrophe log; false if the log could not be written.
bool appendToLog(const char* operation, int16_t status, const char* fileName) {
    // The log lies in the board's data directory, whose files are their owner's alone.
    const int fd = ::open(CATASTROPHE_LOG, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::FILE* log = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (!log) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(log, "%s QZLOAD %s failed, status %d (%s), file %s\n", stamp, operation, status,
                 statusMeaning(status), fileName);
    return std::fclose(log) == 0;
}

}  // namespace

void fatalReport(const char* operation, int16_t status, const char* fileName) {
    if (!operation) operation = "?";
    if (!fileName) fileName = "";
    std::fflush(stdout);
    std::fprintf(stderr, "QZLOAD: fatal record manager error: %s failed, status %d (%s), file %s\n",
                 operation, status, statusMeaning(status), fileName);
    if (!appendToLog(operation, status, fileName))
        std::fprintf(stderr, "QZLOAD: could not append to %s: %s\n", CATASTROPHE_LOG,
                     std::strerror(errno));
    std::exit(FATAL_EXIT_STATUS);
}

}  // namespace qzload
