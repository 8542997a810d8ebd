#pragma once
// Opening files the user names without ever blocking: a FIFO would hang open() until some other
// process opens its other end, and a device such as /dev/zero never ends. Plain POSIX, no toolkit.

#include <string>

namespace fileopen {

enum class Problem {
    None,
    NoSuchFile,
    PermissionRefused,
    NotRegularFile,
    LinkLoop,  // symbolic links that lead round in a circle
    Other,     // `error` holds the errno
};

struct Opened {
    int fd = -1;  // a blocking descriptor of a regular file, or -1
    Problem problem = Problem::None;
    int error = 0;
};

// Opens `path` read-only (close-on-exec). Anything but a regular file is refused without waiting.
Opened openRegularForReading(const std::string& path);

// Whether `path` may be replaced by a regular file: it does not exist yet or is one (a symbolic
// link counts as what it points at). Never opens the path.
Problem checkReplaceable(const std::string& path, int* error);

// The problem that errno value `error` stands for.
Problem problemOf(int error);

}  // namespace fileopen
