#include "safefile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace benri {
namespace {

std::string describe(int error)
{
    return std::strerror(error);
}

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

// The file the save lands in: `path`, or for a link that is followed, the
// file it points to.
std::string landingPlace(const std::string &path, LinkHandling links)
{
    struct stat info;
    if (links == LinkHandling::ReplaceLink || ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

// A new file beside `target` that nobody else has: its name starts with a
// dot and the target's name, and ends in random letters.
int createBeside(const std::string &target, std::string &made)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::string folder = folderOf(target);
    std::string stem = nameOf(target);
    if (stem.size() > 200) // room for the rest within the usual 255
        stem.resize(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char noise[8];
        if (::getrandom(noise, sizeof noise, 0) != ssize_t(sizeof noise)) {
            for (unsigned char &c : noise)
                c = static_cast<unsigned char>(std::rand());
        }
        std::string name = "." + stem + ".";
        for (unsigned char c : noise)
            name += kLetters[c % (sizeof kLetters - 1)];
        made = (folder == "/" ? std::string() : folder) + "/" + name;
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, std::string_view data)
{
    const char *p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, left < std::size_t(1) << 30 ? left : std::size_t(1) << 30);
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
        left -= std::size_t(written);
    }
    return true;
}

} // namespace

std::string SaveFile(const std::string &path, std::string_view data, LinkHandling links)
{
    if (path.empty())
        return describe(ENOENT);
    const std::string target = landingPlace(path, links);

    // What stands there now: a file to replace (whose permissions the new
    // one takes), nothing, or something that is not a file.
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

    std::string temporary;
    const int fd = createBeside(target, temporary);
    if (fd < 0)
        return describe(errno);
    auto fail = [&](int error, bool open) {
        if (open)
            ::close(fd);
        ::unlink(temporary.c_str());
        return describe(error);
    };
    if (replacing) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(errno, true);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only the owner's own group, or none, may be given away: keep
            // what the new file got.
        }
    }
    if (!writeAll(fd, data))
        return fail(errno, true);
    if (::fsync(fd) != 0)
        return fail(errno, true);
    if (::close(fd) != 0)
        return fail(errno, false);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return fail(errno, false);
    // The new name is made durable too; a folder that cannot be synced
    // (some network file systems) leaves the file saved all the same.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

} // namespace benri
