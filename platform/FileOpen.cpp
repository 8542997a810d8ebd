#include "platform/FileOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fileopen {

Problem problemOf(int error) {
    switch (error) {
        case 0:
            return Problem::None;
        case ENOENT:
        case ENOTDIR:
            return Problem::NoSuchFile;
        case EACCES:
        case EPERM:
            return Problem::PermissionRefused;
        case EISDIR:
        case ENXIO:
            return Problem::NotRegularFile;
        case ELOOP:
            return Problem::LinkLoop;
        default:
            return Problem::Other;
    }
}

Opened openRegularForReading(const std::string& path) {
    Opened opened;
    if (path.empty()) {
        opened.problem = Problem::NoSuchFile;
        opened.error = ENOENT;
        return opened;
    }
    // Without O_NONBLOCK, open() of a FIFO waits for a writer; with it, it returns at once and
    // fstat tells what the path really is, with no window between a check and the open.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        opened.error = errno;
        opened.problem = problemOf(opened.error);
        return opened;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        opened.error = errno;
        opened.problem = Problem::Other;
        ::close(fd);
        return opened;
    }
    if (!S_ISREG(info.st_mode)) {
        opened.problem = Problem::NotRegularFile;
        ::close(fd);
        return opened;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    opened.fd = fd;
    return opened;
}

Problem checkReplaceable(const std::string& path, int* error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const int err = errno;
        if (error != nullptr) *error = err;
        // A name that does not exist yet is what a save usually gets.
        return err == ENOENT ? Problem::None : problemOf(err);
    }
    if (error != nullptr) *error = 0;
    return S_ISREG(info.st_mode) ? Problem::None : Problem::NotRegularFile;
}

}  // namespace fileopen
