// The door socket's framing and the hello, checked key by key from one table.
#include "board/door/DoorProtocol.h"

#include "board/loop/EventLog.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace server {
namespace {

// Turns door messages into bytes and back. For sending, appendDoorFrame puts the header on one
// payload, and appendDoorData and doorEndFrame build on it. For receiving, DoorFrameReader keeps
// the untaken bytes: feed checks headers as they arrive, then next is called until it returns
// false to take the complete frames. The hello's text is written by encodeDoorHello and read by
// parseDoorHello, which looks up the bounds and the required mark of a key in HELLO_KEYS.
constexpr std::string_view HELLO_FIRST_LINE = "QUIZMOOT-DOOR ";

// A kind added to DoorFrameKind has to be added here too, or feed takes it for a broken stream.
bool knownKind(char kind) {
    return kind == static_cast<char>(DoorFrameKind::Hello) ||
           kind == static_cast<char>(DoorFrameKind::Data) ||
           kind == static_cast<char>(DoorFrameKind::End);
}

// Needs the three header bytes from `at` to be in the buffer. They go through unsigned char
// because a negative char would spread its sign bits over the length. The bytes 0x01 0x2C give 256
// + 44 = 300.
size_t payloadLength(const std::string& buffer, size_t at) {
    return static_cast<size_t>(static_cast<unsigned char>(buffer[at + 1])) << 8 |
           static_cast<unsigned char>(buffer[at + 2]);
}

bool readEmulation(std::string_view value, DoorHello& hello) {
    if (value == "ansi") {
        hello.emulation = Emulation::Ansi;
    } else if (value == "ascii") {
        hello.emulation = Emulation::Ascii;
    } else {
        return false;
    }
    return true;
}

bool readCharset(std::string_view value, DoorHello& hello) {
    if (value != "cp437" && value != "utf-8") return false;
    hello.charset = std::string(value);
    return true;
}

using NumberField = int DoorHello::*;
using NameField = std::string DoorHello::*;
using WordField = bool (*)(std::string_view value, DoorHello& hello);

// What `field` holds decides how the value is read: a member pointer names the field to fill, a
// WordField function checks and stores the value itself. Word entries need `allowed`, which
// readValue adds to its message.
struct HelloKey {
    const char* key;
    std::variant<NumberField, NameField, WordField> field;
    int min;  // numbers: the bounds; names: the length bounds
    int max;
    bool required;
    const char* allowed;  // words: the values, for the message
};

// encodeDoorHello writes the same key names by hand, so a key renamed here must be renamed there
// as well, or the board refuses the door's hello.
const HelloKey HELLO_KEYS[] = {
    {"alias", &DoorHello::alias, 1, DropFile::MAX_NAME, true, nullptr},
    {"board", &DoorHello::board, 0, DropFile::MAX_BOARD_NAME, true, nullptr},
    {"node", &DoorHello::node, 0, DropFile::MAX_NUMBER, true, nullptr},
    {"level", &DoorHello::level, 0, DropFile::MAX_NUMBER, true, nullptr},
    {"seconds", &DoorHello::seconds, 0, DropFile::MAX_NUMBER * 60, true, nullptr},
    {"emulation", readEmulation, 0, 0, true, "ansi or ascii"},
    {"charset", readCharset, 0, 0, false, "cp437 or utf-8"},
    {"width", &DoorHello::width, 1, DoorHello::MAX_SIZE, false, nullptr},
    {"height", &DoorHello::height, 1, DoorHello::MAX_SIZE, false, nullptr},
};

bool readValue(const HelloKey& entry, std::string_view value, DoorHello& hello, std::string& why) {
    const std::string key = entry.key;
    if (const auto* number = std::get_if<NumberField>(&entry.field)) {
        if (readWholeNumber(value, entry.min, entry.max, hello.**number)) return true;
        why = key + " must be a whole number from " + std::to_string(entry.min) + " to " +
              std::to_string(entry.max);
        return false;
    }
    if (const auto* name = std::get_if<NameField>(&entry.field)) {
        std::string fault = nameFault(value, static_cast<size_t>(entry.max));
        // The minimum of 1 makes an empty alias a fault, while board has 0 and may be empty. The
        // wording fits only minimums of 0 and 1.
        if (fault.empty() && value.size() < static_cast<size_t>(entry.min)) fault = "is empty";
        if (fault.empty()) {
            hello.** name = std::string(value);
            return true;
        }
        why = key + " " + fault;
        return false;
    }
    if (std::get<WordField>(entry.field)(value, hello)) return true;
    why = key + " must be " + entry.allowed;
    return false;
}

const HelloKey* findKey(std::string_view key) {
    for (const HelloKey& entry : HELLO_KEYS) {
        if (key == entry.key) return &entry;
    }
    return nullptr;
}

// The views point into `payload`, which must outlive them. A newline at the very end adds no line,
// but an empty line between two others is kept, and parseDoorHello refuses it for want of a '='.
std::vector<std::string_view> helloLines(std::string_view payload) {
    std::vector<std::string_view> lines;
    while (!payload.empty()) {
        const size_t end = payload.find('\n');
        lines.push_back(payload.substr(0, end));
        if (end == std::string_view::npos) break;
        payload.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

void appendDoorFrame(std::string& out, DoorFrameKind kind, std::string_view payload) {
    // Anything past MAX_DOOR_PAYLOAD is cut off without notice, so longer data has to go through
    // appendDoorData. A full payload of 4096 bytes has the length bytes 0x10 0x00.
    const size_t length = std::min(payload.size(), MAX_DOOR_PAYLOAD);
    out += static_cast<char>(kind);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(length & 0xFF);
    out.append(payload.substr(0, length));
}

void appendDoorData(std::string& out, std::string_view bytes) {
    // 10000 bytes become frames of 4096, 4096 and 1808 bytes; no bytes give no frame.
    while (!bytes.empty()) {
        const size_t piece = std::min(bytes.size(), MAX_DOOR_PAYLOAD);
        appendDoorFrame(out, DoorFrameKind::Data, bytes.substr(0, piece));
        bytes.remove_prefix(piece);
    }
}

std::string doorEndFrame(DoorEnd end, std::string_view reason) {
    std::string payload(1, static_cast<char>(end));
    payload.append(reason.substr(0, MAX_DOOR_PAYLOAD - 1));
    std::string frame;
    appendDoorFrame(frame, DoorFrameKind::End, payload);
    return frame;
}

bool DoorFrameReader::feed(std::string_view bytes, std::string& why) {
    // Once the framing is lost there is no telling where the next frame begins, so the reader
    // stays broken and drops all later bytes.
    if (broken_) {
        why = "the frames broke off earlier";
        return false;
    }
    buffer_.append(bytes);
    if (!checkHeaders(why)) {
        broken_ = true;
        return false;
    }
    return true;
}

// Checks each frame header as soon as its bytes are in, so that a bad one is reported at once
// rather than when the frames before it are taken.
bool DoorFrameReader::checkHeaders(std::string& why) {
    // checked_ can lie beyond the end of the buffer, since a header is passed before its payload
    // is in. Subtracting it from the size instead would wrap around.
    while (buffer_.size() >= checked_ + DOOR_FRAME_HEADER) {
        if (!knownKind(buffer_[checked_])) {
            why = "unknown frame kind " + logSafe(std::string_view(&buffer_[checked_], 1));
            return false;
        }
        const size_t length = payloadLength(buffer_, checked_);
        if (length > MAX_DOOR_PAYLOAD) {
            why = "a frame of " + std::to_string(length) + " bytes (at most " +
                  std::to_string(MAX_DOOR_PAYLOAD) + ")";
            return false;
        }
        checked_ += DOOR_FRAME_HEADER + length;
    }
    return true;
}

bool DoorFrameReader::next(DoorFrame& frame) {
    if (broken_ || buffer_.size() - start_ < DOOR_FRAME_HEADER) return false;
    const size_t length = payloadLength(buffer_, start_);
    if (buffer_.size() - start_ - DOOR_FRAME_HEADER < length) return false;
    frame.kind = static_cast<DoorFrameKind>(buffer_[start_]);
    frame.payload.assign(buffer_, start_ + DOOR_FRAME_HEADER, length);
    start_ += DOOR_FRAME_HEADER + length;
    // Taken frames are dropped from the front once they are the larger part of the buffer.
    if (start_ * 2 > buffer_.size()) {
        // A frame taken has had its header checked, so checked_ is at least start_ and can move
        // back with it. With three 10-byte frames, the first take erases nothing; the second
        // brings start_ to 20, and the buffer shrinks from 30 to 10 bytes and checked_ from 30 to
        // 10.
        buffer_.erase(0, start_);
        checked_ -= start_;
        start_ = 0;
    }
    return true;
}

// The values go in as they are. A newline in the alias or board name would start a new line of the
// hello, so names must be free of control characters before they come here.
std::string encodeDoorHello(const DoorHello& hello) {
    std::string text = std::string(HELLO_FIRST_LINE) + std::to_string(DoorHello::VERSION) + "\n";
    auto add = [&text](const char* key, const std::string& value) {
        text += key;
        text += '=';
        text += value;
        text += '\n';
    };
    add("alias", hello.alias);
    add("board", hello.board);
    add("node", std::to_string(hello.node));
    add("level", std::to_string(hello.level));
    add("seconds", std::to_string(hello.seconds));
    add("emulation", hello.emulation == Emulation::Ansi ? "ansi" : "ascii");
    add("charset", hello.charset);
    add("width", std::to_string(hello.width));
    add("height", std::to_string(hello.height));
    return text;
}

// `hello` is filled line by line, so after a failure it holds the values read so far. Optional
// keys that are not sent keep what the struct held before, normally its defaults.
bool parseDoorHello(std::string_view payload, DoorHello& hello, std::string& why) {
    const std::vector<std::string_view> lines = helloLines(payload);
    const std::string version = std::to_string(DoorHello::VERSION);
    if (lines.empty() || !lines[0].starts_with(HELLO_FIRST_LINE)) {
        why = "hello: the first line is not \"" + std::string(HELLO_FIRST_LINE) + version + "\"";
        return false;
    }
    if (lines[0].substr(HELLO_FIRST_LINE.size()) != version) {
        why = "hello: version " + logSafe(lines[0].substr(HELLO_FIRST_LINE.size())) +
              " (this board speaks version " + version + ")";
        return false;
    }
    std::vector<const HelloKey*> seen;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t equals = line.find('=');
        const HelloKey* entry =
            equals == std::string_view::npos ? nullptr : findKey(line.substr(0, equals));
        if (entry == nullptr) {
            why = "hello: line " + std::to_string(i + 1) + " is no known key=value: \"" +
                  logSafe(line) + "\"";
            return false;
        }
        // Entries are compared by address, which works because findKey returns pointers into the
        // one table.
        if (std::find(seen.begin(), seen.end(), entry) != seen.end()) {
            why = std::string("hello: ") + entry->key + " given twice";
            return false;
        }
        seen.push_back(entry);
        if (!readValue(*entry, line.substr(equals + 1), hello, why)) {
            why = "hello: " + why;
            return false;
        }
    }
    for (const HelloKey& entry : HELLO_KEYS) {
        if (entry.required && std::find(seen.begin(), seen.end(), &entry) == seen.end()) {
            why = std::string("hello: ") + entry.key + " is missing";
            return false;
        }
    }
    return true;
}

}  // namespace server
