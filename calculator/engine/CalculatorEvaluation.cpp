#include "calculator/engine/CalculatorEvaluation.h"

#include <filesystem>

#include "calculator/engine/CalculatorEvaluationTesting.h"
#include "calculator/engine/Token.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQOnce.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#ifndef KQ_SUMBRIX_SYSTEM_PATH
#error "KQ_SUMBRIX_SYSTEM_PATH must name the expression library's system path"
#endif

namespace kq::detail {
namespace {

constexpr int kResultCapacity = 100;
constexpr const char* kEntryName = "SumbrixPerformExpression";

bool binder(const char* expression, int capacity, int flag, char* result);

// The entry slot: the binder until the first evaluation, the library's
// function from then on.
std::atomic<SumbrixPerformExpressionFunction> gEntry{&binder};

struct Binding {
    // The library handle, absent until loaded; only a test reset closes it.
    void* libraryHandle = nullptr;
    CalculatorEvaluationTesting::Resolver resolver;
    // Two threads that evaluate first at the same time still bind once.
    std::unique_ptr<KQOnce> once = std::make_unique<KQOnce>();
};

Binding& binding()
{
    static Binding b;
    return b;
}

// Not a programming error that a test may catch: without the library no
// evaluation can happen, so the process ends whatever the assertion mode. The
// reason goes to the log and, since the log may not be a terminal, to stderr.
[[noreturn]] void endProcess(const char* reason)
{
    std::string message = KQFormat("%s", reason);
    kq::detail::report(KQReportLevel::Fault, message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string libraryPath() { return KQRoot::resolve(KQ_SUMBRIX_SYSTEM_PATH); }

SumbrixPerformExpressionFunction loadLibrary()
{
    Binding& b = binding();
    if (b.libraryHandle == nullptr) {
        std::string path = libraryPath();
        b.libraryHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (b.libraryHandle == nullptr)
            endProcess(dlerror());
    }
    dlerror();
    void* symbol = dlsym(b.libraryHandle, kEntryName);
    if (symbol == nullptr) {
        const char* reason = dlerror();
        endProcess(reason ? reason : "SumbrixPerformExpression is null");
    }
    return reinterpret_cast<SumbrixPerformExpressionFunction>(symbol);
}

bool binder(const char* expression, int capacity, int flag, char* result)
{
    Binding& b = binding();
    b.once->call([&b] {
        SumbrixPerformExpressionFunction entry = b.resolver ? b.resolver() : loadLibrary();
        if (entry == nullptr)
            endProcess("no expression library entry");
        gEntry.store(entry);
    });
    return gEntry.load()(expression, capacity, flag, result);
}

bool isSevenBit(const std::string& text)
{
    for (unsigned char c : text) {
        if (c > 127)
            return false;
    }
    return true;
}

// The platform's text-to-integer reading: leading blanks, a sign, digits.
int64_t leadingInteger(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

bool isOddRootOfNegative(const Operator& op, const std::string& left, const std::string& right)
{
    auto* binary = dynamic_cast<const BinaryOperator*>(op.concreteToken());
    return binary != nullptr && binary->value() == BinaryOperator::Root && !left.empty() && left.front() == '-'
        && right.find('.') == std::string::npos && (leadingInteger(right) & 1) != 0;
}

bool isRoot(const Operator& op)
{
    auto* binary = dynamic_cast<const BinaryOperator*>(op.concreteToken());
    return binary != nullptr && binary->value() == BinaryOperator::Root;
}

// A root that lands within 1e-10 of an integer N becomes N when N to the
// power of the index gives back the radicand's text.
std::optional<std::string> correctedRoot(const std::string& result, const std::string& left, const std::string& right)
{
    auto v = strictNumberFromString(result);
    if (!v || result.find('.') == std::string::npos)
        return std::nullopt;
    double n = std::round(*v);
    if (!(std::fabs(*v - n) < 1e-10))
        return std::nullopt;
    if (!(n >= -9223372036854775808.0 && n < 9223372036854775808.0))
        return std::nullopt;
    std::string integer = std::to_string(static_cast<int64_t>(n));
    if (calculatorEvaluateExpression(fillExpressionTemplate("pow(%@,%@)", integer, right)) != left)
        return std::nullopt;
    return integer;
}

}  // namespace

std::string fillExpressionTemplate(const std::string& format, const std::string& first, const std::string& second)
{
    const std::string* arguments[] = {&first, &second};
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size();) {
        if (format.compare(i, 2, "%@") == 0) {
            if (next < 2)
                out += *arguments[next++];
            i += 2;
        } else if (format.compare(i, 4, "%1$@") == 0 || format.compare(i, 4, "%2$@") == 0) {
            out += *arguments[format[i + 1] - '1'];
            i += 4;
        } else {
            out += format[i++];
        }
    }
    return out;
}

}  // namespace kq::detail

using namespace kq::detail;

std::string calculatorEvaluateExpression(const std::optional<std::string>& expression)
{
    if (!expression)
        return KQBundle::mainBundle()->localizedStringForKey("Error", {}, "Localizable");

    // Heap-allocated at exactly its size so that a reading past it is caught.
    std::unique_ptr<char[]> buffer(new char[kResultCapacity + 1]());
    const char* text = isSevenBit(*expression) ? expression->c_str() : nullptr;
    bool ok = gEntry.load()(text, kResultCapacity, 1, buffer.get());
    if (!ok)
        return "NaN";
    // A library that fills the whole buffer leaves no terminator of its own.
    buffer[kResultCapacity] = '\0';
    std::string result(buffer.get());
    return isSevenBit(result) ? result : "NaN";
}

std::string calculatorEvaluateOperator(const Operator& op, const std::string& leftOperand,
                                       const std::string& rightOperand)
{
    std::string format = op.formatString();
    std::string expression;
    if (isOddRootOfNegative(op, leftOperand, rightOperand)) {
        format.insert(format.begin(), '-');
        expression = fillExpressionTemplate(format, leftOperand.substr(1), rightOperand);
    } else {
        expression = fillExpressionTemplate(format, leftOperand, rightOperand);
    }

    std::string result = calculatorEvaluateExpression(expression);
    if (isRoot(op)) {
        if (auto integer = correctedRoot(result, leftOperand, rightOperand))
            return *integer;
    }
    return result;
}

void CalculatorEvaluationTesting::resetBinding(Resolver resolver)
{
    Binding& b = binding();
    b.resolver = std::move(resolver);
    b.once = std::make_unique<KQOnce>();
    // A test that loads the real library after a fake starts from an unloaded handle.
    if (b.libraryHandle != nullptr) {
        dlclose(b.libraryHandle);
        b.libraryHandle = nullptr;
    }
    gEntry.store(&binder);
}

std::string CalculatorEvaluationTesting::libraryPath() { return kq::detail::libraryPath(); }

void CalculatorEvaluationTesting::installLibrary(const std::string& libraryFile)
{
    resetBinding();
    std::filesystem::path target = libraryPath();
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_symlink(libraryFile, target);
}
