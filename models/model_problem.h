// Where a model file stopped making sense, and the messages that name the place
// as compilers do: "spider.obj:12: error: ...", "cube.ply: error at byte 96: ...".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// A line of a text file, a byte offset of a binary one, or the file as a whole.
struct ModelPlace {
    enum class Kind { File, Line, Byte };
    Kind kind = Kind::File;
    std::uint64_t value = 0;

    static ModelPlace line(std::uint64_t line) { return {Kind::Line, line}; }
    static ModelPlace byte(std::uint64_t offset) { return {Kind::Byte, offset}; }
};

// "FILE:LINE: SEVERITY: MESSAGE", "FILE: SEVERITY at byte N: MESSAGE" or "FILE: SEVERITY: MESSAGE".
std::string describeModelProblem(std::string_view file, ModelPlace place, std::string_view severity,
                                 std::string_view message);

// 'text', for a message.
inline std::string quoted(std::string_view text) {
    std::string q;
    q.reserve(text.size() + 2);
    q.push_back('\'');
    q.append(text);
    q.push_back('\'');
    return q;
}

// A model that cannot be imported; what() is the whole message with its place.
class ModelError : public std::runtime_error {
public:
    ModelError(std::string_view file, ModelPlace place, std::string_view message)
        : std::runtime_error(describeModelProblem(file, place, "error", message)) {}
};

// The warnings of one import, each a whole message with its place.
struct ModelWarnings {
    std::vector<std::string> messages;

    void add(std::string_view file, ModelPlace place, std::string_view message) {
        messages.push_back(describeModelProblem(file, place, "warning", message));
    }
};

} // namespace rt
