// The scene reader's former character and number layer, formatted extraction
// from the stream, kept as the reference that the tests and the fuzzer compare with.
#pragma once

#include <cstdint>
#include <istream>
#include <locale>

#include "scene/scene_loader.h"

namespace rt {

// What TextReader must match read for read: each call is the stream operation itself.
class StreamExtractionReader {
public:
    explicit StreamExtractionReader(std::istream& input) : input_(input) {
        input_.imbue(std::locale::classic());
    }

    bool fail() const { return input_.fail(); }
    bool eof() const { return input_.eof(); }
    std::streamoff offset() const {
        return input_.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    }

    bool readChar(char& c) { return static_cast<bool>(input_ >> c); }
    bool readDouble(double& value) { return static_cast<bool>(input_ >> value); }
    bool readUnsigned(std::uint32_t& value) { return static_cast<bool>(input_ >> value); }
    void ignoreLine(std::size_t limit) { input_.ignore(static_cast<std::streamsize>(limit), '\n'); }

private:
    std::istream& input_;
};

// readScene through StreamExtractionReader, at a third of its speed: for tests and
// benchmarks only.
LoadReport readSceneByStreamExtraction(std::istream& input, Scene& scene);

} // namespace rt
