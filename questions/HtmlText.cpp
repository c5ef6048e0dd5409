// HTML fragments read with libxml2's HTML parser (errors and warnings off, no network), and
// entities looked up in its table of HTML entities.
#include "questions/HtmlText.h"

#include <libxml/HTMLparser.h>

#include <cstring>

#include "board/session/Charset.h"

namespace packs {
namespace {

// Elements that a browser sets on a line of their own, or as a table cell. Without a blank for
// them, `one<br>two` would read `onetwo`.
constexpr const char* BREAKING_ELEMENTS[] = {"br", "div", "p",  "li", "tr", "td", "th", "h1",
                                             "h2", "h3",  "h4", "h5", "h6", "hr", "ul", "ol"};

bool breaksLine(const xmlNode* node) {
    if (node->type != XML_ELEMENT_NODE) return false;
    for (const char* name : BREAKING_ELEMENTS)
        if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0) return true;
    return false;
}

// Walks a node and its following siblings in a loop, and their children by recursion, so texts
// come out in document order. Other nodes, such as comments, add nothing.
void appendText(const xmlNode* node, std::string& out) {
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            if (node->content != nullptr) out += reinterpret_cast<const char*>(node->content);
        } else if (node->type == XML_ELEMENT_NODE) {
            // A blank on both sides is more than needed, but collapsedBlanks later makes one of
            // each run and drops those at the ends.
            if (breaksLine(node)) out += ' ';
            appendText(node->children, out);
            if (breaksLine(node)) out += ' ';
        }
    }
}

bool isBlankByte(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Runs of blanks as one blank, none at the ends; a no-break space (U+00A0) counts as a blank.
std::string collapsedBlanks(std::string_view text) {
    std::string out;
    bool blank = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // U+00A0 is two bytes in UTF-8, so both are compared and the second is skipped below. At
        // the last byte the comparison is with one byte and fails.
        const bool noBreak = text.compare(i, 2, "\xC2\xA0") == 0;
        if (isBlankByte(text[i]) || noBreak) {
            blank = true;
            if (noBreak) ++i;
            continue;
        }
        // A blank is written only once a visible character follows, and never first, which trims
        // both ends: `  a \n b ` gives `a b`.
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += text[i];
    }
    return out;
}

// A code point that UTF-8 cannot carry (NUL, a surrogate, past U+10FFFF) as U+FFFD.
char32_t carriable(unsigned long codePoint) {
    // Numeric entities can name such values: `&#xD800;` is half of a surrogate pair and becomes
    // U+FFFD.
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint < 0xE000))
        return 0xFFFD;
    return static_cast<char32_t>(codePoint);
}

// The code point of an entity's name ("amp", "#039", "#x2019"); 0 when it names none.
unsigned long entityCodePoint(const std::string& name) {
    // `#` alone is too short to be numeric and goes to the table, which has no such name.
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits = name.substr(hex ? 2 : 1);
        // Seven digits at most keep std::stoul from overflowing, and the check of each digit keeps
        // it from throwing or from taking a sign. `#x` leaves no digits and names nothing.
        if (digits.empty() || digits.size() > 7 ||
            digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                std::string::npos)
            return 0;
        return std::stoul(digits, nullptr, hex ? 16 : 10);
    }
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
    return entity != nullptr ? entity->value : 0;
}

// Bounds the name taken between `&` and `;`, so a bare `&` with its next semicolon far away is not
// copied and looked up.
constexpr std::size_t LONGEST_ENTITY_NAME = 32;

}  // namespace

bool mayHoldHtml(std::string_view text) {
    return text.find_first_of("<&") != std::string_view::npos;
}

std::string htmlToText(std::string_view html) {
    // Text without markup skips the parser but still gets its blanks collapsed, so both ways treat
    // blanks alike.
    if (!mayHoldHtml(html)) return collapsedBlanks(html);
    const std::string wrapped = "<html><body>" + std::string(html) + "</body></html>";
    // The charset is given outright, so the parser need not guess it from the fragment. The
    // document belongs to this function, which frees it once the text has been copied.
    htmlDocPtr document =
        htmlReadMemory(wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8",
                       HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (document == nullptr) return decodeHtmlEntities(html);
    std::string text;
    appendText(xmlDocGetRootElement(document), text);
    xmlFreeDoc(document);
    return collapsedBlanks(text);
}

std::string decodeHtmlEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) break;
        out.append(text.substr(at, amp - at));
        const std::size_t semicolon = text.find(';', amp);
        const unsigned long codePoint =
            semicolon != std::string_view::npos && semicolon - amp - 1 <= LONGEST_ENTITY_NAME
                ? entityCodePoint(std::string(text.substr(amp + 1, semicolon - amp - 1)))
                : 0;
        if (codePoint == 0) {
            // Only the `&` is written and the search goes on right behind it, so an entity that
            // follows is still found: `&&amp;` gives `&&`.
            out += '&';
            at = amp + 1;
            continue;
        }
        server::appendUtf8(out, carriable(codePoint));
        // Goes on behind the entity, so its result is not decoded again: `&amp;lt;` gives `&lt;`.
        at = semicolon + 1;
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

std::string encodeHtmlEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // One pass over the source, so the `&` of an entity just written is not encoded again: `5% &
    // up` gives `5&#37; &amp; up`.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#039;";
            break;
        case '%':
            out += "&#37;";  // so the text never reads as percent-encoded
            break;
        default:
            out += c;
        }
    }
    return out;
}

}  // namespace packs
