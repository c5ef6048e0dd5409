// The encoding cache: one entry per charset and line-end state, replaced by the next text.
#include "board/session/EncodedTextCache.h"

namespace server {

SharedBytes EncodedTextCache::encoded(std::string_view cp437, Charset charset, bool afterCr) {
    // Only a text that begins with an LF encodes differently after a CR (the LF is dropped).
    const bool dropsFirstLf = afterCr && !cp437.empty() && cp437.front() == '\n';
    Entry& entry = entries_[charset == Charset::Cp437 ? 1 : 0][dropsFirstLf ? 1 : 0];
    if (entry.bytes && entry.text == cp437) return entry.bytes;
    OutputEncoder encoder(dropsFirstLf);
    std::string bytes;
    encoder.encode(cp437, charset, bytes);
    entry.text.assign(cp437);
    entry.bytes = shareBytes(std::move(bytes));
    return entry.bytes;
}

}  // namespace server
