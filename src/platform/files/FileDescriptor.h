#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

// Owns one POSIX file descriptor and closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor = -1) : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor &&other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1))
    {
    }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }
    ~FileDescriptor()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }

    // Closes it now and says how that went: a network or FUSE volume may report a failed write
    // only here. 0, or -1 with errno. A signal during close still closed it (Linux, macOS).
    int close()
    {
        const int result = ::close(std::exchange(descriptor_, -1));
        return result != 0 && errno == EINTR ? 0 : result;
    }

private:
    int descriptor_;
};
