#pragma once

#include <string>
#include <string_view>

namespace benri {

// What happens when the path to save names a symbolic link.
enum class LinkHandling {
    // The file the link points to is replaced, as an editor saves through a
    // link; a link that points nowhere is itself replaced.
    WriteTarget,
    // The link itself is replaced by the new file; nothing is ever written
    // where it points (for files of the program's own, such as its cache).
    ReplaceLink,
};

// Writes `data` as the whole content of the file at `path`, so that the file
// holds either its old content or all of the new, never a part of it:
// the bytes go to a new file beside it, every write is checked, the file is
// synced to the disk and closed, and only then renamed over the old one.
// A file that is replaced keeps its permissions (and, where allowed, its
// owner); a new file gets 0666 less the umask.
//
// Returns the empty text on success. On failure (a full disk, a folder that
// cannot be written, a path that names a folder or a device, ...) the old
// file is untouched, nothing is left behind, and the text says why, in the
// system's words ("No space left on device").
//
// Costs one fsync of the file and one of its folder: meant for files a user
// keeps and small files of the program's own, not for streams.
std::string SaveFile(const std::string &path, std::string_view data,
                     LinkHandling links = LinkHandling::WriteTarget);

} // namespace benri
