#include "safefile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace benri {
namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

std::string describe(int error)
{
    return std::strerror(error);
}

// A descriptor closed when it goes out of scope.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes it, reporting what close() says (a write that fails only then).
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0 || errno == EINTR;
    }

private:
    int m_fd = -1;
};

// The folder part and the name part of a path ("." for a bare name).
std::string folderOf(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string beside(const std::string &target, const std::string &name)
{
    const std::string folder = folderOf(target);
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

// Eight random letters.
std::string noise()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8];
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        for (unsigned char &c : bytes)
            c = static_cast<unsigned char>(std::rand());
    }
    std::string letters;
    for (unsigned char c : bytes)
        letters += kLetters[c % (sizeof kLetters - 1)];
    return letters;
}

// A name beside `target` that nobody else has, for one of the writer's own
// files: `prefix`, the target's name, a dot, random letters and `suffix`.
std::string nameBeside(const std::string &target, const char *prefix, const char *suffix)
{
    std::string stem = nameOf(target);
    if (stem.size() > 200) // room for the rest within the usual 255
        stem.resize(200);
    return beside(target, prefix + stem + "." + noise() + suffix);
}

// Where the save lands: `path`, or for a link that is followed, the name at
// the end of its chain of links, which need not exist yet.
bool landingPlace(const std::string &path, LinkHandling links, std::string &target, int &error)
{
    target = path;
    if (links == LinkHandling::ReplaceLink)
        return true;
    for (int hops = 0;; ++hops) {
        struct stat info;
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true; // a file, a folder, nothing yet: the save decides
        if (hops == 40) {
            error = ELOOP;
            return false;
        }
        std::string pointsTo(std::size_t(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), pointsTo.data(), pointsTo.size());
        if (length < 0) {
            error = errno;
            return false;
        }
        if (std::size_t(length) == pointsTo.size()) { // grew meanwhile
            --hops;
            continue;
        }
        pointsTo.resize(std::size_t(length));
        target = !pointsTo.empty() && pointsTo.front() == '/' ? pointsTo : beside(target, pointsTo);
    }
}

bool writeAllAt(int fd, std::string_view data, off_t at)
{
    const char *p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, p, left < std::size_t(1) << 30 ? left : std::size_t(1) << 30, at);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) { // no progress and no reason given
            errno = EIO;
            return false;
        }
        p += written;
        at += written;
        left -= std::size_t(written);
    }
    return true;
}

// Copies the whole of `from` into `to` from the start, in the kernel where
// it can (a clone on file systems that share blocks).
bool copyContent(int from, int to)
{
    off_t in = 0;
    off_t out = 0;
    for (;;) {
        const ssize_t copied = ::copy_file_range(from, &in, to, &out, std::size_t(1) << 30, 0);
        if (copied == 0)
            return true;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
            return false;
        break; // not between these two: by hand, from where it stopped
    }
    std::vector<char> buffer(std::size_t(1) << 20);
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), in);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!writeAllAt(to, std::string_view(buffer.data(), std::size_t(got)), out))
            return false;
        in += got;
        out += got;
    }
}

// Syncs the folder, so that a name made or removed in it lasts. A folder
// that cannot be synced (some network file systems) is no failure: the
// file itself is synced.
void syncFolder(const std::string &folder)
{
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

// A file of the writer's own beside `target`, with `mode`, less the umask.
// Where the file system can, it has no name until it is published, so that
// nothing of it outlives a process killed meanwhile (O_TMPFILE, then
// linkat). Where it cannot (network and some older or foreign file
// systems, or no /proc for an unprivileged process on an older kernel),
// it is made under its random name at once, and a kill leaves that name
// behind.
class NewFile
{
public:
    // Makes the file; false, with errno set, when it cannot.
    bool make(const std::string &target, mode_t mode, const char *prefix, const char *suffix)
    {
        m_target = target;
        m_prefix = prefix;
        m_suffix = suffix;
        if (canLinkUnnamed()) {
            m_fd = Descriptor(::open(folderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
            if (m_fd.valid())
                return true;
            // Only a file system that has no unnamed files is tried the old
            // way; any other refusal is the answer.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
                return false;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_name = nameBeside(target, prefix, suffix);
            m_fd = Descriptor(::open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
            if (m_fd.valid() || errno != EEXIST) {
                if (!m_fd.valid())
                    m_name.clear();
                return m_fd.valid();
            }
        }
        m_name.clear();
        errno = EEXIST;
        return false;
    }

    ~NewFile() { discard(); }

    int fd() const { return m_fd.get(); }
    // The file's name; empty while it has none.
    const std::string &path() const { return m_name; }

    // Gives the file a name of its own, if it has none yet. False, with
    // errno set, when it cannot.
    bool giveName()
    {
        for (int attempt = 0; m_name.empty() && attempt < 100; ++attempt) {
            const std::string name = nameBeside(m_target, m_prefix, m_suffix);
            if (linkTo(name))
                m_name = name;
            else if (errno != EEXIST)
                return false;
        }
        if (m_name.empty())
            errno = EEXIST;
        return !m_name.empty();
    }

    // Puts the file at the target's place, replacing what stands there.
    bool publish()
    {
        if (m_name.empty()) {
            // Nothing there yet: the file is linked in at once, with no
            // name of its own in between.
            if (linkTo(m_target)) {
                m_published = true;
                return m_fd.close();
            }
            if (errno != EEXIST || !giveName())
                return false;
        }
        if (!m_fd.close() || ::rename(m_name.c_str(), m_target.c_str()) != 0)
            return false;
        m_published = true;
        return true;
    }

    // Leaves the file where it is, under its name.
    void keep()
    {
        m_fd.close();
        m_published = true;
    }

    // Removes the file: unnamed, it goes with its descriptor.
    void discard()
    {
        m_fd.close();
        if (!m_name.empty() && !m_published)
            ::unlink(m_name.c_str());
        m_name.clear();
    }

private:
    // An unnamed file can be linked by a privileged process, by anybody on
    // recent kernels, and otherwise through /proc.
    static bool canLinkUnnamed() { return ::geteuid() == 0 || ::access("/proc/self/fd", X_OK) == 0; }

    bool linkTo(const std::string &name)
    {
        if (::linkat(m_fd.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM)
            return false;
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd.get());
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }

    std::string m_target;
    const char *m_prefix = "";
    const char *m_suffix = "";
    Descriptor m_fd;
    std::string m_name;
    bool m_published = false;
};

struct Attribute
{
    std::string name;
    std::string value;
};

// The extended attributes of the file at `path` (the ACL among them, as
// system.posix_acl_access). False, with errno set, when they cannot all be
// read; a file system without them gives none.
bool readAttributes(const std::string &path, std::vector<Attribute> &attributes)
{
    std::string names;
    for (;;) {
        const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        names.resize(std::size_t(size));
        const ssize_t got = ::llistxattr(path.c_str(), names.data(), names.size());
        if (got >= 0) {
            names.resize(std::size_t(got));
            break;
        }
        if (errno != ERANGE) // grew meanwhile: ask again
            return false;
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (name.empty())
            continue;
        std::string value;
        for (;;) {
            const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
            if (size < 0 && errno == ENODATA) // gone meanwhile
                break;
            if (size < 0)
                return false;
            value.resize(std::size_t(size));
            const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
            if (got >= 0) {
                value.resize(std::size_t(got));
                attributes.push_back({name, std::move(value)});
                break;
            }
            if (errno != ERANGE)
                return false;
        }
    }
    return true;
}

// Gives the new file at `fd` everything the old one carried: its extended
// attributes and ACL (and no ACL the folder gave the new one that the old
// did not have), owner and group, and mode. False, with errno set, when
// this user cannot give it all.
bool carryOver(int fd, const struct stat &old, const std::vector<Attribute> &attributes)
{
    bool hadAcl = false;
    std::string now;
    for (const Attribute &a : attributes) {
        hadAcl = hadAcl || a.name == kAccessAcl;
        // One the new file has already (a security label the system gave
        // it) is not set again, which this user may not be allowed to do.
        now.resize(a.value.size() + 1);
        const ssize_t size = ::fgetxattr(fd, a.name.c_str(), now.data(), now.size());
        if (size == ssize_t(a.value.size()) && now.compare(0, a.value.size(), a.value) == 0)
            continue;
        if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0)
            return false;
    }
    if (!hadAcl && ::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    // Another owner, or a group this user is not in, only a privileged
    // process may give.
    if ((info.st_uid != old.st_uid || info.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // After the owner, which clears the set-user and set-group bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// The file at `target` (`old`) rewritten in place, so that it stays the
// same file, with all its names and everything it carries. Its old content
// is copied and synced to a file of its own beside it first; it is put
// back if the new content cannot be written, and removed once the new
// content is synced.
std::string rewriteInPlace(const std::string &target, const struct stat &old, std::string_view data)
{
    Descriptor from(::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!from.valid())
        return describe(errno);
    Descriptor to(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!to.valid())
        return describe(errno);
    struct stat opened;
    if (::fstat(to.get(), &opened) != 0)
        return describe(errno);
    if (!S_ISREG(opened.st_mode) || opened.st_dev != old.st_dev || opened.st_ino != old.st_ino)
        return "not a regular file"; // replaced by something else meanwhile
    // Two saves of the same file take turns.
    while (::flock(to.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return describe(errno);
    }

    NewFile backup;
    if (!backup.make(target, 0600, "", "~"))
        return describe(errno);
    if (!copyContent(from.get(), backup.fd()) || ::fsync(backup.fd()) != 0 || !backup.giveName())
        return describe(errno);
    const std::string folder = folderOf(target);
    syncFolder(folder);

    // Room for the new content first, where the file system can say: a
    // full disk then refuses before the file is touched.
    if (!data.empty() && ::fallocate(to.get(), 0, 0, off_t(data.size())) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS && errno != EINTR)
        return describe(errno);
    if (writeAllAt(to.get(), data, 0) && ::ftruncate(to.get(), off_t(data.size())) == 0 && ::fsync(to.get()) == 0) {
        backup.discard();
        syncFolder(folder);
        return {};
    }
    const int error = errno;
    if (::ftruncate(to.get(), 0) == 0 && copyContent(backup.fd(), to.get()) && ::fsync(to.get()) == 0) {
        backup.discard();
        return describe(error);
    }
    // The old content could not be put back: it stays in the copy, named.
    backup.keep();
    return describe(error) + " (the old content is kept in " + backup.path() + ")";
}

} // namespace

std::string SaveFile(const std::string &path, std::string_view data, LinkHandling links)
{
    if (path.empty())
        return describe(ENOENT);
    std::string target;
    int error = 0;
    if (!landingPlace(path, links, target, error))
        return describe(error);

    // What stands there now: a file to replace, nothing, or something that
    // is not a file.
    struct stat old;
    bool replacing = false;
    if (::lstat(target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return describe(EISDIR);
        if (S_ISREG(old.st_mode))
            replacing = true;
        else if (links == LinkHandling::WriteTarget) // a device, a pipe, a socket
            return "not a regular file";
    } else if (errno != ENOENT) {
        return describe(errno);
    }
    // A file this user may not write is not replaced either, whatever the
    // folder allows.
    if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return describe(errno);

    const bool inPlace = links == LinkHandling::WriteTarget;
    if (replacing && inPlace && old.st_nlink > 1)
        return rewriteInPlace(target, old, data);

    NewFile file;
    if (!file.make(target, 0666, ".", ""))
        return describe(errno);
    if (replacing) {
        std::vector<Attribute> attributes;
        const bool kept = readAttributes(target, attributes) && carryOver(file.fd(), old, attributes);
        if (!kept && inPlace) {
            file.discard();
            return rewriteInPlace(target, old, data);
        }
    }
    if (!writeAllAt(file.fd(), data, 0) || ::fsync(file.fd()) != 0 || !file.publish())
        return describe(errno);
    syncFolder(folderOf(target));
    return {};
}

} // namespace benri
