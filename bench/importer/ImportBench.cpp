// Times QZLOAD importing 32,767 pairs into an empty question file against the sqlite3 shell
// inserting the same 32,767 records into an equivalent table, one transaction per row, with the
// layer's journal mode and synchronous setting (WAL, NORMAL). Run on demand:
//   bench_importer [PAIRS [ROUNDS]]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/QuizFiles.h"

namespace fs = std::filesystem;

namespace {

// The text depends on the number alone, so the import file and the SQL script, which both build
// their rows through these two functions, hold the same questions and answers.
std::string questionText(int i) {
    return "Question number " + std::to_string(i) + ": what comes after it?";
}
// Pair 1 reads "Answer 2" and pair 32767 reads "Answer 32768": the successor is formatted as an
// int, so it need not fit the record's 16-bit number.
std::string answerText(int i) {
    return "Answer " + std::to_string(i + 1);
}

void writeImportText(const fs::path& file, int pairs) {
    std::ofstream out(file, std::ios::binary);
    for (int i = 1; i <= pairs; ++i) out << questionText(i) << "\r\n" << answerText(i) << "\r\n";
}

// The same rows as SQL for the shell: each INSERT its own (autocommitted) transaction.
void writeShellScript(const fs::path& file, int pairs) {
    std::ofstream out(file, std::ios::binary);
    // The shell runs this schema anew in each round, because main deletes the database first. The
    // INSERTs name no position, so SQLite assigns it as the row id.
    out << "PRAGMA journal_mode = WAL;\nPRAGMA synchronous = NORMAL;\n"
           "CREATE TABLE records (position INTEGER PRIMARY KEY, data BLOB NOT NULL, k0 INTEGER NOT "
           "NULL);\n"
           "CREATE UNIQUE INDEX key0 ON records (k0);\n";
    static const char HEX[] = "0123456789ABCDEF";
    for (int i = 1; i <= pairs; ++i) {
        QuestionRecord record;
        // Zeroing the whole struct gives padding and the bytes behind each string a fixed value;
        // without it the hex dump below would carry leftover stack contents.
        std::memset(&record, 0, sizeof record);
        // The cast keeps the value because main admits at most 32767 pairs, the highest int16_t.
        record.number = static_cast<int16_t>(i);
        std::strcpy(record.question, questionText(i).c_str());
        std::strcpy(record.answer, answerText(i).c_str());
        std::string hex;
        // The view gets its length explicitly, so zero bytes inside the record do not end it. Each
        // byte becomes two digits: 0x4F gives 4 and 15, hence "4F".
        for (unsigned char byte :
             std::string_view(reinterpret_cast<const char*>(&record), sizeof record)) {
            hex.push_back(HEX[byte >> 4]);
            hex.push_back(HEX[byte & 15]);
        }
        out << "INSERT INTO records (data, k0) VALUES (X'" << hex << "', " << i << ");\n";
    }
}

// Runs a program with stdin from `input` (or /dev/null) and stdout to /dev/null; returns the
// seconds it took, or a negative value when it failed.
double timedRun(const std::vector<std::string>& command, const fs::path& directory,
                const char* input) {
    // The pointers borrow the strings in `command`, which outlive the call. execvp needs the
    // closing null to find the end of the list.
    std::vector<char*> argv;
    for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    // The clock starts before fork, so process start and exit count for both programs alike.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Opened before chdir, so a relative input path would still resolve against the caller's
        // directory.
        const int in = ::open(input ? input : "/dev/null", O_RDONLY);
        const int out = ::open("/dev/null", O_WRONLY);
        // _exit skips the flush of stdio buffers copied from the parent, which could otherwise
        // print the parent's pending output twice. Status 127 reaches the parent as a failed run.
        if (in < 0 || out < 0 || chdir(directory.c_str()) != 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        execvp(argv[0], argv.data());
        // Reached only when execvp could not start the program, since it does not return on
        // success.
        _exit(127);
    }
    int status = 0;
    // A failed fork is caught before waitpid, which would take -1 to mean any child.
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

void removeDatabase(const fs::path& file) {
    // In WAL mode SQLite keeps its log and shared index in files beside the database, so they must
    // go with it for a round to start fresh.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Needs at least one value, which main ensures with one or more rounds. For an even count this
    // is the upper middle: of four values, the third smallest.
    return values[values.size() / 2];
}

constexpr char USAGE[] =
    "usage: bench_importer [PAIRS [ROUNDS]]\n"
    "  Times QZLOAD importing PAIRS question/answer pairs (1 to 32767, default 32767) into an\n"
    "  empty question file against the sqlite3 shell inserting the same rows, ROUNDS times\n"
    "  (1 to 100, default 3), and prints each round and the medians.\n";

// A whole-number argument within bounds; false for anything else ("--help" included).
bool countArgument(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    // Text such as "12x" fails because parsing stops before the end, and a number too large for
    // long fails through errno. `value` is written only on success, so the caller's default
    // survives.
    if (end == text || *end != '\0' || errno != 0 || parsed < low || parsed > high) return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    int pairs = 32767, rounds = 3;
    if (argc > 3 || (argc > 1 && !countArgument(argv[1], 1, 32767, pairs)) ||
        (argc > 2 && !countArgument(argv[2], 1, 100, rounds))) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("qzload-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    writeImportText(dir / "import.txt", pairs);
    // Both inputs are written once, outside the timed runs, and reused in each round.
    writeShellScript(dir / "inserts.sql", pairs);

    std::vector<double> qzload, shell;
    for (int round = 1; round <= rounds; ++round) {
        removeDatabase(dir / "QZMOOT00.DAT");
        std::string cause;
        if (!createQuestionFile((dir / questionFileName(0)).string(), cause)) {
            std::fprintf(stderr, "cannot create the question file: %s\n", cause.c_str());
            return 1;
        }
        // The names are relative because timedRun moves the child into `dir` before starting the
        // program.
        const double q = timedRun({QZLOAD_PATH, "import.txt", "QZMOOT00.DAT"}, dir, nullptr);
        removeDatabase(dir / "shell.db");
        const double s = timedRun({SQLITE3_PATH, "shell.db"}, dir, (dir / "inserts.sql").c_str());
        if (q < 0 || s < 0) {
            std::fprintf(stderr, "a run failed (QZLOAD %.3f, sqlite3 %.3f)\n", q, s);
            return 1;
        }
        std::printf("round %d: QZLOAD %.3f s, sqlite3 shell %.3f s, ratio %.3f\n", round, q, s,
                    q / s);
        qzload.push_back(q);
        shell.push_back(s);
    }
    // The final ratio compares the two medians and is not the median of the rounds' ratios, so it
    // may match none of the printed rounds.
    const double q = median(qzload), s = median(shell);
    std::printf(
        "%d rows, median of %d: QZLOAD %.3f s (%.0f rows/s), sqlite3 shell %.3f s (%.0f rows/s), "
        "ratio %.3f (goal <= 1.2)\n",
        pairs, rounds, q, pairs / q, s, pairs / s, q / s);
    fs::remove_all(dir);
    return 0;
}
