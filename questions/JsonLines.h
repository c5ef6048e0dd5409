// Between the JSON pack readers: an input iterator over a text that counts the line ends the
// parser has taken, so that what the parser reports can name its line.
#pragma once

#include <cstddef>
#include <iterator>

namespace packs::detail {

struct CountingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at;
    long* lines;

    reference operator*() const { return *at; }
    CountingIterator& operator++() {
        if (*at == '\n') ++*lines;
        ++at;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at == other.at; }
    bool operator!=(const CountingIterator& other) const { return at != other.at; }
};

}  // namespace packs::detail
