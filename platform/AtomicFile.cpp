// Replacing a file whole or not at all.

#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace atomicfile {
namespace {

// Writing runs in two phases: checks that can refuse before anything is created, then a temporary
// file that takes the target's place in one rename. Each failure ends in refused, and once the
// temporary file exists it goes through discard, which removes that file first. writeText only
// supplies the callback that write runs on the open descriptor.
Outcome refused(Refusal refusal, int error = 0) {
    return Outcome{refusal, error};
}

// Our temporaries are ".<name>.meltrix-XXXXXX"; the marker keeps a user's own ".bashrc.backup"
// from ever looking like one.
constexpr char temporaryMarker[] = ".meltrix-";
constexpr std::size_t randomLength = 6;  // mkstemp's XXXXXX
// A temporary this old is no write in progress (ours take seconds): its writer was killed.
constexpr time_t leftoverAge = 60 * 60;

bool isOurTemporaryName(const char* name) {
    const std::size_t length = std::strlen(name);
    const std::size_t marker = sizeof temporaryMarker - 1;
    if (length < 2 + marker + randomLength || name[0] != '.') return false;
    const char* tail = name + length - randomLength - marker;
    if (std::strncmp(tail, temporaryMarker, marker) != 0) return false;
    for (const char* c = tail + marker; *c != '\0'; ++c) {
        const bool alphanumeric =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

// Removes temporaries that a killed write of ours left in `folder`: only regular files of our name
// pattern, owned by us, untouched for an hour. Nothing else is ever looked at twice.
void removeLeftovers(const std::string& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return;
    const int folderFd = ::dirfd(directory);
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(directory)) {
        if (!isOurTemporaryName(entry->d_name)) continue;
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        if (now - info.st_mtime <= leftoverAge) continue;
        ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(directory);
}

// The umask as the kernel reports it: setting it to read it back would open a moment in which a
// file made by another thread (a report is written on one) gets no mask at all.
mode_t currentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mode_t newFileMode() {
    return 0644 & ~currentUmask();
}

}  // namespace

Outcome write(const std::string& path, const std::function<bool(int fd)>& fill) {
    if (path.empty() || path.back() == '/') return refused(Refusal::NoName);
    std::string target = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    mode_t mode = newFileMode();
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return refused(Refusal::NotRegular);
        if (::access(target.c_str(), W_OK) != 0) return refused(Refusal::WriteProtected, errno);
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return refused(Refusal::System, errno);
    }

    const std::size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Short enough to stay within a file-name limit whatever the target's name.
    std::string temporary = folder + "/." + base.substr(0, 100) + temporaryMarker + "XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return refused(Refusal::System, errno);
    const auto discard = [&](int err, bool open) {
        if (open) ::close(fd);
        ::unlink(temporary.c_str());
        Outcome outcome = refused(Refusal::System, err);
        outcome.written = true;
        return outcome;
    };
    if (::fchmod(fd, mode) != 0) return discard(errno, true);
    if (!fill(fd)) return discard(errno != 0 ? errno : EIO, true);
    if (::fsync(fd) != 0) return discard(errno, true);
    if (::close(fd) != 0) return discard(errno, false);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return discard(errno, false);
    // The new name itself lives in the folder; without this a power cut may lose it.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    removeLeftovers(folder);
    return {};
}

Outcome writeText(const std::string& path, const std::string& text) {
    return write(path, [&text](int fd) {
        std::size_t written = 0;
        // A write may take only part: if 4 of 10 bytes go out, the next call starts at offset 4
        // with 6 left. Empty text skips the loop and succeeds.
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            written += static_cast<std::size_t>(n);
        }
        return true;
    });
}

Outcome update(const std::string& path, const std::function<void(std::string& text)>& change) {
    if (path.empty() || path.back() == '/') return refused(Refusal::NoName);
    const std::string lockPath = path + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) return refused(Refusal::System, errno);
    while (::flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int err = errno;
            ::close(lock);
            return refused(Refusal::System, err);
        }
    }
    std::string text;
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
    }
    change(text);
    const Outcome outcome = writeText(path, text);
    // Closing releases the lock; the lock file stays, so that every program locks the same file.
    ::close(lock);
    return outcome;
}

}  // namespace atomicfile
