/*
 * Runs an app extension as a program of its own and reports how its request ended. KQExtensionMain
 * gathers the shared items and the bundle into one HostState, then gives control to
 * UXApplicationMain, which makes the delegate by name. The delegate creates the principal object,
 * begins the request and shows its window; the context's end handler writes the outcome back into
 * the HostState. KQExtensionMain then prints that as JSON and turns it into an exit status. The
 * bundle, items and session flag must be set before UXApplicationMain, because the delegate reads
 * them at launch.
 */
#include "platform/ui/UXExtensionMain.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQCommandLine.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQJSON.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXSessionScript.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

namespace {

// The link between KQExtensionMain and the delegate, which is made by name and so cannot be passed
// anything directly.
struct HostState {
    std::shared_ptr<KQBundle> bundle;
    std::vector<std::shared_ptr<UXExtensionItem>> items;
    std::shared_ptr<UXExtensionContext> context;
    std::shared_ptr<UXWindow> window;
    // ended is set by either kind of end and completed tells which; completed means nothing while
    // ended is false.
    bool ended = false, completed = false, session = false;
    size_t returned = 0;
    KQErrorRef cancelError;
    // Why the launch was refused; empty when it was not.
    std::string failure;
    // The script's leading "items" steps, already taken before launch.
    size_t itemsStepsTaken = 0;
};

HostState& state() {
    static HostState s;
    return s;
}

}  // namespace

// Made by name by UXApplicationMain: shows the principal and begins its request.
class _KQExtensionHostDelegate : public KQObject, public UXApplicationDelegate {
    KQ_CLASS(_KQExtensionHostDelegate, KQObject)
public:
    static std::shared_ptr<_KQExtensionHostDelegate> init() {
        return std::shared_ptr<_KQExtensionHostDelegate>(new _KQExtensionHostDelegate());
    }
    bool applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&) override {
        auto& s = state();
        KQErrorRef error;
        auto principal = s.bundle->makePrincipalObject(&error);
        auto controller = std::dynamic_pointer_cast<UXViewController>(principal);
        auto handler = std::dynamic_pointer_cast<UXExtensionRequestHandling>(principal);
        // One principal object must play both roles: the controller fills the window and the
        // handler takes the request.
        if (!controller || !handler) {
            // The bundle's own error is preferred; the fixed text covers an object that was made
            // but has the wrong type.
            s.failure = error ? error->description() : "the principal is no extension view controller";
            return false;
        }
        s.context = UXExtensionContext::init();
        s.context->setInputItems(s.items);
        // Must be set before the request begins. The principal may end the request inside that
        // very call, and the context gives out its handler only at the first end, so one set later
        // would never be called.
        s.context->setRequestEndedHandler(
            [](std::optional<std::vector<std::shared_ptr<UXExtensionItem>>> returned, KQErrorRef error) {
                auto& st = state();
                st.ended = true;
                // The presence of the list marks completion, not its size: completing with an
                // empty list still counts, with 0 returned items.
                st.completed = returned.has_value();
                st.returned = returned ? returned->size() : 0;
                st.cancelError = std::move(error);
                // A session plays on; a plain run ends with the request.
                if (!st.session) KQRunLoop::main().stop();
            });
        // The request begins before the view loads, as a host does.
        handler->beginRequestWithExtensionContext(s.context);
        // Held in the shared state, so the window outlives this method.
        s.window = UXWindow::init();
        s.window->setRootViewController(controller);
        s.window->makeKeyAndVisible();
        return true;
    }

protected:
    _KQExtensionHostDelegate() = default;
};
// The registered name has to match the string KQExtensionMain passes to UXApplicationMain.
KQ_REGISTER_CLASS(_KQExtensionHostDelegate)

namespace {

// Returns the first candidate folder that holds a Bundle.plist, or an empty string. For
// /b/out/bin/demo it tries demo.bundle in /b/out/bin, then in the bundles folder under /b/out/bin,
// /b/out, /b and /, and last the system extensions folder.
std::string findBundle(const std::string& program) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The link gives the real place of the executable, while argv[0] may be a bare name. The
    // bundle's name still comes from argv[0], so a program started through a symlink looks for a
    // bundle with the link's name.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const std::string name = fs::path(program).filename().string() + ".bundle";
    std::vector<fs::path> candidates;
    if (!ec) {
        candidates.push_back(exe.parent_path() / name);
        fs::path dir = exe.parent_path();
        // The parent of "/" is "/" again, so for an absolute path the count ends the climb, not
        // the empty check.
        for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path())
            candidates.push_back(dir / "bundles" / name);
    }
    candidates.push_back(KQRoot::resolve("/System/Share/Extensions/" + name));
    for (const auto& c : candidates)
        if (fs::is_regular_file(c / "Bundle.plist", ec)) return c.string();
    return {};
}

// The attachments of a session's leading "items" steps ({"step": "items", "files": [...],
// "identifiers": [...]}, files relative to the script's folder): the request begins before
// the session plays, so they are read first. An error text, or nullopt.
std::optional<std::string> itemsOfSession(const std::string& scriptPath,
                                          std::vector<std::shared_ptr<KQItemProvider>>& attachments) {
    auto data = KQFileManager::defaultManager()->contentsAtPath(scriptPath);
    if (!data) return "cannot read " + scriptPath;
    const KQValue script = UXSessionStepsOfScript(KQJSON::valueWithData(*data, nullptr));
    if (!script.isArray()) return {};  // the player reports a malformed script
    const auto folder = std::filesystem::path(scriptPath).parent_path();
    const KQArray steps = script.arrayValue();
    // Stops at the first step that is not "items"; later ones are left for the player, where the
    // registered step refuses them.
    for (size_t i = 0; i < steps.count() && steps.get(i).isDictionary(); ++i) {
        const KQDictionary step = steps.get(i).dictionaryValue();
        if (step.get("step").stringValue() != "items") break;
        // Steps are numbered from 1 in messages.
        const std::string where = "step " + std::to_string(i + 1) + " (items): ";
        if (auto unknown = KQSessionSteps::unknownArgument(step, {"files", "identifiers"})) return where + *unknown;
        // Files are added before identifiers, whichever key the script writes first. A missing key
        // is skipped, so a step may have just one of them.
        for (const char* key : {"files", "identifiers"}) {
            const KQValue list = step.get(key);
            if (list.isNil()) continue;
            if (!list.isArray()) return where + "\"" + key + "\" is no list of texts";
            const KQArray names = list.arrayValue();
            for (size_t n = 0; n < names.count(); ++n) {
                if (!names.get(n).isString()) return where + "\"" + key + "\" is no list of texts";
                const std::string name = names.get(n).stringValue();
                if (std::string(key) == "identifiers") {
                    attachments.push_back(KQItemProvider::initWithString(name, kFTTypeImage));
                    continue;
                }
                const auto path = std::filesystem::path(name).is_absolute() ? std::filesystem::path(name) : folder / name;
                auto provider = KQItemProvider::initWithContentsOfFile(path.string());
                if (!provider) return where + "cannot read " + path.string();
                attachments.push_back(std::move(provider));
            }
        }
        // Counted only once the whole step has been accepted; the registered "items" step takes
        // one off each time it is played.
        ++state().itemsStepsTaken;
    }
    return {};
}

}  // namespace

int KQExtensionMain(int argc, char** argv, const std::string& summary) {
    const std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "extension";
    // Registered first, so the help lists it with the player's own.
    KQSessionSteps::registerStep("items", "shares \"files\" and \"identifiers\" with the extension (only as the first steps)",
                                 [](const KQDictionary&) -> std::optional<std::string> {
                                     // The items were shared before launch, so playing the step
                                     // only checks the count. With two leading steps it goes 2, 1,
                                     // 0; an "items" step after some other step then finds 0 and
                                     // fails.
                                     if (state().itemsStepsTaken == 0) return "items are shared only before every other step";
                                     --state().itemsStepsTaken;
                                     return std::nullopt;
                                 });
    const std::string usage =
        "usage: " + program + " [--bundle <dir>] [--item-file <file>]... [--item-identifier <local identifier>]...\n"
        "       [--session <script.json> --report <file> [--png <file>] [--real-time]]\n" +
        (summary.empty() ? std::string() : "  " + summary + "\n") +
        "  Runs the app extension on the shared items; prints how the request ended as JSON and exits 0\n"
        "  when it completed, 1 when it was cancelled.\n"
        "  --bundle <dir>           the extension's bundle (default: <program>.bundle beside the program or\n"
        "                           under bundles/, then the root's System/Share/Extensions)\n"
        "  --item-file <file>       shares the file (a .zip as an archive, an .xml as XML, else an image)\n"
        "  --item-identifier <id>   shares the photo library's item of that local identifier\n" +
        UXSessionOptionsHelp + UXSessionStepsHelp();
    // Checked before the options are parsed, so a request for help wins over a wrong option.
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(usage, true);
    auto& s = state();
    std::string bundlePath;
    std::vector<std::shared_ptr<KQItemProvider>> attachments;
    // The arguments for UXApplicationMain: the program name and the session options. The options
    // for bundle and items are used up here and not passed on.
    std::vector<char*> passed{argv[0]};
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // The one option without a value, so it is handled before the check that another argument
        // follows.
        if (option == "--real-time") {
            passed.push_back(argv[i]);
            continue;
        }
        // The remaining options take a value; a last argument without one shows the usage.
        if (i + 1 >= argc) return kq::usageStatus(usage, false);
        if (option == "--bundle") bundlePath = argv[++i];
        else if (option == "--item-identifier") attachments.push_back(KQItemProvider::initWithString(argv[++i], kFTTypeImage));
        else if (option == "--item-file") {
            auto provider = KQItemProvider::initWithContentsOfFile(argv[++i]);
            if (!provider) {
                std::fprintf(stderr, "%s: cannot read %s\n", program.c_str(), argv[i]);
                return 1;
            }
            attachments.push_back(std::move(provider));
        } else if (option == "--session" || option == "--report" || option == "--png") {
            if (option == "--session") {
                s.session = true;
                // Only peeks at the value; the push below moves i past it.
                scriptPath = argv[i + 1];
            }
            passed.push_back(argv[i]);
            passed.push_back(argv[++i]);
        } else return kq::usageStatus(usage, false);
    }
    if (!scriptPath.empty()) {
        // Runs after the command line is parsed, so attachments given there come before the
        // script's own.
        if (auto error = itemsOfSession(scriptPath, attachments)) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error->c_str());
            return 1;
        }
    }
    if (bundlePath.empty()) bundlePath = findBundle(program);
    s.bundle = bundlePath.empty() ? nullptr : KQBundle::bundleWithPath(bundlePath);
    if (!s.bundle || !s.bundle->load()) {
        std::fprintf(stderr, "%s: no extension bundle %s\n", program.c_str(), bundlePath.c_str());
        return 1;
    }
    KQBundle::setMainBundle(s.bundle);
    // All attachments go into a single item. With none, the extension gets an empty list of input
    // items, not an item without attachments.
    if (!attachments.empty()) s.items.push_back(UXExtensionItem::initWithAttachments(std::move(attachments)));
    // argv ends with a null pointer that argc does not count: "demo --session a.json" gives four
    // entries and a count of 3.
    passed.push_back(nullptr);
    // The wait below applies only to a session that returned 0 with its request still open: up to
    // 250 turns of 0.1 seconds, about 25 seconds, stopping early once the end handler has run.
    const int status = UXApplicationMain(static_cast<int>(passed.size() - 1), passed.data(), "UXApplication",
                                         "_KQExtensionHostDelegate");
    // A session's last step may start the end (an add the daemon confirms): wait for it a while.
    for (int i = 0; s.session && status == 0 && !s.ended && i < 250; ++i) KQRunLoop::main().runFor(0.1);
    if (!s.failure.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), s.failure.c_str());
    // One of three shapes: completed with the number of returned items, cancelled with the error's
    // domain and code, or "ended" false. A cancel without an error gives an empty domain and code
    // 0.
    KQDictionary end;
    if (s.ended && s.completed) end = KQDictionary{{"completed", true}, {"returnedItems", static_cast<int64_t>(s.returned)}};
    else if (s.ended)
        end = KQDictionary{{"cancelled", true},
                           {"domain", s.cancelError ? s.cancelError->domain() : std::string()},
                           {"code", s.cancelError ? s.cancelError->code() : int64_t(0)}};
    else end = KQDictionary{{"ended", false}};
    if (auto json = KQJSON::dataWithValue(KQValue(end))) {
        std::fwrite(json->data(), 1, json->size(), stdout);
        std::printf("\n");
        std::fflush(stdout);
    }
    // Tested first, so this status becomes 2 whether or not the request ended.
    if (status == 64) return 2;
    // Once the request has ended, its outcome alone decides the exit status. Otherwise a status of
    // 0 turns into 3, so an open request is never taken for a completed one, and other values pass
    // through.
    if (s.ended) return s.completed ? 0 : 1;
    // The session passed but the request never ended.
    return status == 0 ? 3 : status;
}
