// Board text encoded for the callers' terminals once per text: a broadcast hands the same text
// to every player of a room in turn, so the encodings of the text last shown are kept, one per
// charset, and every caller's outbox shares the same immutable buffer.
#pragma once

#include "board/net/Connection.h"
#include "board/session/Charset.h"

#include <string>
#include <string_view>

namespace server {

class EncodedTextCache {
public:
    // `cp437` as OutputEncoder::encode makes it for a terminal in `charset` whose last output
    // ended with a CR (`afterCr`) or not: the kept buffer when the text is the one encoded last
    // for that charset and state, else a new one, then kept.
    SharedBytes encoded(std::string_view cp437, Charset charset, bool afterCr);

private:
    struct Entry {
        std::string text;   // the board text, CP437
        SharedBytes bytes;  // its encoding; null while the entry is empty
    };

    // By charset, and by whether the text's first LF was dropped after a CR.
    Entry entries_[2][2];
};

}  // namespace server
