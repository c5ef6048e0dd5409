// The ASCII filter: a small state machine for escape sequences and one table for CP437.
#include "board/door/AsciiFilter.h"

namespace server {
namespace {

constexpr char ESC = 0x1B;

// CP437 0x80..0xFF, sixteen to a row: accented letters lose their accents, single and double
// lines become | - = and +, shades and blocks #, Greek and symbols their nearest letter or sign.
constexpr char CP437_TO_ASCII[129] =
    "CueaaaaceeeiiiAA"    // 0x80 C-cedilla .. A-ring
    "EaAooouuyOUcLYPf"    // 0x90 E-acute .. florin
    "aiounNao?--\?\?!<>"  // 0xA0 a-acute .. right guillemet (one half, one quarter: ?)
    "###|++++++|+++++"    // 0xB0 shades, then line pieces (single and double vertical |)
    "++++-++++++++=++"    // 0xC0 line pieces (single horizontal -, double horizontal =)
    "+++++++++++#####"    // 0xD0 line pieces, then blocks
    "asGpSsutFOOd8fen"    // 0xE0 alpha .. intersection
    "=+><||/~o..vn2# ";   // 0xF0 identical .. no-break space

}  // namespace

char AsciiFilter::asciiFor(unsigned char cp437) {
    return cp437 < 0x80 ? static_cast<char>(cp437) : CP437_TO_ASCII[cp437 - 0x80];
}

void AsciiFilter::filter(std::string_view bytes, std::string& out) {
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (escape_) {
        case Escape::Esc:
            // ESC [ opens a control sequence; any other byte ends a two-byte escape.
            escape_ = byte == '[' ? Escape::Csi : Escape::None;
            continue;
        case Escape::Csi:
            if (byte >= 0x40 && byte <= 0x7E) escape_ = Escape::None;
            continue;
        case Escape::None:
            break;
        }
        if (c == ESC) {
            escape_ = Escape::Esc;
        } else {
            out += asciiFor(byte);
        }
    }
}

}  // namespace server
