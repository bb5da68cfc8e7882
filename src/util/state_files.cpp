#include "util/state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace kelo {

namespace {

Error system_error(const char* what) { return Error{std::string(what) + ": " + std::strerror(errno)}; }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace

Result<std::optional<std::string>> read_state_file(const std::filesystem::path& file, std::size_t limit) {
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return system_error("cannot open");
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return system_error("cannot inspect");
    if (!S_ISREG(info.st_mode)) return Error{"not a regular file"};
    if (static_cast<std::uintmax_t>(info.st_size) > limit) return Error{"larger than " + std::to_string(limit) + " bytes"};
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return system_error("cannot read");
        if (got == 0) break;
        // It may grow while it is read.
        if (text.size() + static_cast<std::size_t>(got) > limit)
            return Error{"larger than " + std::to_string(limit) + " bytes"};
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return std::optional<std::string>(std::move(text));
}

Status write_state_file(const std::filesystem::path& file, std::string_view text) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return Error{error.message()};
    std::string temporary = file.string() + ".XXXXXX";
    // mkostemp creates the file new (O_EXCL): a link planted under any name here is never followed.
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return system_error("cannot create a temporary file");
    const auto fail = [&temporary](Error failure) -> Status {
        ::unlink(temporary.c_str());
        return failure;
    };
    for (std::string_view rest = text; !rest.empty();) {
        const ssize_t written = ::write(fd.get(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return fail(system_error("cannot write"));
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // The data must be on disk before the name points at it, or a crash could leave an empty file.
    if (::fsync(fd.get()) != 0) return fail(system_error("cannot flush"));
    if (::close(fd.release()) != 0) return fail(system_error("cannot close"));
    // The rename replaces whatever has the name, a link included, instead of writing through it.
    if (::rename(temporary.c_str(), file.c_str()) != 0) return fail(system_error("cannot replace the file"));
    return {};
}

}  // namespace kelo
