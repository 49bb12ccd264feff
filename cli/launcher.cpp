// benri-cli's own executable: answers --version at once, and hands every
// other command line to the tools, which live in a library of their own
// beside it (loading the toolkit takes longer than printing a version).
#include <dlfcn.h>
#include <cstdio>
#include <cstring>
#include <limits.h>
#include <unistd.h>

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
        std::fprintf(stderr, "benri-cli: %s\n", dlerror());
        return nullptr;
    }
    std::fputs("benri-cli: the tools library (libbenri-cli.so) is missing\n", stderr);
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("benri-cli " BENRI_VERSION "\n", stdout);
        return 0;
    }
    void *tools = openTools();
    if (!tools)
        return 2;
    using Main = int (*)(int, char **);
    auto run = reinterpret_cast<Main>(dlsym(tools, "benri_cli_main"));
    if (!run) {
        std::fputs("benri-cli: the tools library is not this version's\n", stderr);
        return 2;
    }
    return run(argc, argv);
}
