// The scene text's characters and numbers, read from a stream through a large
// buffer with from_chars, accepting exactly what formatted extraction accepts,
// and counting lines and columns as it goes, so that any input can tell places.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

#include "scene/text_place.h"

namespace rt {

// Each read behaves like its formatted extraction in the "C" locale (`input >> c`,
// `input >> double`, `input >> std::uint32_t`, `input.ignore(n, '\n')`): the same
// blanks skipped, the same characters consumed, the same value stored, and the
// same fail and end-of-file state, which stops every later read as the stream's
// sentry does. Only a token longer than the buffer makes the buffer grow. Places
// count from where reading started, so a pipe tells them as well as a file.
class TextReader {
public:
    // Places are known as soon as they are asked for.
    using Mark = TextPlace;

    explicit TextReader(std::istream& input) : input_(input), buffer_(BUFFER_SIZE) {
        pos_ = end_ = buffer_.data();
    }

    bool fail() const { return failed_; }
    bool eof() const { return eof_; }

    // The characters consumed so far.
    std::int64_t consumed() const { return static_cast<std::int64_t>(absolute(pos_)); }

    // The place of the next character to read.
    Mark here() { return placeOf(pos_); }
    // The place of the character read last.
    Mark lastRead() { return placeOf(pos_ - 1); }
    // The place of the first character of the number read last.
    Mark numberStart() { return placeOf(tokenStart_); }
    // The characters before the first one of the number read last.
    std::int64_t numberStartOffset() const {
        return static_cast<std::int64_t>(absolute(tokenStart_));
    }
    static TextPlace resolve(const Mark& mark) { return mark; }
    static std::vector<TextPlace> resolveInOrder(const std::vector<Mark>& marks) { return marks; }

    // The next non-blank character.
    bool readChar(char& c) {
        if (!sentry()) {
            return false;
        }
        c = *pos_++;
        return true;
    }

    // [+-] digits [. digits] [(e|E) [+-] digits], at least one mantissa digit
    // before an exponent; overflow stores +-max and fails, underflow reads as
    // strtod rounds it.
    bool readDouble(double& value) {
        if (!sentry()) {
            return false;
        }
        const char* stop = scanToken(scanDecimal);
        tokenStart_ = pos_;
        if (!tokenEnded(stop)) {
            return false;
        }
        const bool converted = convertDecimal(pos_, stop, value);
        pos_ = stop;
        failed_ = !converted;
        return converted;
    }

    // [+-] digits; a '-' negates modulo 2^32, a value above 2^32 - 1 stores the
    // maximum and fails.
    bool readUnsigned(std::uint32_t& value) {
        if (!sentry()) {
            return false;
        }
        const char* stop = scanToken(scanInteger);
        tokenStart_ = pos_;
        if (!tokenEnded(stop)) {
            return false;
        }
        const bool converted = convertInteger(pos_, stop, value);
        pos_ = stop;
        failed_ = !converted;
        return converted;
    }

    // Drops up to `limit` characters, and the line end that stops them (also
    // when it comes right after the limit). True when the limit cut the line:
    // more of it follows, and will be read as records.
    bool ignoreLine(std::size_t limit) {
        if (failed_ || eof_) {
            failed_ = true;
            return false;
        }
        std::size_t dropped = 0;
        for (;;) {
            const std::size_t span = std::min<std::size_t>(end_ - pos_, limit - dropped);
            if (const void* lineEnd = std::memchr(pos_, '\n', span)) {
                pos_ = static_cast<const char*>(lineEnd) + 1;
                return false;
            }
            pos_ += span;
            dropped += span;
            if (pos_ == end_ && !refill()) {
                reachEnd();
                return false;
            }
            if (dropped == limit) {
                if (*pos_ == '\n') {
                    ++pos_;
                    return false;
                }
                return true;
            }
        }
    }

private:
    static constexpr std::size_t BUFFER_SIZE = std::size_t{256} << 10;

    static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isSign(char c) { return c == '+' || c == '-'; }

    static const char* skipDigits(const char* p, const char* end) {
        while (p != end && isDigit(*p)) {
            ++p;
        }
        return p;
    }

    // The characters num_get collects for a double, up to the first it refuses.
    static const char* scanDecimal(const char* p, const char* end) {
        if (p != end && isSign(*p)) {
            ++p;
        }
        bool mantissa = false;
        bool point = false;
        while (p != end) {
            if (isDigit(*p)) {
                mantissa = true;
            } else if (*p == '.' && !point) {
                point = true;
            } else if ((*p == 'e' || *p == 'E') && mantissa) {
                ++p;
                if (p != end && isSign(*p)) {
                    ++p;
                }
                return skipDigits(p, end);
            } else {
                return p;
            }
            ++p;
        }
        return p;
    }

    static const char* scanInteger(const char* p, const char* end) {
        if (p != end && isSign(*p)) {
            ++p;
        }
        return skipDigits(p, end);
    }

    // The value of a scanned token as num_get stores it (strtod's rounding);
    // from_chars decides the common case, strtod in the "C" locale the rest.
    static bool convertDecimal(const char* first, const char* last, double& value) {
        const char* digits = first != last && *first == '+' ? first + 1 : first;
        double parsed = 0.0;
        const auto [end, error] = std::from_chars(digits, last, parsed);
        if (error == std::errc() && end == last &&
            std::abs(parsed) <= std::numeric_limits<double>::max()) {
            value = parsed;
            return true;
        }
        return convertByStrtod(std::string(first, last), value);
    }

    static bool convertByStrtod(const std::string& token, double& value) {
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
        char* end = nullptr;
        const double parsed = strtod_l(token.c_str(), &end, cLocale);
        constexpr double largest = std::numeric_limits<double>::max();
        if (end == token.c_str() || *end != '\0') {
            value = 0.0;
            return false;
        }
        if (std::abs(parsed) > largest) {
            value = parsed > 0 ? largest : -largest;
            return false;
        }
        value = parsed;
        return true;
    }

    static bool convertInteger(const char* first, const char* last, std::uint32_t& value) {
        const bool negative = first != last && *first == '-';
        if (first != last && isSign(*first)) {
            ++first;
        }
        if (first == last) {
            value = 0;
            return false;
        }
        constexpr std::uint64_t largest = std::numeric_limits<std::uint32_t>::max();
        std::uint64_t result = 0;
        for (; first != last; ++first) {
            result = result * 10 + static_cast<std::uint64_t>(*first - '0');
            if (result > largest) {
                value = static_cast<std::uint32_t>(largest);
                return false;
            }
        }
        const auto magnitude = static_cast<std::uint32_t>(result);
        value = negative ? 0u - magnitude : magnitude;
        return true;
    }

    // Formatted input's entry: stops once failed or at the end, then skips blanks.
    bool sentry() {
        if (failed_ || eof_) {
            failed_ = true;
            return false;
        }
        for (;;) {
            while (pos_ != end_ && isBlank(*pos_)) {
                ++pos_;
            }
            if (pos_ != end_) {
                return true;
            }
            if (!refill()) {
                reachEnd();
                failed_ = true;
                return false;
            }
        }
    }

    // The end of a token that starts at pos_, with the whole token in the buffer.
    template <typename Scan> const char* scanToken(Scan scan) {
        for (;;) {
            const char* stop = scan(pos_, end_);
            if (stop != end_) {
                return stop;
            }
            if (!refill()) {
                return end_; // the token runs to the end of the input (refill moved it)
            }
        }
    }

    // A token that runs to the end of the input ends the input; after a read
    // error it is lost, as the stream loses it.
    bool tokenEnded(const char* stop) {
        if (stop != end_) {
            return true;
        }
        reachEnd();
        if (failed_) {
            pos_ = stop;
            return false;
        }
        return true;
    }

    void reachEnd() {
        if (readError_) {
            failed_ = true;
        } else {
            eof_ = true;
        }
    }

    std::uint64_t absolute(const char* p) const {
        return consumedBefore_ + static_cast<std::uint64_t>(p - buffer_.data());
    }

    // Counts the line ends up to `p`, which lies in the buffer at or after the
    // characters counted so far.
    void countLinesTo(const char* p) {
        const char* from = buffer_.data() + (counted_ - consumedBefore_);
        while (const void* lineEnd = std::memchr(from, '\n', static_cast<std::size_t>(p - from))) {
            from = static_cast<const char*>(lineEnd) + 1;
            ++line_;
            lineStart_ = absolute(from);
        }
        counted_ = absolute(p);
    }

    // Places are asked for in reading order, never before the start of the
    // current line, so the count only moves forward.
    TextPlace placeOf(const char* p) {
        const std::uint64_t at = absolute(p);
        if (at > counted_) {
            countLinesTo(p);
        }
        if (at < lineStart_) {
            return {};
        }
        return {line_, at - lineStart_ + 1};
    }

    // Moves the unread rest to the front and fills the buffer behind it; false
    // when the stream has nothing more.
    bool refill() {
        if (exhausted_) {
            return false;
        }
        countLinesTo(pos_); // the characters before pos_ leave the buffer
        const std::size_t kept = end_ - pos_;
        consumedBefore_ += static_cast<std::size_t>(pos_ - buffer_.data());
        std::memmove(buffer_.data(), pos_, kept);
        if (kept == buffer_.size()) {
            buffer_.resize(buffer_.size() * 2); // a token longer than the buffer
        }
        const std::size_t wanted = buffer_.size() - kept;
        const std::size_t got = fetch(buffer_.data() + kept, wanted);
        pos_ = buffer_.data();
        end_ = pos_ + kept + got;
        exhausted_ = got < wanted;
        return got > 0;
    }

    // Copies what the stream buffer holds, asking it for more only when it is
    // empty, so that a read error loses none of the characters before it (as
    // character-by-character extraction loses none). Stops at the end or error.
    std::size_t fetch(char* destination, std::size_t wanted) {
        std::streambuf* source = input_.rdbuf();
        std::size_t got = 0;
        if (source == nullptr || !input_.good()) {
            input_.setstate(std::ios::failbit);
            return 0;
        }
        try {
            while (got < wanted) {
                const std::streamsize held = source->in_avail();
                if (held > 0) {
                    const auto asked =
                        std::min<std::size_t>(static_cast<std::size_t>(held), wanted - got);
                    const std::streamsize copied =
                        source->sgetn(destination + got, static_cast<std::streamsize>(asked));
                    got += static_cast<std::size_t>(copied);
                    if (copied > 0) {
                        continue;
                    }
                }
                if (std::istream::traits_type::eq_int_type(source->sgetc(),
                                                           std::istream::traits_type::eof())) {
                    input_.setstate(std::ios::eofbit);
                    break;
                }
            }
        } catch (...) {
            readError_ = true;
            input_.setstate(std::ios::badbit);
        }
        return got;
    }

    std::istream& input_;
    std::vector<char> buffer_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    std::uint64_t consumedBefore_ = 0; // characters dropped from the front of the buffer
    const char* tokenStart_ = nullptr; // of the number read last
    std::uint64_t counted_ = 0;        // characters whose line ends have been counted
    std::uint64_t line_ = 1;           // the line of character `counted_`
    std::uint64_t lineStart_ = 0;      // where that line starts
    bool exhausted_ = false;
    bool readError_ = false;
    bool failed_ = false;
    bool eof_ = false;
};

} // namespace rt
