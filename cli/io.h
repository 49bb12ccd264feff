#pragma once

// benri-cli's input and output, plain C++: every read and write checked,
// and a fault named by what was being read or written.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace benri::cli {

constexpr int kFailed = 2;                    // usage errors and every other fault
constexpr std::size_t kReadSize = 256 * 1024; // a read's most; memory stays a few times this

// A fault the user must hear of; the message names it.
struct Failure
{
    std::string message;
};

// The reader of our output went away (a pipe closed by `head`).
struct OutputClosed
{
};

// Makes sure that descriptors 0, 1 and 2 are taken before anything else
// opens a descriptor: one that was closed is held by /dev/null opened the
// wrong way round, so that using it fails with "Bad file descriptor" and
// never reaches a descriptor the program opened for itself. Call it first.
// Returns false when that could not be done.
bool HoldStandardDescriptors();

// Sets the process up for streaming: a closed pipe becomes an error from
// write() (OutputClosed) rather than a signal that kills it at once, and
// the buffers of every piece come from the heap and go back to it, rather
// than being mapped and unmapped each time. Call it before anything else
// changes how SIGPIPE is handled: it notes how the process was started.
void PrepareForStreaming();

// The system's words for an error number, in the locale's language.
std::string Describe(int error);

// Writes all of `data` to standard output. Raises OutputClosed when the
// reader has gone, Failure for any other fault.
void WriteOut(std::string_view data);

// Raises Failure when standard output cannot be closed cleanly (a write
// that a file system reports only then).
void FinishOutput();

// Writes a message to standard error, prefixed "benri-cli: " and ended by a
// line feed. Where standard error is gone, nothing more can be done.
void SayError(std::string_view message);

// Runs a command's work and gives the exit status: the work's own once
// standard output has closed cleanly; a Failure (or running out of memory)
// said on standard error, and kFailed. When the reader went away, the
// process ends as the coreutils do: killed by SIGPIPE, quietly (status 141
// in a shell), or, where it was started with SIGPIPE ignored, with
// "standard output: Broken pipe" and kFailed.
int RunReported(const std::function<int()> &work);

// The input: a file named, or standard input.
class Input
{
public:
    // Opens `path`, or takes standard input when it is empty or "-".
    // Raises Failure naming the file when it cannot be read.
    explicit Input(const std::string &path);
    ~Input();
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Up to `size` bytes into `buffer`; 0 at the end. Raises Failure.
    std::size_t Read(char *buffer, std::size_t size);
    // The rest of the input, appended to `out` (a std::string or a
    // QByteArray): read straight into it, with room for the whole of a
    // file made at once. Raises Failure.
    template <typename Buffer>
    void ReadAll(Buffer &out)
    {
        std::size_t used = std::size_t(out.size());
        std::size_t room = used + SizeHint() + kReadSize;
        for (;;) {
            if (std::size_t(out.size()) < room)
                out.resize(decltype(out.size())(room));
            const std::size_t got = Read(out.data() + used, room - used);
            if (got == 0)
                break;
            used += got;
            if (used == room)
                room += room / 2;
        }
        out.resize(decltype(out.size())(used));
    }

    // The bytes left in a regular file; 0 for anything else.
    std::size_t SizeHint() const;

    // The file's name, or "standard input" in the language spoken.
    std::string Name() const;

private:
    [[noreturn]] void fail(int error) const;

    std::string m_path; // empty for standard input
    int m_fd = 0;
};

} // namespace benri::cli
