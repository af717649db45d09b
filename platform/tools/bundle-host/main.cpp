// bundle-host <bundle> <class>: loads the bundle, makes the class (resolved
// in the bundle, then the platform) and prints the object's description.
// bundle-host --diagnostics <bundle>: stands in for the diagnostics
// collector: loads a diagnostics bundle, makes its principal class, asks it
// for its attachments on a worker thread (it may block there) while the main
// queue runs, and prints them as JSON.
// On failure it prints the error and exits 1; a bad command line exits 2.
#include <cstdio>
#include <string>

#include "platform/core/KQCommandLine.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/diagcollector/KQDiagnosticExtension.h"
#include "platform/tools/session-host/KQSessionHost.h"

namespace {

int fail(const KQErrorRef& error, const std::string& otherwise) {
    return kq::tools::reportFailure("bundle-host", error, otherwise);
}

int runDiagnostics(const char* path) {
    KQErrorRef error;
    auto bundle = KQBundle::loadedBundleAtPath(path, KQBundleKindDiagnostics, &error);
    auto object = bundle ? bundle->makePrincipalObject(&error) : nullptr;
    auto extension = kq::as<KQDiagnosticExtension>(object);
    if (!extension) return fail(error, "the principal class is no diagnostic extension");
    std::vector<KQDiagnosticAttachmentRef> attachments;
    KQQueue::global()->async([&] {
        attachments = extension->attachmentsForParameters({});
        KQQueue::main()->async([] { KQRunLoop::main().stop(); });
    });
    KQRunLoop::main().run();
    KQArray list;
    for (const auto& attachment : attachments) list.add(attachment->dictionaryRepresentation());
    KQDictionary result{{"loggingConsent", extension->loggingConsent()},
                        {"allowsSensitiveAttachments", extension->allowsSensitiveAttachments()},
                        {"attachments", list}};
    if (!kq::tools::writeReport(result, std::nullopt, &error)) return fail(error, "cannot write the attachments");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: bundle-host <bundle> <class>\n"
                        "       bundle-host --diagnostics <bundle>\n"
                        "  The bundle host: loads a loadable bundle and makes one of its classes, as the system does.\n"
                        "  <bundle> <class>         makes the class of that name and prints the object's description\n"
                        "  --diagnostics <bundle>   asks a diagnostics bundle's extension for its attachments and prints\n"
                        "                           them as JSON";
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    if (argc == 3 && std::string(argv[1]) == "--diagnostics" && argv[2][0] != '-') return runDiagnostics(argv[2]);
    if (argc != 3 || argv[1][0] == '-' || argv[2][0] == '-') return kq::usageStatus(usage, false);
    KQErrorRef error;
    auto bundle = KQBundle::loadedBundleAtPath(argv[1], {}, &error);
    const KQClass* cls = bundle ? bundle->classNamed(argv[2], &error) : nullptr;
    auto object = cls ? cls->create() : nullptr;
    if (!object) return fail(error, std::string("cannot make ") + argv[2]);
    std::printf("%s\n", object->description().c_str());
    return 0;
}
