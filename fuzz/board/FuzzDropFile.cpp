// Fuzz target: a drop file's text through both readers. What a reader accepts must be within
// its bounds, and the hello the door makes of it must be one the board accepts.
#include "board/door/DoorProtocol.h"
#include "board/door/DropFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    server::DropFile dropFile;
    std::string why;
    if (!server::parseDropFile(text, dropFile, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    const std::string& name = dropFile.callerName();
    if (name.empty() || !server::nameFault(name, server::DropFile::MAX_NAME).empty()) std::abort();
    if (!server::nameFault(dropFile.boardName, server::DropFile::MAX_BOARD_NAME).empty()) {
        std::abort();
    }
    for (int number : {dropFile.securityLevel, dropFile.minutesLeft, dropFile.node}) {
        if (number < 0 || number > server::DropFile::MAX_NUMBER) std::abort();
    }
    // The time left in seconds is never 0 while minutes are left, and DOOR32.SYS has minutes only.
    if (dropFile.secondsLeft < 0 || dropFile.secondsLeft > server::DropFile::MAX_NUMBER * 60) {
        std::abort();
    }
    if (dropFile.secondsLeft == 0 && dropFile.minutesLeft != 0) std::abort();
    if (dropFile.format == server::DropFileFormat::Door32 &&
        dropFile.secondsLeft != dropFile.minutesLeft * 60) {
        std::abort();
    }
    server::DoorHello hello;
    hello.alias = name;
    hello.board = dropFile.boardName;
    hello.node = dropFile.node;
    hello.level = dropFile.securityLevel;
    hello.seconds = dropFile.secondsLeft;
    hello.emulation = dropFile.emulation;
    server::DoorHello back;
    if (!server::parseDoorHello(server::encodeDoorHello(hello), back, why)) std::abort();
    if (back.alias != hello.alias || back.board != hello.board) std::abort();
    return 0;
}
