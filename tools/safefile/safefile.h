#pragma once

// The one writer of the files the program saves (SaveFile): the QR codes
// saved from the window and from benri-cli, and the text-size cache. Plain
// C++, for every layer.
#include <string>
#include <string_view>

namespace benri {

// What happens when the path to save names a symbolic link.
enum class LinkHandling {
    // The file the link points to is written, as an editor saves through a
    // link; a link that points nowhere yet is kept, and the file it names
    // is made, as `echo > link` makes it.
    WriteTarget,
    // The name itself is replaced by a new file: nothing is ever written
    // into what stood there, whether a link or a file with other names
    // (for files of the program's own, such as its cache).
    ReplaceLink,
};

// Writes `data` as the whole content of the file at `path`, as carefully as
// an editor saves:
//
// - A file the user may not write (a write-protected file of another
//   owner, a file on a read-only mount) is refused with the system's reason
//   ("Permission denied"), as `cp` refuses it; so are folders, pipes and
//   devices.
// - A file that is replaced keeps what it carries: its mode, owner and
//   group, ACL and extended attributes. A new file gets 0666 less the
//   umask (and the folder's default ACL).
// - Usually the bytes go to a new file beside the old one, which is synced
//   and then renamed over it, so the file holds its old content or all of
//   the new, whatever fails or kills the process on the way. The new file
//   has no name until it is complete and synced (O_TMPFILE), so a kill
//   while writing leaves nothing behind; it is then linked in under a
//   hidden name (".NAME.XXXXXXXX") and at once renamed over the old one
//   (only a kill between those two system calls would leave that name).
//   On a file system without unnamed files it is made under the hidden
//   name from the start, which a kill while writing leaves behind.
// - A file that a new one could not stand in for entirely (one with more
//   than one name, one whose owner or attributes this user cannot give to
//   a new file) is written in place, as editors do for such files: its
//   old content is first copied and synced to "NAME.XXXXXXXX~" beside it,
//   which is removed once the new content is synced, and put back if
//   writing fails. A kill while the file itself is being written leaves
//   that copy, the only place the old content then is.
//
// Returns the empty text on success. On failure (a full disk, a folder that
// cannot be written, ...) the old file is as it was, nothing is left
// behind, and the text says why, in the system's words ("No space left on
// device").
//
// Costs one fsync of the file and one of its folder (a file written in
// place: one more of each, and a copy of its old content): meant for files
// a user keeps and small files of the program's own, not for streams.
std::string SaveFile(const std::string &path, std::string_view data,
                     LinkHandling links = LinkHandling::WriteTarget);

} // namespace benri
