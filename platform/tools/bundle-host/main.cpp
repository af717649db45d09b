// bundle-host <bundle> <class>: loads the bundle, makes the class (resolved
// in the bundle, then the platform) and prints the object's description.
// On failure it prints the error and exits 1; a bad command line exits 2.
#include <cstdio>
#include <string>

#include "platform/core/KQCommandLine.h"
#include "platform/fs/KQBundle.h"

int main(int argc, char** argv) {
    const char* usage = "usage: bundle-host <bundle> <class>\n"
                        "  loads the bundle, makes the class and prints the object's description.";
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') return kq::usageStatus(usage, false);
    KQErrorRef error;
    auto bundle = KQBundle::loadedBundleAtPath(argv[1], {}, &error);
    const KQClass* cls = bundle ? bundle->classNamed(argv[2], &error) : nullptr;
    auto object = cls ? cls->create() : nullptr;
    if (!object) {
        std::string text = error ? error->description() : std::string("cannot make ") + argv[2];
        std::fprintf(stderr, "bundle-host: %s\n", text.c_str());
        return 1;
    }
    std::printf("%s\n", object->description().c_str());
    return 0;
}
