// What a caller's screen shows, for the tests that play callers: the bytes as they arrive, with
// ANSI sequences, CR and NUL taken out (lines end in LF), and texts found and taken in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

class ScreenText {
public:
    void add(std::string_view bytes) {
        for (char c : bytes) add(static_cast<unsigned char>(c));
    }

    void add(unsigned char byte) {
        switch (ansi_) {
        case Ansi::Esc:
            ansi_ = byte == '[' ? Ansi::Csi : Ansi::None;
            return;
        case Ansi::Csi:
            if (byte >= 0x40 && byte <= 0x7E) ansi_ = Ansi::None;
            return;
        case Ansi::None:
            break;
        }
        if (byte == 0x1B) {
            ansi_ = Ansi::Esc;
        } else if (byte != '\r' && byte != 0) {
            text_ += static_cast<char>(byte);
        }
    }

    // The text up to and including the first `wanted`, taken off the screen; nothing when
    // `wanted` is not there yet.
    std::optional<std::string> take(std::string_view wanted) {
        const size_t at = text_.find(wanted);
        if (at == std::string::npos) return std::nullopt;
        std::string upTo = text_.substr(0, at + wanted.size());
        text_.erase(0, at + wanted.size());
        return upTo;
    }

    // What has not been taken yet.
    const std::string& pending() const { return text_; }

private:
    enum class Ansi { None, Esc, Csi } ansi_ = Ansi::None;
    std::string text_;
};

}  // namespace testsupport
