// The statements of a line-based model text (OBJ, MTL, an ASCII PLY body): blank-
// separated words, each with its line, "#" comments, a backslash that joins lines.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace rt {

struct Word {
    std::string_view text;
    std::uint64_t line = 0;
};

class TextStatements {
public:
    explicit TextStatements(std::string_view text) : text_(text) {}

    // The next statement that holds at least one word; false at the end of the text.
    bool next(std::vector<Word>& words);

    // Characters read so far, for a progress bar.
    std::size_t position() const { return pos_; }

    // For a reader that takes a plain line by itself: the text from the next
    // statement's line on, that line's number, and a step past its first
    // `length` bytes and the line end that follows them.
    std::string_view ahead() const { return text_.substr(pos_); }
    std::uint64_t line() const { return line_; }
    void skipLine(std::size_t length) {
        pos_ = std::min(text_.size(), pos_ + length + 1);
        ++line_;
    }

private:
    bool atLineJoin() const;
    std::size_t wordEnd(std::size_t pos) const;

    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint64_t line_ = 1;
};

// Blanks, line ends and the backslash that may join lines, by a table: words
// are most of a model's text.
inline bool mayEndWord(char c) {
    static constexpr auto TABLE = [] {
        std::array<bool, 256> table{};
        for (const unsigned char end : {' ', '\t', '\r', '\n', '\f', '\v', '\\'}) {
            table[end] = true;
        }
        return table;
    }();
    return TABLE[static_cast<unsigned char>(c)];
}

inline bool TextStatements::atLineJoin() const {
    if (text_[pos_] != '\\') {
        return false;
    }
    const std::string_view rest = text_.substr(pos_ + 1);
    return rest.starts_with('\n') || rest.starts_with("\r\n");
}

// The first byte from `pos` on that may end a word. Eight bytes at a time: the
// first byte below '!' or equal to '\\' is found exactly by the carry-free test
// for a byte below a bound (the bytes after it may be marked wrongly).
inline std::size_t TextStatements::wordEnd(std::size_t pos) const {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    if constexpr (std::endian::native == std::endian::little) {
        while (pos + 8 <= text_.size()) {
            std::uint64_t bytes = 0;
            std::memcpy(&bytes, text_.data() + pos, sizeof bytes);
            const std::uint64_t backslashes = bytes ^ (ONES * '\\');
            const std::uint64_t marked =
                (((bytes - ONES * '!') & ~bytes) | ((backslashes - ONES) & ~backslashes)) & HIGH;
            if (marked == 0) {
                pos += 8;
                continue;
            }
            pos += static_cast<std::size_t>(std::countr_zero(marked)) / 8;
            if (mayEndWord(text_[pos])) {
                return pos;
            }
            ++pos; // another control character: part of the word
        }
    }
    while (pos < text_.size() && !mayEndWord(text_[pos])) {
        ++pos;
    }
    return pos;
}

inline bool TextStatements::next(std::vector<Word>& words) {
    words.clear();
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++pos_;
        } else if (c == '\n') {
            ++pos_;
            ++line_;
            if (!words.empty()) {
                return true;
            }
        } else if (c == '#') { // a comment starts where a word would
            const std::size_t end = text_.find('\n', pos_);
            pos_ = end == std::string_view::npos ? text_.size() : end;
        } else if (atLineJoin()) {
            pos_ = text_.find('\n', pos_) + 1;
            ++line_;
        } else {
            const std::size_t start = pos_;
            for (;;) {
                pos_ = wordEnd(pos_);
                if (pos_ < text_.size() && text_[pos_] == '\\' && !atLineJoin()) {
                    ++pos_; // a backslash inside a word is part of it
                    continue;
                }
                break;
            }
            words.push_back({text_.substr(start, pos_ - start), line_});
        }
    }
    return !words.empty(); // the last statement may lack its line end
}

} // namespace rt
