// benri-cli's own executable: parses the command line, answers help and
// version and runs the codecs itself, and hands every other command to the
// tools, which live in a library of their own beside it: loading the
// toolkit takes many times longer than encoding a line.
#include "codecs.h"
#include "io.h"
#include "options.h"

#include <dlfcn.h>
#include <cstdio>
#include <cstring>
#include <limits.h>
#include <unistd.h>

using namespace benri::cli;

namespace {

// The library next to this executable (in the build folder) or in its
// installed place, found from where this executable is, never from the
// environment.
void *openTools()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return nullptr;
    self[length] = '\0';
    char *slash = std::strrchr(self, '/');
    if (!slash)
        return nullptr;
    *slash = '\0';
    static const char *const places[] = {"/libbenri-cli.so", "/" BENRI_CLI_LIBRARY_FROM_BINARY "/libbenri-cli.so"};
    for (const char *relative : places) {
        char path[PATH_MAX];
        if (std::snprintf(path, sizeof path, "%s%s", self, relative) >= int(sizeof path))
            continue;
        if (access(path, R_OK) != 0)
            continue;
        if (void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL))
            return library;
        SayError(dlerror());
        return nullptr;
    }
    SayError("the tools library (libbenri-cli.so) is missing");
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything opens a descriptor of its own.
    if (!HoldStandardDescriptors())
        return kFailed;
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
    void *tools = openTools();
    if (!tools)
        return kFailed;
    using Run = int (*)(const Command *);
    auto run = reinterpret_cast<Run>(dlsym(tools, "benri_cli_run"));
    if (!run) {
        SayError("the tools library is not this version's");
        return kFailed;
    }
    return run(&command);
}
