// A file's bytes in one buffer, read without filling the buffer with zeros first
// and with its pages mapped in one go: a large model is read with few faults.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace rt {

class FileBytes {
public:
    FileBytes() = default;
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    // Told of the text read so far after each part of the file.
    using PartRead = std::function<void(std::string_view textSoFar)>;

    // The whole file; on failure no bytes and the reason in `why` (never empty).
    // The file is read in parts that fit the processor's cache.
    static FileBytes read(const std::filesystem::path& path, std::string& why,
                          const PartRead& partRead = {});

    std::string_view text() const { return {data_, size_}; }

private:
    void reserve(std::size_t capacity);
    void release();

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace rt
