#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace korvelan {

namespace {

FileIdentity identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

int openForReading(const std::string& path, int flags) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads from `fd` until its end into `bytes`. `sizeHint`, a regular file's size, sizes the
// first read so that one read takes the whole file (one byte more sees its end); anything
// else is read in blocks.
FileReadStatus readToEnd(int fd, std::string& bytes, std::size_t maxBytes,
                         std::size_t sizeHint = 0) {
    constexpr std::size_t Block = 65536, LargestHint = std::size_t{1} << 26;
    std::string content;
    std::size_t block = sizeHint > 0 && sizeHint < LargestHint ? sizeHint + 1 : Block;
    for (;;) {
        const std::size_t used = content.size();
        content.resize(used + block);
        const ssize_t n = ::read(fd, content.data() + used, block);
        if (n < 0 && errno == EINTR) {
            content.resize(used);
            continue;
        }
        if (n < 0) return FileReadStatus::ReadError;
        content.resize(used + static_cast<std::size_t>(n));
        if (n == 0) break;
        if (content.size() > maxBytes) return FileReadStatus::TooLarge;
        block = Block;
    }
    bytes = std::move(content);
    return FileReadStatus::Read;
}

}  // namespace

FileReadStatus readWholeFile(std::string_view name, std::string& bytes, std::size_t maxBytes,
                             FileIdentity* identity) {
    bytes.clear();
    const std::string path(name);
    // Looked at before it is opened, so that no device is opened by a wrong name; and again
    // once open, for the file that was opened is the one read.
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return FileReadStatus::CannotOpen;
    }
    // Not blocking: should a FIFO have taken the file's place since, the open does not wait
    // for a writer (and the FIFO is then refused).
    const Descriptor file(openForReading(path, O_NONBLOCK));
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return FileReadStatus::CannotOpen;
    }
    const FileReadStatus status =
        readToEnd(file.get(), bytes, maxBytes, static_cast<std::size_t>(st.st_size));
    if (status == FileReadStatus::Read && identity) *identity = identityOf(st);
    return status;
}

FileReadStatus readWholeStream(std::string_view name, std::string& bytes) {
    bytes.clear();
    const std::string path(name);
    const Descriptor file(path.empty() ? -1 : openForReading(path, 0));
    if (file.get() < 0) return FileReadStatus::CannotOpen;
    return readToEnd(file.get(), bytes, std::numeric_limits<std::size_t>::max());
}

std::optional<FileIdentity> fileIdentity(std::string_view name) {
    const std::string path(name);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    return identityOf(st);
}

}  // namespace korvelan
