// The working directory, the QZLOAD run and the record reading behind the importer's tests.
#include "ImportFixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFieldBytes.h"

namespace importtest {

namespace fs = std::filesystem;

namespace {

// Tests read the layer's failures as statuses instead of ending.
void keepGoing(const char*, int16_t, const char*) {}

}  // namespace

// The handler must be in place before a test's first keyed call, so that a failed open comes back
// as null with a status to print. It lives in this process only: execv gives QZLOAD a fresh image,
// so its own fatal report still runs and can be tested.
void ImportFixture::SetUp() {
    keyed::setFailureHandler(keepGoing);
    dir_ = testsupport::makeTempFolder("qzload-test");
}

void ImportFixture::TearDown() {
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ignored;
    if (!HasFailure())
        fs::remove_all(dir_, ignored);
    else
        std::fprintf(stderr, "kept the working directory %s\n", dir_.c_str());
}

void ImportFixture::writeFile(const std::string& name, const std::string& bytes) const {
    // Names may carry directories, which ofstream does not create itself.
    fs::create_directories(path(name).parent_path());
    std::ofstream file(path(name), std::ios::binary);
    // The explicit length lets texts with NUL bytes reach the disk whole.
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << name;
}

// A missing file reads as an empty string, so a test that cares about the difference has to ask
// the filesystem.
std::string ImportFixture::readFile(const std::string& name) const {
    std::ifstream file(path(name), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void ImportFixture::createQuestionFile(const std::string& name) const {
    fs::create_directories(path(name).parent_path());
    std::string cause;
    // The leading :: picks the free function; the member of the same name would otherwise hide it.
    ASSERT_TRUE(::createQuestionFile(path(name).string(), cause)) << cause;
}

void ImportFixture::addThroughLayer(const std::string& name, int count) const {
    keyed::KeyedFile file = keyed::open(path(name).c_str(), QUESTION_RECORD_LENGTH);
    ASSERT_NE(file, nullptr) << "status " << keyed::lastStatus();
    for (int i = 0; i < count; ++i) {
        QuestionRecord record{};
        // The highest number is looked up again for each record, so the count goes on from
        // whatever the file holds: after #5, two more become #6 and #7. When obtain finds nothing,
        // numbering starts at 1.
        const int number = keyed::obtain(&record, nullptr, QUESTION_KEY_NUMBER, GET_LAST)
                               ? static_cast<int16_t>(record.number) + 1
                               : 1;
        // obtain has just filled the record with the previous question. snprintf writes only up to
        // its terminator, so without this a longer old text would leave bytes behind the new one
        // and fail the zero check in storedQuestions.
        std::memset(&record, 0, sizeof record);
        record.number = static_cast<int16_t>(number);
        std::snprintf(record.question, sizeof record.question, "Q%d", number);
        std::snprintf(record.answer, sizeof record.answer, "A%d", number);
        ASSERT_EQ(keyed::insert(&record), 1) << "status " << keyed::lastStatus();
    }
    keyed::close(file);
}

std::vector<StoredQuestion> ImportFixture::storedQuestions(const std::string& name) const {
    std::vector<StoredQuestion> stored;
    keyed::KeyedFile file = keyed::open(path(name).c_str(), QUESTION_RECORD_LENGTH);
    // An ASSERT needs a void function, so the null handle is reported here and turned into an
    // empty result on the next line.
    EXPECT_NE(file, nullptr) << "status " << keyed::lastStatus();
    if (!file) return stored;
    QuestionRecord record{};
    // The first pass asks for the lowest key and later ones for the next, until obtain finds no
    // record. The result is thus ordered by number, and callers take back() as the highest.
    for (int16_t op = keyed::OP_GET_FIRST; keyed::obtain(&record, nullptr, QUESTION_KEY_NUMBER, op);
         op = keyed::OP_GET_NEXT) {
        EXPECT_TRUE(testsupport::zeroBehindText(record.question, sizeof record.question))
            << "question " << record.number;
        EXPECT_TRUE(testsupport::zeroBehindText(record.answer, sizeof record.answer))
            << "answer " << record.number;
        stored.push_back({record.number, record.question, record.answer});
    }
    // Closed first, so that the check by path runs without this handle on the file.
    keyed::close(file);
    std::vector<std::string> problems;
    EXPECT_TRUE(keyed::checkFile(path(name).string(), problems))
        << testing::PrintToString(problems);
    return stored;
}

// Output goes to files rather than pipes, since an unread pipe could fill up and block the child
// while the parent waits for it.
RunResult ImportFixture::runQzload(const std::vector<std::string>& arguments) const {
    const fs::path outPath = dir_ / ".qzload-stdout", errPath = dir_ / ".qzload-stderr";
    // The pointers refer to the caller's strings, which outlive the call. The list is built before
    // fork, leaving the child little more than system calls.
    std::vector<char*> argv{const_cast<char*>(QZLOAD_PATH)};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the test program's exit handlers and its copied stdio buffers. Status 127
        // stands for a run that never started, apart from the 0, 1 and 90 the tests expect.
        if (out < 0 || err < 0 || chdir(dir_.c_str()) != 0) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(QZLOAD_PATH, argv.data());
        _exit(127);
    }
    RunResult result;
    int status = 0;
    // If fork or the wait fails, exitStatus stays -1, which no finished run can produce.
    if (child < 0 || waitpid(child, &status, 0) != child) return result;
    // Death by a signal becomes 128 plus its number, so a segmentation fault (11) shows as 139.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Only the file name is passed, because readFile puts the working directory in front.
    result.out = readFile(outPath.filename());
    result.err = readFile(errPath.filename());
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

std::string ImportFixture::progressOf(const RunResult& run) {
    const auto start = run.out.find("Importing questions from ");
    return start == std::string::npos ? run.out : run.out.substr(start);
}

}  // namespace importtest
