// What `bbshost door` and the board say to each other over the board's door socket: frames of
// a kind byte, a two-byte big-endian length and the payload; the door's hello first (who the
// caller is), then the caller's bytes one way and the board's the other, and the board's end.
// docs/door.md describes it for people.
#pragma once

#include "board/door/DropFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server {

enum class DoorFrameKind : char {
    Hello = 'H',  // door to board, first and once: the caller (DoorHello below)
    Data = 'D',   // either way: the caller's bytes, or the board's bytes for the caller
    End = 'E',    // board to door, last: a DoorEnd byte, then the reason for the log
};

// Why the board ended the call: the first byte of an End frame.
enum class DoorEnd : char {
    Returned = '0',      // the caller left the game, ran out of time or idled: back to the board
    BoardClosing = '1',  // the board is stopping
    Refused = '2',       // the board could not take the caller (lines busy, a bad hello)
};

struct DoorFrame {
    DoorFrameKind kind = DoorFrameKind::Data;
    std::string payload;
};

inline constexpr size_t DOOR_FRAME_HEADER = 3;
inline constexpr size_t MAX_DOOR_PAYLOAD = 4096;

// Appends one frame (payload at most MAX_DOOR_PAYLOAD bytes) to `out`.
void appendDoorFrame(std::string& out, DoorFrameKind kind, std::string_view payload);
// Appends `bytes` as Data frames of at most MAX_DOOR_PAYLOAD bytes each.
void appendDoorData(std::string& out, std::string_view bytes);
// An End frame: the DoorEnd byte and the reason.
std::string doorEndFrame(DoorEnd end, std::string_view reason);

// Gathers the bytes read from the socket into whole frames.
class DoorFrameReader {
public:
    // Adds bytes. False once the stream breaks the framing (an unknown kind, a payload over
    // MAX_DOOR_PAYLOAD); `why` says how, and nothing more is read.
    bool feed(std::string_view bytes, std::string& why);
    // Takes the next whole frame; false while none is complete.
    bool next(DoorFrame& frame);
    // Bytes of a frame not yet complete.
    size_t partialBytes() const { return buffer_.size() - start_; }

private:
    bool checkHeaders(std::string& why);

    std::string buffer_;
    size_t start_ = 0;    // where the next frame begins in buffer_
    size_t checked_ = 0;  // where the first frame whose header is not yet checked begins
    bool broken_ = false;
};

// The door's hello: a text of lines, "QUIZMOOT-DOOR 1" and then "key=value" lines.
struct DoorHello {
    static constexpr int VERSION = 1;
    static constexpr int MAX_SIZE = 1000;  // columns and rows

    std::string alias;  // the name the caller goes by on the calling board (1..MAX_NAME bytes)
    std::string board;  // the calling board's name, may be empty (0..MAX_BOARD_NAME bytes)
    int node = 0;       // the calling board's node
    int level = 0;      // the caller's security level there
    int seconds = 0;    // time left of the call there, 0..MAX_NUMBER * 60
    Emulation emulation = Emulation::Ansi;
    std::string charset = "cp437";  // "cp437" or "utf-8": how an ANSI terminal takes text
    int width = 80;                 // the caller's window, when the door knows it
    int height = 24;
};

std::string encodeDoorHello(const DoorHello& hello);
// Reads a hello payload. Every key is checked like a drop-file field; an unknown or repeated key
// or a missing one is an error. False with `why`.
bool parseDoorHello(std::string_view payload, DoorHello& hello, std::string& why);

}  // namespace server
