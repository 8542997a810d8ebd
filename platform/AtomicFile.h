#pragma once
// The one way this program replaces a file: everything that saves goes through here.
//
// The new contents go to a temporary file beside the target, are synced, and renamed over the
// target; the folder is synced too, so a crash or power cut leaves the old file or the new one,
// never half of either. Policy:
// - a symbolic link is written through: the file it points at is replaced, the link stays;
// - a target that is not a regular file (folder, device, FIFO) is refused, never swapped;
// - a target the user may not write is refused: a write-protected file stays as it is;
// - the new file keeps the mode of the file it replaces, else gets 0644 minus the umask;
// - a temporary that a killed write left behind (".<name>.meltrix-XXXXXX", ours, over an hour
//   old) is removed by the next write into its folder; nothing else there is touched.

#include <functional>
#include <string>

namespace atomicfile {

enum class Refusal { None, NoName, NotRegular, WriteProtected, System };

struct Outcome {
    Refusal refusal = Refusal::None;
    int error = 0;         // errno of a System refusal
    bool written = false;  // the System refusal came while writing, not while opening
    explicit operator bool() const { return refusal == Refusal::None; }
};

// Replaces `path` with what `fill` writes to the open descriptor; fill returns false on failure
// (errno set), and nothing is replaced then.
Outcome write(const std::string& path, const std::function<bool(int fd)>& fill);
// The same for a text already in memory.
Outcome writeText(const std::string& path, const std::string& text);
// Read, change and replace a small shared list (recent files, the kept-downloads index) while
// holding an exclusive lock on "<path>.lock", so that two programs adding at once both keep their
// entry. `change` gets the current text ("" when there is none) and edits it in place.
Outcome update(const std::string& path, const std::function<void(std::string& text)>& change);

}  // namespace atomicfile
