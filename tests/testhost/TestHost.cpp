// The in-process test host: a temporary board folder, a capturing environment with a manual
// clock, and the calls of the host core that a test makes on behalf of its callers.
#include "tests/testhost/TestHost.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/host/HostCore.h"
#include "platform/keyed/KeyedFile.h"
#include "records/QuizFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/testhost/MessageSignatures.h"
#include "tests/testhost/NumberedMessageFile.h"

namespace fs = std::filesystem;

namespace testhost {

// Runs the host core inside the test process and turns what it sends into items a test can
// compare. start() fills the temporary folder, enters it, resets the capturing environment and
// loads the module. Calls such as type() and advance() then pass events to the host, deliver()
// gathers the output per channel, and received() takes it away and parses it. The environment is
// one object for the whole process, so output, marks and clock belong to the host started last.
std::ostream& operator<<(std::ostream& out, const Msg& m) {
    if (m.isText()) return out << '"' << m.text << '"';
    out << '[' << m.number;
    for (const std::string& arg : m.args) out << '|' << arg;
    return out << ']';
}

// The text stays empty, as in a parsed message, because the defaulted == compares all three
// members.
Msg msg(int number, std::vector<std::string> args) {
    return Msg{number, std::move(args), {}};
}
Msg text(std::string t) {
    return Msg{-1, {}, std::move(t)};
}

std::vector<int> numbers(const std::vector<Msg>& items) {
    std::vector<int> result;
    for (const Msg& m : items)
        if (!m.isText()) result.push_back(m.number);
    return result;
}

// One scan takes the text up to a start byte, then the fields up to the next end byte. Writing S,
// | and E for the framing bytes, "hiS49|a|bEyo" gives text "hi", message 49 with arguments a and
// b, and text "yo".
std::vector<Msg> parseNumberedOutput(const std::string& output) {
    std::vector<Msg> items;
    auto addText = [&items](std::string_view piece) {
        // Two messages back to back thus get no empty text item between them.
        if (piece.empty()) return;
        if (!items.empty() && items.back().isText())
            items.back().text += piece;
        else
            items.push_back(text(std::string(piece)));
    };
    std::size_t pos = 0;
    while (pos < output.size()) {
        std::size_t start = output.find(MSG_START, pos);
        // A start that was not found passes npos on to `end`, so the one test below covers a
        // missing start and a missing end.
        std::size_t end = start == std::string::npos ? start : output.find(MSG_END, start);
        if (end == std::string::npos) {
            // The rest becomes text, including a start byte whose end has not come.
            addText(std::string_view(output).substr(pos));
            break;
        }
        addText(std::string_view(output).substr(pos, start - pos));
        std::vector<std::string> fields;
        std::string field;
        for (std::size_t i = start + 1; i < end; ++i) {
            if (output[i] == MSG_SEPARATOR) {
                fields.push_back(field);
                field.clear();
            } else {
                field += output[i];
            }
        }
        // The last field has no separator behind it. Pushing it even when empty keeps an empty
        // last argument and makes sure that fields[0] exists.
        fields.push_back(field);
        Msg m;
        m.number = std::atoi(fields[0].c_str());
        m.args.assign(fields.begin() + 1, fields.end());
        items.push_back(m);
        pos = end + 1;
    }
    return items;
}

namespace {

// The environment of the test host: output kept per channel, console lines, marks, a manual clock,
// and fatal reports turned into FatalError.
class CaptureEnvironment : public host::Environment {
public:
    // Empties everything an earlier host in this process left behind, and sets the range of
    // channels that deliver() and channelMark() accept.
    void reset(int channels, int64_t startTime) {
        output.assign(static_cast<std::size_t>(channels), {});
        marks.assign(static_cast<std::size_t>(channels), 0);
        consoleLines.clear();
        clock = startTime;
    }
    void deliver(int channel, std::string_view t) override {
        if (channel >= 0 && channel < static_cast<int>(output.size()))
            output[static_cast<std::size_t>(channel)] += t;
    }
    void console(std::string_view line) override { consoleLines.emplace_back(line); }
    void channelMark(int channel, char mark) override {
        if (channel >= 0 && channel < static_cast<int>(marks.size()))
            marks[static_cast<std::size_t>(channel)] = mark;
    }
    int64_t now() override { return clock; }
    // Throwing keeps the [[noreturn]] promise without ending the process, so a test can catch the
    // error.
    [[noreturn]] void fatal(std::string_view t) override { throw FatalError(std::string(t)); }
    std::string keyedFailureTitle() const override { return KEYED_FAILURE_TITLE; }

    std::vector<std::string> output;
    std::vector<char> marks;
    std::vector<std::string> consoleLines;
    int64_t clock = 0;
};

// One environment for the process: the host core keeps a pointer to it after a test host ends.
CaptureEnvironment& environment() {
    static CaptureEnvironment capture;
    return capture;
}

// One check after the write also covers a failed open, since a stream that did not open refuses
// the output.
void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) throw std::runtime_error("test host: cannot write " + path.string());
}

}  // namespace

struct TestHost::Impl {
    Options options;
    std::string folder;
    // Empty until start() has recorded the working directory; the destructor goes back only when
    // it is set.
    std::string previousFolder;
    std::string moduleStem;  // "QZMOOT"
    bool started = false;
    int moduleNumber = -1;
};

TestHost::TestHost(Options options) : impl_(new Impl) {
    impl_->options = std::move(options);
    if (impl_->options.modulePath.empty()) impl_->options.modulePath = QZ_TESTHOST_MODULE;
    if (impl_->options.modulePath.empty())
        throw std::runtime_error("test host: no module built (the QZMOOT target is missing)");
    impl_->moduleStem = fs::path(impl_->options.modulePath).stem().string();
    impl_->folder = testsupport::makeTempFolder("qztesthost");
    if (impl_->options.createFiles) createQuizFiles();
}

void TestHost::createQuizFiles() {
    std::vector<std::string> made;
    std::string cause;
    // The leading :: picks the free function; without it the name would find this member.
    if (!::createQuizFiles(impl_->folder, made, cause))
        throw std::runtime_error("test host: cannot create the quiz files in " + impl_->folder +
                                 ": " + cause);
}

// The order matters: the host stops while its files still exist, the process leaves the folder,
// and only then is the folder removed.
TestHost::~TestHost() {
    try {
        // An exception leaving a destructor would end the process, so one from here is dropped and
        // the clean-up below still runs.
        shutdown();
    } catch (...) {}
    if (!impl_->previousFolder.empty()) (void)chdir(impl_->previousFolder.c_str());
    std::error_code ignored;
    fs::remove_all(impl_->folder, ignored);
    delete impl_;
}

const std::string& TestHost::folder() const {
    return impl_->folder;
}

void TestHost::addQuestions(int room,
                            const std::vector<std::pair<std::string, std::string>>& questions) {
    std::string path = (fs::path(impl_->folder) / questionFileName(room)).string();
    keyed::KeyedFile file = keyed::open(path.c_str(), QUESTION_RECORD_LENGTH);
    if (file == nullptr) throw std::runtime_error("test host: cannot open " + path);
    QuestionRecord record{};
    // Numbering goes on from the last record: after 40 come 41 and 42. When no record is obtained
    // it goes on from 0, so the first question gets 1.
    int16_t last = keyed::obtain(&record, nullptr, QUESTION_KEY_NUMBER, GET_LAST)
                       ? int16_t(record.number)
                       : int16_t(0);
    for (const auto& [question, answer] : questions) {
        // A zeroed record for each question: the copies stop one byte short of the field, so its
        // last byte stays zero and a longer text is cut but still terminated.
        record = QuestionRecord{};
        record.number = ++last;
        std::strncpy(record.question, question.c_str(), sizeof record.question - 1);
        std::strncpy(record.answer, answer.c_str(), sizeof record.answer - 1);
        keyed::insert(&record);
    }
    keyed::close(file);
}

// A restart writes the message file, the .MDF file and the module copy anew, but leaves the
// question files as they are.
void TestHost::start() {
    const Options& o = impl_->options;
    fs::path folder(impl_->folder);
    MessageFile source;
    if (o.messageFile != MessageFileChoice::Custom) {
        host::MessageFileError error;
        if (!host::loadMessageFile(QZ_TESTHOST_MCV, source, error))
            throw std::runtime_error("test host: " + error.text());
        MessageFile made =
            testMessageFile(source, o.optionValues, o.messageFile == MessageFileChoice::Numbered);
        writeFile(folder / (impl_->moduleStem + ".MCV"), writeMessageFile(made));
    } else {
        // A custom file is written as given, so optionValues has no effect on it.
        writeFile(folder / (impl_->moduleStem + ".MCV"), o.customMessageFile);
    }
    writeFile(folder / (impl_->moduleStem + ".MDF"), "Name: Quizmoot\n");
    fs::path moduleCopy = folder / fs::path(o.modulePath).filename();
    // A restart finds the earlier copy here, and without overwrite_existing copy_file would fail
    // on it.
    fs::copy_file(o.modulePath, moduleCopy, fs::copy_options::overwrite_existing);

    // A host started again (a restart in the same folder) keeps the folder it came from.
    if (impl_->previousFolder.empty()) impl_->previousFolder = fs::current_path().string();
    if (chdir(impl_->folder.c_str()) != 0)
        throw std::runtime_error("test host: cannot enter " + impl_->folder);
    // Comes before startHost(), so that output and console lines from the start-up are kept and
    // the clock already shows the start time.
    environment().reset(o.channels, o.startTime);
    host::startHost(o.channels, environment());
    // Set before the module loads, so that a start-up that throws still gets its host shut down.
    impl_->started = true;
    // Read before loading: with no module there yet the count is 0, and 0 is the number enter()
    // then uses.
    impl_->moduleNumber = host::moduleCount();
    std::string cause;
    if (host::loadModule(moduleCopy.string(), cause) < 1)
        throw std::runtime_error("test host: " +
                                 (cause.empty() ? "the module registered nothing" : cause));
}

void TestHost::logon(int channel, const std::string& userId, const std::vector<std::string>& keys) {
    host::logon(channel, userId, keys);
}

bool TestHost::enter(int channel) {
    return host::enterModule(channel, impl_->moduleNumber);
}

bool TestHost::type(int channel, const std::string& line) {
    return host::inputLine(channel, line);
}

void TestHost::hangup(int channel) {
    host::hangup(channel);
}

void TestHost::shutdown() {
    if (!impl_->started) return;
    // Cleared first, so that the destructor does not run shutdownHost() a second time when it
    // throws.
    impl_->started = false;
    host::shutdownHost();
}

// Jumps from timer to timer. With the clock at 100 and timers due at 103 and 108, advance(10)
// stops at 103 and 108 and ends at 110.
void TestHost::advance(int64_t seconds) {
    CaptureEnvironment& t = environment();
    int64_t target = t.clock + seconds;
    // The bound ends the loop when timers keep coming due with a wait of 0, which never moves the
    // clock.
    for (int guard = 0; guard < 1'000'000; ++guard) {
        int64_t wait = host::secondsUntilNextTimer();
        // A timer due exactly at the target still runs; a later one is left for the next call.
        if (wait < 0 || t.clock + wait > target) break;
        t.clock += wait;
        host::runDueTimers();
    }
    t.clock = target;
}

int64_t TestHost::now() const {
    return environment().clock;
}

// Moves the output out and leaves an empty string, so each byte is handed out once, here or
// through received(). A channel out of range gives an empty string.
std::string TestHost::raw(int channel) {
    std::vector<std::string>& output = environment().output;
    if (channel < 0 || channel >= static_cast<int>(output.size())) return {};
    return std::exchange(output[static_cast<std::size_t>(channel)], {});
}

std::vector<Msg> TestHost::received(int channel) {
    return parseNumberedOutput(raw(channel));
}

// Marks and console lines stay.
void TestHost::discard() {
    for (std::string& o : environment().output) o.clear();
}

// Reading does not take the lines away, unlike a channel's output; they gather until the next
// start().
std::vector<std::string> TestHost::console() const {
    return environment().consoleLines;
}

// 0 stands for a channel out of range as well as for one without a mark.
char TestHost::channelMark(int channel) const {
    const std::vector<char>& marks = environment().marks;
    return channel >= 0 && channel < static_cast<int>(marks.size())
               ? marks[static_cast<std::size_t>(channel)]
               : 0;
}

int TestHost::moduleOf(int channel) const {
    return host::moduleOf(channel);
}

int TestHost::moduleNumber() const {
    return impl_->moduleNumber;
}

}  // namespace testhost
