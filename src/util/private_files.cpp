/*
 * Creates folders and files that only their owner can use, or narrows ones already present. A
 * failure returns an Error that names the path, the step and the system's reason. Each function
 * checks the kind of what it finds with stat or fstat before changing permissions, and leaves an
 * item that is already private untouched.
 */
#include "util/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace kelo {

namespace {

// Reads errno when called, so it must come straight after the call that failed.
Error failure(const std::filesystem::path& path, const char* what) {
    return Error{path.string() + ": " + what + ": " + std::strerror(errno)};
}

}  // namespace

Status make_private_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (error) return Error{folder.parent_path().string() + ": " + error.message()};
    // EEXIST is accepted so that a folder already present is checked and narrowed below instead of
    // failing.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failure(folder, "cannot create");
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return failure(folder, "cannot inspect");
    if (!S_ISDIR(info.st_mode)) return Error{folder.string() + ": not a folder"};
    // Masking with 0700 keeps only the owner's bits, e.g. 0755 becomes 0700; chmod runs only when
    // group or other bits are set.
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), info.st_mode & 0700) != 0)
        return failure(folder, "cannot make private");
    return {};
}

Status make_private_file(const std::filesystem::path& file) {
    // Non-blocking, so that a FIFO in its place does not wait for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) return failure(file, "cannot create");
    struct stat info {};
    Status status;
    // Status starts as success and each check only sets it, so the descriptor is closed once on
    // every path before returning.
    if (::fstat(fd, &info) != 0) status = failure(file, "cannot inspect");
    else if (!S_ISREG(info.st_mode)) status = Error{file.string() + ": not a regular file"};
    else if ((info.st_mode & 0077) != 0 && ::fchmod(fd, info.st_mode & 0700) != 0)
        status = failure(file, "cannot make private");
    ::close(fd);
    return status;
}

}  // namespace kelo
