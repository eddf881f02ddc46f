// Read with read(2) into anonymous memory populated at once: a stream or a
// std::string would first fill the buffer with zeros and fault it in page by page.
#include "models/file_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace rt {

namespace {

// The growth of a buffer whose file reported no size (a pipe) or grew.
constexpr std::size_t PIECE = std::size_t{1} << 22;
// The most one read takes, so that what it read is still in the cache when the
// caller is told of it.
constexpr std::size_t PART = std::size_t{1} << 20;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

FileBytes::~FileBytes() {
    release();
}

void FileBytes::release() {
    if (data_ != nullptr) {
        ::munmap(data_, capacity_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
}

void FileBytes::reserve(std::size_t capacity) {
    void* memory = data_ == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)
                                    : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    data_ = static_cast<char*>(memory);
    capacity_ = capacity;
}

FileBytes FileBytes::read(const std::filesystem::path& path, std::string& why,
                          const PartRead& partRead) {
    FileBytes bytes;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        why = "is a directory";
        return bytes;
    }
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        why = std::strerror(errno);
        return bytes;
    }
    // The size the file reports is only a hint (a pipe reports none, a file may
    // grow): room for it and one byte more, so that a file of that size is read
    // at once, then in pieces.
    struct stat status {};
    const bool sized = ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) &&
                       status.st_size > 0 &&
                       static_cast<std::uintmax_t>(status.st_size) < PTRDIFF_MAX - PIECE;
    bytes.reserve(sized ? static_cast<std::size_t>(status.st_size) + 1 : PIECE);
    for (;;) {
        if (bytes.size_ == bytes.capacity_) {
            bytes.reserve(bytes.capacity_ + PIECE);
        }
        const ssize_t got = ::read(file.get(), bytes.data_ + bytes.size_,
                                   std::min(PART, bytes.capacity_ - bytes.size_));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            why = std::strerror(errno);
            bytes.release(); // no part of a file is taken for the whole
            return bytes;
        }
        if (got == 0) {
            return bytes;
        }
        bytes.size_ += static_cast<std::size_t>(got);
        if (partRead) {
            partRead(bytes.text());
        }
    }
}

} // namespace rt
