// The scene reader's former character and number layer, formatted extraction
// from the stream, kept as the reference that the tests and the fuzzer compare with.
#pragma once

#include <cstdint>
#include <istream>
#include <locale>
#include <vector>

#include "scene/scene_loader.h"
#include "scene/text_place.h"

namespace rt {

// What TextReader must match read for read: each call is the stream operation itself.
// Places are stream offsets, turned into lines and columns by reading the stream
// again from its start once loading is over, so this reader needs a stream that
// seeks. The offset taken before each number costs a seek on a file stream.
class StreamExtractionReader {
public:
    struct Mark {
        std::streamoff offset = -1;
        bool skipBlanks = false; // the place is the first non-blank at or after `offset`
    };

    explicit StreamExtractionReader(std::istream& input) : input_(input) {
        input_.imbue(std::locale::classic());
    }

    bool fail() const { return input_.fail(); }
    bool eof() const { return input_.eof(); }

    std::int64_t consumed() const { return offset(); }
    Mark here() const { return {offset(), false}; }
    Mark lastRead() const {
        const std::streamoff at = offset();
        return {at < 0 ? at : at - 1, false};
    }
    Mark numberStart() const { return {numberOffset_, true}; }

    bool readChar(char& c) { return static_cast<bool>(input_ >> c); }
    bool readDouble(double& value) {
        numberOffset_ = offset();
        return static_cast<bool>(input_ >> value);
    }
    bool readUnsigned(std::uint32_t& value) {
        numberOffset_ = offset();
        return static_cast<bool>(input_ >> value);
    }

    // What ignore(limit, '\n') does, a character at a time, because ignore()
    // cannot tell whether its last character was the line end. True when the
    // limit cut the line.
    bool ignoreLine(std::size_t limit) {
        for (std::size_t i = 0; i < limit; ++i) {
            const std::istream::int_type c = input_.get();
            if (!input_ || c == '\n') {
                return false;
            }
        }
        // A line end right after the limit is taken with the comment, as TextReader
        // takes it: a blank either way, but the comment's record then ends alike.
        const std::istream::int_type next = input_.peek();
        if (next == '\n') {
            input_.get();
            return false;
        }
        return next != std::istream::traits_type::eof();
    }

    // Reads the stream again from its start up to the mark; the stream is of no
    // further use for reading afterwards.
    TextPlace resolve(const Mark& mark) {
        input_.clear();
        if (mark.offset < 0 || !input_.seekg(0)) {
            return {};
        }
        TextPlace place{1, 1};
        char c;
        for (std::streamoff i = 0; i < mark.offset && input_.get(c); ++i) {
            advance(place, c);
        }
        while (mark.skipBlanks && input_.get(c) && isBlank(c)) {
            advance(place, c);
        }
        return place;
    }

    // Marks at increasing offsets, resolved in one more pass over the stream.
    std::vector<TextPlace> resolveInOrder(const std::vector<Mark>& marks) {
        std::vector<TextPlace> places(marks.size());
        input_.clear();
        if (marks.empty() || !input_.seekg(0)) {
            return places;
        }
        TextPlace place{1, 1};
        std::streamoff at = 0;
        char c;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            while (at < marks[i].offset && input_.get(c)) {
                advance(place, c);
                ++at;
            }
            if (marks[i].offset >= 0 && at == marks[i].offset) {
                places[i] = place;
            }
        }
        return places;
    }

private:
    static bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static void advance(TextPlace& place, char c) {
        if (c == '\n') {
            ++place.line;
            place.column = 1;
        } else {
            ++place.column;
        }
    }

    std::streamoff offset() const {
        return input_.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    }

    std::istream& input_;
    std::streamoff numberOffset_ = -1;
};

// readScene through StreamExtractionReader, several times slower: for tests and
// benchmarks only.
LoadReport readSceneByStreamExtraction(std::istream& input, Scene& scene);

} // namespace rt
