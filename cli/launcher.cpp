// benri-cli's own executable: parses the command line, answers help and
// version and runs the codecs and mime itself, and hands every other
// command to the tools, which live in a library of their own beside it:
// loading the toolkit takes many times longer than encoding a line. It
// speaks the language of the user's locale from its first word.
#include "codecs.h"
#include "io.h"
#include "options.h"

#include "messages/messages.h"

#include <dlfcn.h>
#include <string>
#include <cstdio>
#include <cstring>
#include <limits.h>
#include <unistd.h>

using namespace benri;
using namespace benri::cli;

namespace {

// The folder this executable is in, or empty.
std::string ownFolder()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    self[length] = '\0';
    char *slash = std::strrchr(self, '/');
    if (!slash)
        return {};
    *slash = '\0';
    return self;
}

// The catalogues of the messages, found from where this executable is (in
// the build folder they lie as they do installed), never from the
// environment; the folder they are installed in otherwise.
std::string catalogues(const std::string &folder)
{
    const std::string beside = folder + "/" BENRI_CLI_LOCALE_FROM_BINARY;
    if (!folder.empty() && access(beside.c_str(), X_OK) == 0)
        return beside;
    return BENRI_CLI_LOCALEDIR;
}

// The library next to this executable (in the build folder) or in its
// installed place, found from where this executable is, never from the
// environment.
void *openTools(const std::string &folder)
{
    if (folder.empty())
        return nullptr;
    static const char *const places[] = {"/libbenri-cli.so", "/" BENRI_CLI_LIBRARY_FROM_BINARY "/libbenri-cli.so"};
    for (const char *relative : places) {
        const std::string path = folder + relative;
        if (path.size() >= PATH_MAX || access(path.c_str(), R_OK) != 0)
            continue;
        if (void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return library;
        SayError(dlerror());
        return nullptr;
    }
    SayError(Tr("the tools library (libbenri-cli.so) is missing"));
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything opens a descriptor of its own.
    if (!HoldStandardDescriptors())
        return kFailed;
    const std::string folder = ownFolder();
    SpeakUserLanguage(catalogues(folder).c_str());
    auto parsed = Parse(std::vector<std::string>(argv, argv + argc));
    if (const auto *error = std::get_if<UsageError>(&parsed)) {
        SayError(error->message);
        return kFailed;
    }
    const Command &command = std::get<Command>(parsed);
    if (const auto *print = std::get_if<Print>(&command)) {
        return RunReported([print] {
            WriteOut(print->text);
            return 0;
        });
    }
    if (const auto *codec = std::get_if<CodecCommand>(&command))
        return RunCodecCommand(*codec);
    if (const auto *mime = std::get_if<MimeCommand>(&command))
        return RunMimeCommand(*mime);
    void *tools = openTools(folder);
    if (!tools)
        return kFailed;
    using Run = int (*)(const Command *);
    auto run = reinterpret_cast<Run>(dlsym(tools, "benri_cli_run"));
    if (!run) {
        SayError(Tr("the tools library is not this version's"));
        return kFailed;
    }
    return run(&command);
}
