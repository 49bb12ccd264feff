/*
 * Wraps standard input, output and error in checked reads and writes that report faults by
 * throwing Failure or OutputClosed, and RunReported turns those into a message on standard error
 * and an exit status. PrepareForStreaming must run before anything else touches SIGPIPE: it caches
 * whether the signal would have killed the process, then ignores it, so that a closed pipe reaches
 * WriteOut as EPIPE and endAsClosedPipe can later end the process the way the signal would have.
 * Input reads a named file or standard input, and SizeHint lets ReadAll size its buffer once for a
 * regular file.
 */
#include "io.h"

#include "messages/messages.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace benri::cli {
namespace {

// Whether a write to a closed pipe would have killed the process as it was
// started (SIGPIPE neither ignored nor blocked); noted before the process
// ignores the signal itself.
std::optional<bool> g_closedPipeKills;

// Once PrepareForStreaming has noted the answer, that answer is returned, since by then SIGPIPE is
// ignored and asking the system again would give false; a failing query counts as not killing.
bool closedPipeKills()
{
    if (g_closedPipeKills)
        return *g_closedPipeKills;
    struct sigaction action;
    sigset_t blocked;
    if (::sigaction(SIGPIPE, nullptr, &action) != 0 || ::sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0)
        return false;
    return action.sa_handler == SIG_DFL && !sigismember(&blocked, SIGPIPE);
}

// Ends the process as a write to the closed pipe would have, had SIGPIPE
// been left alone; returns where the process was started with it ignored
// or blocked.
void endAsClosedPipe()
{
    if (!closedPipeKills())
        return;
    // The disposition goes back to default and the signal is unblocked before raise, so the raised
    // SIGPIPE ends the process with the signal's own status.
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &pipe, nullptr);
    ::raise(SIGPIPE);
}

} // namespace

bool HoldStandardDescriptors()
{
    // Checked from 0 upward: open takes the lowest free number, so a closed descriptor normally
    // gets its own number back and no dup2 is needed.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Reading from the output or writing to the input fails with EBADF.
        const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY));
        if (held < 0)
            return false;
        if (held != fd) { // lower ones are all open, so this is rare
            if (::dup2(held, fd) != fd)
                return false;
            ::close(held);
        }
    }
    return true;
}

void PrepareForStreaming()
{
    // Only the first call notes how SIGPIPE was set; a later call would otherwise see the SIG_IGN
    // set just below and note false.
    if (!g_closedPipeKills)
        g_closedPipeKills = closedPipeKills();
    std::signal(SIGPIPE, SIG_IGN);
    // 8 << 20 is 8 MiB and 32 << 20 is 32 MiB, well above buffers a few times kReadSize (256 KiB).
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

std::string Describe(int error)
{
    return std::strerror(error);
}

void WriteOut(std::string_view data)
{
    const char *p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        // write may take fewer bytes than asked; the loop moves past what was written until all of
        // data is out.
        const ssize_t written = ::write(STDOUT_FILENO, p, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // EPIPE arrives as an error rather than a signal because PrepareForStreaming ignores
            // SIGPIPE.
            if (errno == EPIPE)
                throw OutputClosed{};
            throw Failure{Tr("standard output") + std::string(": ") + Describe(errno)};
        }
        p += written;
        left -= std::size_t(written);
    }
}

void FinishOutput()
{
    // EINTR from close is not reported as a failure.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR)
        throw Failure{Tr("standard output") + std::string(": ") + Describe(errno)};
}

void SayError(std::string_view message)
{
    std::string line = "benri-cli: ";
    line.append(message);
    // The prefix makes line non-empty, so back() is valid; a message already ending in a line feed
    // gets no second one.
    if (line.back() != '\n')
        line += '\n';
    const char *p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, p, left);
        if (written < 0 && errno == EINTR)
            continue;
        // A failed or zero-length write to standard error ends the message quietly, since there is
        // nowhere left to report it.
        if (written <= 0)
            return;
        p += written;
        left -= std::size_t(written);
    }
}

int RunReported(const std::function<int()> &work)
{
    try {
        const int status = work();
        // Closing standard output inside the try lets a fault found only at close become a Failure
        // reported like any other.
        FinishOutput();
        return status;
    } catch (const OutputClosed &) {
        // When SIGPIPE would have killed the process, this call does not return; the message below
        // is reached only where it was ignored or blocked.
        endAsClosedPipe();
        SayError(Tr("standard output") + std::string(": ") + Describe(EPIPE));
    } catch (const Failure &failure) {
        SayError(failure.message);
    } catch (const std::bad_alloc &) {
        SayError(Tr("out of memory"));
    }
    return kFailed;
}

Input::Input(const std::string &path)
{
    // m_fd keeps its default 0, standard input, and m_path stays empty, so Name gives "standard
    // input".
    if (path.empty() || path == "-")
        return;
    m_path = path;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        fail(errno);
    struct stat info;
    // Opening a directory read-only can succeed, so fstat catches it; the descriptor is closed
    // first, since a destructor does not run for a constructor that throws.
    if (::fstat(m_fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        fail(EISDIR);
    }
}

Input::~Input()
{
    // Only descriptors this object opened are closed: standard input (0) stays open and -1 is
    // never closed.
    if (m_fd > STDIN_FILENO)
        ::close(m_fd);
}

std::size_t Input::Read(char *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, size);
        if (got >= 0)
            return std::size_t(got);
        if (errno != EINTR)
            fail(errno);
    }
}

std::string Input::Name() const
{
    return m_path.empty() ? std::string(Tr("standard input")) : m_path;
}

std::size_t Input::SizeHint() const
{
    struct stat info;
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    // Counts from the current offset: a 1000-byte file already read to 300 gives 700; an offset at
    // or past the end gives 0.
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    return at >= 0 && info.st_size > at ? std::size_t(info.st_size - at) : 0;
}

void Input::fail(int error) const
{
    throw Failure{Name() + ": " + Describe(error)};
}

} // namespace benri::cli
