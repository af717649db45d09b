// relevance-host: stands in for the relevance engine. Loads a relevance
// bundle, makes its sample, live or demo data source, resumes it, prints the
// elements of the section as one JSON line, and again on each
// invalidateElements while it watches (or until it printed --answers lines);
// then pauses the source and exits 0.
// A failed load prints the error and exits 1; a bad command line exits 2.
#include <memory>
#include <string>

#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/relevance/ZFRelevance.h"
#include "platform/tools/session-host/KQSessionHost.h"

namespace {

const char* kUsage =
    "usage: relevance-host <bundle> [--source sample|live|demo] [--section <identifier>] [--watch <seconds>]\n"
    "                      [--answers <count>]\n"
    "  The relevance host: stands in for the relevance engine. Loads a relevance bundle, makes its data\n"
    "  source, resumes it and prints its elements as JSON, one line per answer.\n"
    "  --source sample|live|demo   which data source the bundle makes (default: live)\n"
    "  --section <identifier>      the section the elements are asked for\n"
    "  --watch <seconds>           keeps the source resumed that long, printing a new line whenever it\n"
    "                              invalidates its elements\n"
    "  --answers <count>           ends as soon as it printed that many answers";

// How many answers end the run (0: the watch alone), and how many were printed; main queue only.
double gAnswers = 0;
int gPrinted = 0;

class Engine : public ZFElementDataSourceDelegate {
public:
    Engine(std::shared_ptr<ZFElementDataSource> source, std::string section)
        : source_(std::move(source)), section_(std::move(section)) {}

    void fetch() {
        source_->getElementsInSection(section_, [](const ZFElementList& elements) {
            KQQueue::main()->async([elements] {
                print(elements);
                if (gAnswers > 0 && ++gPrinted >= gAnswers) KQRunLoop::main().stop();
            });
        });
    }
    void invalidateElements() override {
        KQQueue::main()->async([this] { fetch(); });
    }

private:
    static void print(const ZFElementList& elements) {
        kq::tools::writeReport(KQDictionary{{"elements", ZFElementListRepresentation(elements)}}, std::nullopt);
    }

    std::shared_ptr<ZFElementDataSource> source_;
    std::string section_;
};

int fail(const KQErrorRef& error, const std::string& otherwise) {
    return kq::tools::reportFailure("relevance-host", error, otherwise);
}

}  // namespace

int main(int argc, char** argv) {
    std::string source = "live", section = ZFDefaultSectionIdentifier;
    double watch = 0;
    auto path = kq::tools::parseBundleCommandLine(argc, argv, kUsage, [&](const std::string& option,
                                                                          const std::string& value) {
        if (option == "--source" && (value == "sample" || value == "live" || value == "demo")) source = value;
        else if (option == "--section") section = value;
        else if (option == "--watch") return kq::tools::parseNumberIn(value, 0, 86400, watch);
        else if (option == "--answers") return kq::tools::parseNumberIn(value, 1, 1000000, gAnswers);
        else return false;
        return true;
    });
    if (auto* status = std::get_if<int>(&path)) return *status;

    KQErrorRef error;
    auto bundle = KQBundle::loadedBundleAtPath(std::get<std::string>(path), ZFBundleKindRelevance, &error);
    auto configuration = kq::as<ZFBundleConfiguration>(bundle ? bundle->makePrincipalObject(&error) : nullptr);
    if (!configuration) return fail(error, "the principal class is no bundle configuration");
    const KQClass* cls = nullptr;
    if (source == "sample") {
        cls = configuration->dataSourceClassForKey(ZFSampleDataSourceKey);
    } else {
        const KQValue name = bundle->objectForInfoDictionaryKey(source == "live" ? ZFLiveDataSourceClassKey
                                                                                 : ZFDemoDataSourceClassKey);
        if (name.isString()) cls = bundle->classNamed(name.stringValue(), &error);
    }
    auto dataSource = kq::as<ZFElementDataSource>(cls ? cls->create() : nullptr);
    if (!dataSource) return fail(error, "the bundle has no " + source + " data source");

    auto engine = std::make_shared<Engine>(dataSource, section);
    dataSource->setDelegate(engine);
    dataSource->resume();
    engine->fetch();
    KQQueue::main()->after(watch + 0.2, [] { KQRunLoop::main().stop(); });
    KQRunLoop::main().run();
    dataSource->pause();
    return 0;
}
