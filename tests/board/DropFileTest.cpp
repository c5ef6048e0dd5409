// The drop-file readers: good DOOR32.SYS and DOOR.SYS files, a table of malformed files with
// the exact error of each, the file checks, and the caller handles a DOOR32.SYS may name.
#include "board/door/DropFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

using server::CommType;
using server::DropFile;
using server::DropFileFormat;
using server::Emulation;

namespace {

// The base for most DOOR32.SYS tests, which change single lines of a copy. Handle 7, user number
// 12, level 20, 45 minutes and node 3 all differ, so a reader that mixed up two lines would be
// noticed.
const std::vector<std::string> DOOR32_LINES = {
    "2", "7", "38400", "Dreamland BBS", "12", "Bob Smith", "bob", "20", "45", "1", "3"};

// A 52-line DOOR.SYS whose fields the door reads are set; the rest are typical values.
std::vector<std::string> doorSysLines() {
    std::vector<std::string> lines(52, "0");
    lines[0] = "COM1:";
    lines[3] = "4";  // node
    lines[9] = "Carol Jones";
    lines[13] = "secret-password";  // never read
    lines[14] = "30";               // security level
    lines[18] = "25";               // minutes left
    lines[19] = "GR";
    lines[35] = "carol";  // alias
    return lines;
}

// Every line gets the end, the last one too; a test that needs an unended last line has to cut it
// off itself.
std::string joined(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// The file with some lines replaced: (line number, new text).
std::string edited(std::vector<std::string> lines,
                   std::initializer_list<std::pair<size_t, std::string>> edits) {
    // Line numbers count from 1, as in the error texts, and must lie within the file, since the
    // index is not checked. `lines` is a copy, so the shared base lines stay as they are.
    for (const auto& [number, value] : edits) lines[number - 1] = value;
    return joined(lines);
}

std::string withLine(const std::vector<std::string>& lines, size_t number, std::string value) {
    return edited(lines, {{number, std::move(value)}});
}

// Gives a file that breaks off after `count` lines; `count` must not exceed the number of lines.
std::string firstLines(const std::vector<std::string>& lines, size_t count) {
    return joined({lines.begin(), lines.begin() + static_cast<long>(count)});
}

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void. After a failure
// the test goes on with whatever the parser had filled in, so the first message is the one to
// read.
DropFile parsed(const std::string& text) {
    DropFile dropFile;
    std::string why;
    EXPECT_TRUE(server::parseDropFile(text, dropFile, why)) << why;
    return dropFile;
}

TEST(DropFile, Door32FieldsAreRead) {
    const DropFile file = parsed(joined(DOOR32_LINES));
    EXPECT_EQ(file.format, DropFileFormat::Door32);
    EXPECT_EQ(file.commType, CommType::Telnet);
    EXPECT_EQ(file.handle, 7);
    EXPECT_EQ(file.boardName, "Dreamland BBS");
    EXPECT_EQ(file.realName, "Bob Smith");
    EXPECT_EQ(file.alias, "bob");
    // With both names present the alias wins over the real name "Bob Smith".
    EXPECT_EQ(file.callerName(), "bob");
    EXPECT_EQ(file.securityLevel, 20);
    EXPECT_EQ(file.minutesLeft, 45);
    // DOOR32.SYS gives only minutes, so the seconds are derived from them: 45 minutes are 2700
    // seconds.
    EXPECT_EQ(file.secondsLeft, 45 * 60);
    EXPECT_EQ(file.emulation, Emulation::Ansi);
    EXPECT_EQ(file.node, 3);
}

TEST(DropFile, DoorSysFieldsAreRead) {
    const DropFile file = parsed(joined(doorSysLines()));
    EXPECT_EQ(file.format, DropFileFormat::DoorSys);
    EXPECT_EQ(file.commType, CommType::Serial);
    // DOOR.SYS names neither a handle nor a board, so the handle is -1 and the board name empty.
    EXPECT_EQ(file.handle, -1);
    EXPECT_EQ(file.boardName, "");
    EXPECT_EQ(file.callerName(), "carol");
    EXPECT_EQ(file.realName, "Carol Jones");
    EXPECT_EQ(file.securityLevel, 30);
    EXPECT_EQ(file.minutesLeft, 25);
    EXPECT_EQ(file.secondsLeft, 25 * 60) << "line 18 is 0: the minutes count";
    EXPECT_EQ(file.emulation, Emulation::Ansi);
    EXPECT_EQ(file.node, 4);
    // The seconds of line 18 are the finer count when the board gives them.
    EXPECT_EQ(parsed(withLine(doorSysLines(), 18, "1490")).secondsLeft, 1490);
}

// Line ends padding and the dos end of file are taken.
TEST(DropFile, LineEndsPaddingDosEof) {
    // LF line ends, spaces around numbers and names, a Ctrl-Z and rubbish after it, extra lines.
    std::vector<std::string> lines = DOOR32_LINES;
    lines[8] = "  45 ";
    lines[6] = " bob  ";
    lines.push_back("an extra line a board added");
    // Everything from the Ctrl-Z on is dropped before the lines are checked, so the \x01 behind it
    // raises no error. The extra twelfth line is ignored as well.
    const DropFile file = parsed(joined(lines, "\n") + "\x1A garbage\x01\n");
    EXPECT_EQ(file.minutesLeft, 45);
    EXPECT_EQ(file.alias, "bob");
    // The last line may lack its line end.
    std::string unended = joined(DOOR32_LINES);
    // Drops the final CR LF, so the text ends right after the "3" of the node line.
    unended.resize(unended.size() - 2);
    EXPECT_EQ(parsed(unended).node, 3);
}

// The real name stands in for a missing alias.
TEST(DropFile, RealNameForNoAlias) {
    EXPECT_EQ(parsed(withLine(DOOR32_LINES, 7, "")).callerName(), "Bob Smith");
    EXPECT_EQ(parsed(withLine(doorSysLines(), 36, "")).callerName(), "Carol Jones");
    // CP437 letters are names, not control characters.
    EXPECT_EQ(parsed(withLine(DOOR32_LINES, 7, "J\x81rgen")).alias, "J\x81rgen");
}

// Comm types emulations and graphics modes map.
TEST(DropFile, CommEmulationGraphics) {
    struct Case {
        std::string text;
        CommType comm;
        Emulation emulation;
    };
    // Each case changes one line, so the other column shows the value of the unchanged base file.
    // Emulation 4 and "rip" count as ANSI, and 7E as ASCII. "com2" and "rip" also show that case
    // does not matter and that the port's colon may be missing.
    const Case cases[] = {
        {withLine(DOOR32_LINES, 1, "0"), CommType::Local, Emulation::Ansi},
        {withLine(DOOR32_LINES, 1, "1"), CommType::Serial, Emulation::Ansi},
        {withLine(DOOR32_LINES, 10, "0"), CommType::Telnet, Emulation::Ascii},
        {withLine(DOOR32_LINES, 10, "4"), CommType::Telnet, Emulation::Ansi},
        {withLine(doorSysLines(), 1, "COM0:"), CommType::Local, Emulation::Ansi},
        {withLine(doorSysLines(), 1, "com2"), CommType::Serial, Emulation::Ansi},
        {withLine(doorSysLines(), 20, "NG"), CommType::Serial, Emulation::Ascii},
        {withLine(doorSysLines(), 20, "7E"), CommType::Serial, Emulation::Ascii},
        {withLine(doorSysLines(), 20, "rip"), CommType::Serial, Emulation::Ansi},
    };
    for (const Case& c : cases) {
        const DropFile file = parsed(c.text);
        EXPECT_EQ(file.commType, c.comm) << c.text;
        EXPECT_EQ(file.emulation, c.emulation) << c.text;
    }
    EXPECT_EQ(parsed(withLine(DOOR32_LINES, 1, "0")).handle, -1) << "a local call has no handle";
}

// `text` is the file's content where parseDropFile is tested, but a path where readDropFile is.
// `what` names the case when a check fails.
struct Malformed {
    const char* what;
    std::string text;
    const char* error;
};

// Malformed files get their exact errors.
TEST(DropFile, MalformedFilesErrors) {
    // One character over the 40 allowed for an alias.
    const std::string longName(41, 'n');
    // Numbers are tried just past their limits: 2147483648 is one more than the largest int, and
    // 3932101 is one second more than 65535 minutes. In the user number, \000 is the NUL and the 2
    // after it a character of its own, hence the length of 3. An alias of one space counts as
    // empty once trimmed, and an unprintable value such as \xff is shown escaped in the message.
    const Malformed cases[] = {
        {"empty", "", "the drop file is empty"},
        {"only a Ctrl-Z", "\x1A", "the drop file is empty"},
        {"missing lines", firstLines(DOOR32_LINES, 7),
         "DOOR32.SYS has 7 lines; it needs at least 11"},
        {"one line", "2\n", "DOOR32.SYS has 1 line; it needs at least 11"},
        {"comm type", withLine(DOOR32_LINES, 1, "5"),
         "line 1: the comm type must be 0 (local), 1 (serial) or 2 (telnet), not \"5\""},
        {"negative handle", withLine(DOOR32_LINES, 2, "-1"),
         "line 2: the comm handle must be a whole number from 0 to 2147483647, not \"-1\""},
        {"handle too large", withLine(DOOR32_LINES, 2, "2147483648"),
         "line 2: the comm handle must be a whole number from 0 to 2147483647, not "
         "\"2147483648\""},
        {"baud rate", withLine(DOOR32_LINES, 3, "fast"),
         "line 3: the baud rate must be a whole number from 0 to 2147483647, not \"fast\""},
        {"overlong board name", withLine(DOOR32_LINES, 4, std::string(81, 'b')),
         "line 4: the board name is longer than 80 characters"},
        {"user number with a NUL", withLine(DOOR32_LINES, 5, std::string("1\0002", 3)),
         "line 5: the user number holds a control character"},
        {"real name with ESC", withLine(DOOR32_LINES, 6, "Bob\x1b[2J"),
         "line 6: the real name holds a control character"},
        {"overlong alias", withLine(DOOR32_LINES, 7, longName),
         "line 7: the alias is longer than 40 characters"},
        {"alias with a tab", withLine(DOOR32_LINES, 7, "bo\tb"),
         "line 7: the alias holds a control character"},
        {"alias with DEL", withLine(DOOR32_LINES, 7, "bob\x7f"),
         "line 7: the alias holds a control character"},
        {"a bare CR inside a line", withLine(DOOR32_LINES, 7, "bob\rx"),
         "line 7: the alias holds a control character"},
        {"no names", edited(DOOR32_LINES, {{6, ""}, {7, " "}}),
         "line 7: no alias, and no name on line 6"},
        {"security level too high", withLine(DOOR32_LINES, 8, "65536"),
         "line 8: the security level must be a whole number from 0 to 65535, not \"65536\""},
        {"minutes empty", withLine(DOOR32_LINES, 9, ""),
         "line 9: the minutes left must be a whole number from 0 to 65535, not \"\""},
        {"minutes with a sign", withLine(DOOR32_LINES, 9, "+5"),
         "line 9: the minutes left must be a whole number from 0 to 65535, not \"+5\""},
        {"minutes far too long", withLine(DOOR32_LINES, 9, "123456789012345"),
         "line 9: the minutes left must be a whole number from 0 to 65535, not "
         "\"123456789012345\""},
        {"emulation", withLine(DOOR32_LINES, 10, "5"),
         "line 10: the emulation must be 0 (ASCII), 1 (ANSI), 2 (Avatar), 3 (RIP) or 4 (all of "
         "them), not \"5\""},
        {"node", withLine(DOOR32_LINES, 11, "node3"),
         "line 11: the node must be a whole number from 0 to 65535, not \"node3\""},
        {"a shown value with control characters", withLine(DOOR32_LINES, 11, "\xff"),
         "line 11: the node must be a whole number from 0 to 65535, not \"\\xff\""},
        {"DOOR.SYS missing lines", firstLines(doorSysLines(), 20),
         "DOOR.SYS has 20 lines; it needs at least 36"},
        {"DOOR.SYS port", withLine(doorSysLines(), 1, "COMX:"),
         "line 1: the comm port must be COM0: (local) to COM99:, not \"COMX:\""},
        {"DOOR.SYS node", withLine(doorSysLines(), 4, "four"),
         "line 4: the node must be a whole number from 0 to 65535, not \"four\""},
        {"DOOR.SYS name with ESC", withLine(doorSysLines(), 10, "\x1b[5mCarol"),
         "line 10: the user's name holds a control character"},
        {"DOOR.SYS security level", withLine(doorSysLines(), 15, "-3"),
         "line 15: the security level must be a whole number from 0 to 65535, not \"-3\""},
        {"DOOR.SYS seconds", withLine(doorSysLines(), 18, "3932101"),
         "line 18: the seconds left must be a whole number from 0 to 3932100, not \"3932101\""},
        {"DOOR.SYS minutes", withLine(doorSysLines(), 19, "lots"),
         "line 19: the minutes left must be a whole number from 0 to 65535, not \"lots\""},
        {"DOOR.SYS graphics", withLine(doorSysLines(), 20, "VT"),
         "line 20: the graphics mode must be GR, NG, 7E or RIP, not \"VT\""},
        {"DOOR.SYS overlong alias", withLine(doorSysLines(), 36, longName),
         "line 36: the alias is longer than 40 characters"},
        {"DOOR.SYS no names", edited(doorSysLines(), {{10, ""}, {36, ""}}),
         "line 36: no alias, and no name on line 10"},
    };
    for (const Malformed& c : cases) {
        DropFile file;
        std::string why;
        // The texts are compared whole, so a change of wording, limit or line number in the parser
        // has to be made in the table too.
        EXPECT_FALSE(server::parseDropFile(c.text, file, why)) << c.what;
        EXPECT_EQ(why, c.error) << c.what;
    }
}

// Files that cannot be read are said so.
TEST(DropFile, UnreadableFilesSaidSo) {
    testsupport::TempFolder folder("qz-dropfile");
    const std::string big = folder.path("big.sys").string();
    // The file starts with eleven good lines and goes over the limit by their length, so its size
    // is the only reason to refuse it. The unnamed stream closes at the end of the statement,
    // which puts the bytes in the file before it is read.
    std::ofstream(big) << joined(DOOR32_LINES) << std::string(DropFile::MAX_FILE_BYTES, ' ');
    const std::string good = folder.path("DOOR32.SYS").string();
    std::ofstream(good) << joined(DOOR32_LINES);
    // Here `text` holds a path. /dev/zero has no end, so a reader that did not check the kind of
    // file first would find no end of file there.
    const Malformed cases[] = {
        {"missing", folder.path("none.sys").string(),
         "cannot read the drop file: No such file or directory"},
        {"a folder", folder.root().string(), "the drop file is not a regular file"},
        {"a device", "/dev/zero", "the drop file is not a regular file"},
        {"too large", big, "the drop file is larger than 65536 bytes"},
    };
    for (const Malformed& c : cases) {
        DropFile file;
        std::string why;
        EXPECT_FALSE(server::readDropFile(c.text, file, why)) << c.what;
        EXPECT_EQ(why, c.error) << c.what;
    }
    DropFile file;
    std::string why;
    // The good file sits in the same folder, which shows that the refusals above come from the
    // files themselves and not from the place.
    EXPECT_TRUE(server::readDropFile(good, file, why)) << why;
    EXPECT_EQ(file.alias, "bob");
}

// The handle must be an open descriptor of the named kind.
TEST(DropFile, HandleMustBeOpenKind) {
    // Three kinds of descriptor are needed: a socket for telnet, a terminal for serial, and a pipe
    // that is neither.
    int sockets[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Duplicating and closing gives a number that was just in use and is now free, which is surer
    // than picking one that might be open.
    const int closed = dup(pipeEnds[0]);
    close(closed);

    struct Case {
        CommType comm;
        int handle;
        std::string error;  // empty: usable
    };
    // Telnet needs a socket and serial a terminal, so a pipe fails as telnet and a socket fails as
    // serial although both are open. The expected texts are built at run time, as the descriptor
    // numbers differ from run to run.
    const Case cases[] = {
        {CommType::Telnet, sockets[0], ""},
        {CommType::Serial, slave, ""},
        {CommType::Local, closed, ""},  // a local call uses no handle
        {CommType::Telnet, closed,
         "line 2: handle " + std::to_string(closed) + " is no open descriptor"},
        {CommType::Telnet, pipeEnds[0],
         "line 2: handle " + std::to_string(pipeEnds[0]) +
             " is not a socket (comm type 2 is telnet)"},
        {CommType::Serial, sockets[1],
         "line 2: handle " + std::to_string(sockets[1]) +
             " is not a terminal (comm type 1 is serial)"},
    };
    for (const Case& c : cases) {
        DropFile file;
        file.commType = c.comm;
        file.handle = c.handle;
        std::string why;
        // The expected result follows from the text: an empty error means the handle is usable.
        // The next check then also requires `why` to stay empty on success.
        EXPECT_EQ(server::checkCallerHandle(file, why), c.error.empty()) << c.error;
        EXPECT_EQ(why, c.error);
    }
    // `closed` is left out, as its descriptor is already gone and the number may belong to
    // something else by now.
    for (int fd : {sockets[0], sockets[1], pipeEnds[0], pipeEnds[1], master, slave}) close(fd);
}

}  // namespace
