#include "platform/testing/strings/KQStringKeyCheck.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQKeyVariants.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t npos = static_cast<size_t>(-1);

// ---- tokens

struct Token {
    enum Kind { Identifier, String, Number, Punct } kind;
    std::string text;  // a string literal's value
    size_t line;
};

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct Lexed {
    std::vector<Token> tokens;
    std::vector<std::string> includes;  // the quoted includes, as written
};

Lexed tokenize(const std::string& s) {
    Lexed out;
    size_t i = 0, line = 1;
    bool lineStart = true;
    const size_t n = s.size();
    auto push = [&](Token::Kind kind, std::string text) { out.tokens.push_back({kind, std::move(text), line}); };
    auto readString = [&](size_t& j) {  // s[j] == '"'; returns the value, j past the closing quote
        std::string value;
        for (++j; j < n && s[j] != '"'; ++j) {
            if (s[j] == '\n') ++line;
            if (s[j] != '\\' || j + 1 >= n) {
                value += s[j];
                continue;
            }
            const char e = s[++j];
            value += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        ++j;
        return value;
    };
    while (i < n) {
        const char c = s[i];
        if (c == '\n') {
            ++line, ++i, lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            line += static_cast<size_t>(std::count(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(end), '\n'));
            i = end;
            continue;
        }
        if (c == '#' && lineStart) {
            size_t end = i;
            while (end < n && (s[end] != '\n' || s[end - 1] == '\\')) ++end;
            const std::string directive = s.substr(i, end - i);
            const size_t open = directive.find('"');
            if (directive.find("include") != std::string::npos && open != std::string::npos) {
                const size_t close = directive.find('"', open + 1);
                if (close != std::string::npos) out.includes.push_back(directive.substr(open + 1, close - open - 1));
            }
            line += static_cast<size_t>(std::count(directive.begin(), directive.end(), '\n'));
            i = end;
            continue;
        }
        lineStart = false;
        if (identStart(c)) {
            size_t j = i;
            while (j < n && identChar(s[j])) ++j;
            std::string word = s.substr(i, j - i);
            const bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
            const bool raw = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
            if (j < n && s[j] == '"' && raw) {
                const size_t open = s.find('(', j);
                const std::string delimiter = ")" + s.substr(j + 1, open - j - 1) + "\"";
                size_t close = s.find(delimiter, open);
                close = close == std::string::npos ? n : close;
                const std::string value = s.substr(open + 1, close - open - 1);
                push(Token::String, value);
                line += static_cast<size_t>(std::count(value.begin(), value.end(), '\n'));
                i = std::min(n, close + delimiter.size());
                continue;
            }
            if (j < n && s[j] == '"' && prefix) {
                push(Token::String, readString(j));
                i = j;
                continue;
            }
            push(Token::Identifier, std::move(word));
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i;
            while (j < n && (identChar(s[j]) || s[j] == '.' || s[j] == '\'' ||
                             ((s[j] == '+' || s[j] == '-') && std::strchr("eEpP", s[j - 1]))))
                ++j;
            push(Token::Number, s.substr(i, j - i));
            i = j;
            continue;
        }
        if (c == '"') {
            size_t j = i;
            push(Token::String, readString(j));
            i = j;
            continue;
        }
        if (c == '\'') {
            size_t j = i + 1;
            while (j < n && s[j] != '\'') j += s[j] == '\\' ? 2 : 1;
            push(Token::Number, s.substr(i, j + 1 - i));
            i = j + 1;
            continue;
        }
        static const char* const multi[] = {"...", "::", "->", "==", "!=", "<=", ">=", "&&", "||", "++", "--",
                                            "+=",  "-=", "*=", "/=", "%=", "|=", "&=", "^=", "<<"};
        bool matched = false;
        for (const char* m : multi) {
            const size_t len = std::strlen(m);
            if (s.compare(i, len, m) == 0) {
                push(Token::Punct, m);
                i += len;
                matched = true;
                break;
            }
        }
        if (!matched) push(Token::Punct, std::string(1, c)), ++i;
    }
    return out;
}

// ---- files

struct Param {
    std::string name;
    size_t defaultBegin = npos, defaultEnd = npos;
};

struct Def {
    std::string name;       // empty: an unnamed lambda
    std::string qualifier;  // the class of a member function
    size_t nameToken = npos;
    std::vector<Param> params;
    size_t bodyBegin = 0, bodyEnd = 0;  // the braces
};

struct SourceFile {
    std::string path;  // from the source root
    const KQStringOwner* owner = nullptr;
    // No owner's, but it names a lookup: its calls are read, so one with a key of its own is reported.
    bool unowned = false;
    std::vector<Token> tokens;
    std::vector<size_t> match;  // the partner of each bracket
    std::vector<std::string> includes;
    std::vector<const SourceFile*> included;  // the includes found under the root
    std::vector<Def> defs;
    std::set<size_t> defNames;
    std::map<std::string, std::vector<size_t>> calls;  // identifier followed by "("
    std::set<std::string> declared;                    // names followed by "(" (headers)
    std::set<std::string> freeDeclarations;            // "name(...);" outside every class and function
    std::vector<std::pair<size_t, size_t>> outside;    // what lies outside every function

    bool is(size_t i, const char* text) const { return i < tokens.size() && tokens[i].kind != Token::String && tokens[i].text == text; }
    bool isString(size_t i) const { return i < tokens.size() && tokens[i].kind == Token::String; }
    bool isIdent(size_t i) const { return i < tokens.size() && tokens[i].kind == Token::Identifier; }
    std::string where(size_t i) const { return path + ":" + std::to_string(i < tokens.size() ? tokens[i].line : 0); }
};

const std::set<std::string>& keywords() {
    static const std::set<std::string> k{"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype",
                                         "static_assert", "alignof", "noexcept", "throw", "new", "delete", "case", "do"};
    return k;
}

void matchBrackets(SourceFile& f) {
    f.match.assign(f.tokens.size(), npos);
    std::vector<size_t> stack;
    for (size_t i = 0; i < f.tokens.size(); ++i) {
        if (f.tokens[i].kind != Token::Punct) continue;
        const std::string& t = f.tokens[i].text;
        if (t == "(" || t == "[" || t == "{") {
            stack.push_back(i);
        } else if (t == ")" || t == "]" || t == "}") {
            const char open = t == ")" ? '(' : t == "]" ? '[' : '{';
            // An unbalanced bracket (a macro's) closes whatever it can.
            while (!stack.empty() && f.tokens[stack.back()].text[0] != open) stack.pop_back();
            if (stack.empty()) continue;
            f.match[stack.back()] = i;
            f.match[i] = stack.back();
            stack.pop_back();
        }
    }
}

// Whether the "<" at `i` opens template arguments (its ">" comes before
// anything an expression would hold there), not a comparison.
bool templateOpens(const SourceFile& f, size_t i, size_t end) {
    if (!f.isIdent(i + 1) && !f.is(i + 1, "::")) return false;
    int depth = 0;
    for (size_t k = i; k < end; ++k) {
        if (f.match[k] != npos && f.match[k] > k && !f.is(k, "<")) {
            k = f.match[k];
            continue;
        }
        if (f.is(k, "<")) ++depth;
        else if (f.is(k, ">") && --depth == 0) return true;
        else if (f.is(k, "?") || f.is(k, ";") || f.is(k, "&&") || f.is(k, "||") || f.is(k, "==") || f.is(k, "=") || f.tokens[k].kind == Token::String)
            return false;
    }
    return false;
}

// The top-level pieces of the bracket at `open`, split at commas (angle
// brackets count, for template arguments).
std::vector<std::pair<size_t, size_t>> splitArgs(const SourceFile& f, size_t open) {
    std::vector<std::pair<size_t, size_t>> args;
    const size_t close = f.match[open];
    if (close == npos || close == open + 1) return args;
    size_t start = open + 1;
    int angles = 0;
    for (size_t i = open + 1; i < close; ++i) {
        if (f.match[i] != npos && f.match[i] > i) {
            i = f.match[i];
            continue;
        }
        if (f.is(i, "<") && f.isIdent(i - 1) && templateOpens(f, i, close)) ++angles;
        else if (f.is(i, ">") && angles > 0) --angles;
        else if (f.is(i, ",") && angles == 0) {
            args.emplace_back(start, i);
            start = i + 1;
        }
    }
    args.emplace_back(start, close);
    return args;
}

std::vector<Param> parseParams(const SourceFile& f, size_t open) {
    std::vector<Param> params;
    for (auto [b, e] : splitArgs(f, open)) {
        Param p;
        size_t nameEnd = e;
        for (size_t i = b; i < e; ++i)
            if (f.is(i, "=")) {
                p.defaultBegin = i + 1, p.defaultEnd = e, nameEnd = i;
                break;
            }
        for (size_t i = nameEnd; i > b; --i)
            if (f.isIdent(i - 1)) {
                p.name = f.tokens[i - 1].text;
                break;
            }
        if (p.name == "void" && nameEnd - b == 1) continue;
        params.push_back(p);
    }
    return params;
}

// After a parameter list: the qualifiers and trailing return type, then "{".
size_t bodyAfter(const SourceFile& f, size_t close) {
    size_t k = close + 1;
    static const std::set<std::string> qualifiers{"const", "noexcept", "override", "final", "mutable", "volatile", "&", "&&"};
    while (k < f.tokens.size() && f.tokens[k].kind != Token::String && qualifiers.count(f.tokens[k].text)) ++k;
    if (f.is(k, "->"))
        while (k < f.tokens.size() && !f.is(k, "{") && !f.is(k, ";") && !f.is(k, "(") && !f.is(k, "=")) ++k;
    return f.is(k, "{") ? k : npos;
}

void findDefs(SourceFile& f) {
    for (size_t i = 0; i + 1 < f.tokens.size(); ++i) {
        if (f.isIdent(i) && f.is(i + 1, "(") && f.match[i + 1] != npos) {
            const std::string& name = f.tokens[i].text;
            if (keywords().count(name)) continue;
            f.calls[name].push_back(i);
            const size_t body = bodyAfter(f, f.match[i + 1]);
            if (body == npos || f.match[body] == npos) continue;
            f.defs.push_back({name, i >= 2 && f.is(i - 1, "::") && f.isIdent(i - 2) ? f.tokens[i - 2].text : std::string(), i,
                              parseParams(f, i + 1), body, f.match[body]});
            f.defNames.insert(i);
        } else if (f.is(i, "[") && f.match[i] != npos && f.is(f.match[i] + 1, "(")) {
            // A lambda, unless this is a subscript or an attribute.
            if (i > 0 && (f.is(i - 1, ")") || f.is(i - 1, "]") || f.is(i - 1, "[") ||
                          (f.isIdent(i - 1) && f.tokens[i - 1].text != "return")))
                continue;
            const size_t open = f.match[i] + 1;
            if (f.match[open] == npos) continue;
            const size_t body = bodyAfter(f, f.match[open]);
            if (body == npos || f.match[body] == npos) continue;
            Def d{"", "", npos, parseParams(f, open), body, f.match[body]};
            if (i >= 2 && f.is(i - 1, "=") && f.isIdent(i - 2)) d.name = f.tokens[i - 2].text, d.nameToken = i - 2;
            f.defs.push_back(d);
        }
    }
}

// Free functions the file declares: "name(...);" in no braces but a namespace's.
void findFreeDeclarations(SourceFile& f) {
    std::vector<bool> namespaceScope;
    for (size_t i = 0; i < f.tokens.size(); ++i) {
        if (f.is(i, "{")) {
            namespaceScope.push_back(i > 0 && (f.is(i - 1, "namespace") || (f.isIdent(i - 1) && i > 1 && f.is(i - 2, "namespace"))));
        } else if (f.is(i, "}") && !namespaceScope.empty()) {
            namespaceScope.pop_back();
        } else if (f.isIdent(i) && f.is(i + 1, "(") && f.match[i + 1] != npos && f.is(f.match[i + 1] + 1, ";") &&
                   std::all_of(namespaceScope.begin(), namespaceScope.end(), [](bool n) { return n; }) &&
                   (f.isIdent(i - 1) || f.is(i - 1, ">") || f.is(i - 1, "&") || f.is(i - 1, "*"))) {
            f.freeDeclarations.insert(f.tokens[i].text);
        }
    }
}

// ---- lookups

struct Lookup {
    std::string owner;  // empty: the calling file's
    size_t keyArg = 0;
    std::optional<std::string> table;  // fixed
    std::optional<size_t> tableArg;
    std::string tableDefault;  // when the call passes no table argument
    std::optional<size_t> formatFrom;  // the first format argument (passed on as a pack)
    std::optional<size_t> arguments;   // a format for this many arguments
    std::optional<size_t> bundleArg;  // the bundle, passed as an argument
    std::string tableText;  // how the code names the table
    const SourceFile* definedIn = nullptr;  // none: KQBundle's own
    std::string qualifier;                   // a member function's class
    bool fileLocal = false;                  // a lambda, or in an anonymous namespace
    bool prefix = false;                     // the key is a prefix of numbered variants
    bool ownBundle = false;                  // asks the object's own bundle ("bundle()->")
};

// What an expression can be as a key: literals, parameters of the enclosing
// function, or something this reading cannot follow.
struct Keys {
    std::vector<std::string> literals;
    std::vector<size_t> params;
    bool unfollowed = false;
    void add(const Keys& o) {
        literals.insert(literals.end(), o.literals.begin(), o.literals.end());
        params.insert(params.end(), o.params.begin(), o.params.end());
        unfollowed = unfollowed || o.unfollowed;
    }
};

class Checker {
public:
    Checker(std::string root, const std::vector<KQStringOwner>& owners) : root_(std::move(root)), owners_(owners) {}

    KQStringKeyReport run();

private:
    SourceFile* load(const std::string& path);
    const std::set<const SourceFile*>& closure(const SourceFile* f);
    std::vector<const Lookup*> resolve(const std::string& name, const SourceFile& caller);
    bool visible(const SourceFile& definer, const Lookup& lookup, const std::string& name, const SourceFile& caller);
    const Def* enclosing(const SourceFile& f, size_t pos, const Def* inside = nullptr) const;
    Keys keysOf(const SourceFile& f, size_t b, size_t e, size_t pos, int depth);
    Keys valuesOf(const SourceFile& f, const std::string& name, size_t pos, int depth);
    Keys elementsOf(const SourceFile& f, const std::string& array, size_t b, size_t e, size_t pos, int depth);
    std::optional<std::pair<size_t, size_t>> initializerOf(const SourceFile& f, const std::string& name, size_t pos,
                                                           std::string* type);
    Keys returnedBy(const SourceFile& f, const std::string& name, int depth);
    Keys rowsKeys(const SourceFile& g, size_t open, std::optional<size_t> column, const std::optional<std::string>& field, int depth);
    Keys fieldValues(const SourceFile& f, const std::string& field, int depth);
    Keys fieldValuesOnce(const SourceFile& f, const std::string& field, int depth);
    bool rowCells(const SourceFile& f, const std::string& type, const std::string& field, size_t index, Keys& keys, int depth);
    bool assignments(const SourceFile& f, const std::string& type, const std::string& field, Keys& keys, int depth);
    std::optional<std::string> tableOf(const SourceFile& f, size_t b, size_t e, size_t pos, std::optional<size_t>* param);
    bool pass(bool collect);
    void collectCall(SourceFile& f, size_t i, const Lookup& lookup, bool collect, bool& grew);
    const KQStringOwner* receiverOwner(const SourceFile& f, size_t start, size_t i);
    void checkTables(KQStringKeyReport& report);

    std::string root_;
    const std::vector<KQStringOwner>& owners_;
    std::map<std::string, std::unique_ptr<SourceFile>> files_;
    std::map<const SourceFile*, std::set<const SourceFile*>> closures_;
    std::map<std::string, std::vector<std::unique_ptr<Lookup>>> lookups_;
    std::set<std::pair<const Def*, size_t>> wrapped_;
    std::map<std::pair<const SourceFile*, std::string>, Keys> fieldMemo_;
    KQStringKeyReport report_;
};

// Whether a file's text names a text lookup ("...LocalizedString...", a bundle's "localizedString..."):
// a new folder's code that asks for texts before an owner holds it.
bool namesLookup(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string contents = text.str();
    return contents.find("ocalizedString") != std::string::npos || contents.find("LocalizedPluralString") != std::string::npos;
}

const KQStringOwner* ownerOf(const std::vector<KQStringOwner>& owners, const std::string& path) {
    const KQStringOwner* best = nullptr;
    size_t bestLength = 0;
    for (const auto& owner : owners)
        for (const auto& source : owner.sources)
            if ((path == source || path.starts_with(source + "/")) && source.size() > bestLength)
                best = &owner, bestLength = source.size();
    return best;
}

SourceFile* Checker::load(const std::string& path) {
    if (auto it = files_.find(path); it != files_.end()) return it->second.get();
    std::ifstream in(root_ + "/" + path, std::ios::binary);
    if (!in) return files_.emplace(path, nullptr).first->second.get();
    std::stringstream text;
    text << in.rdbuf();
    auto f = std::make_unique<SourceFile>();
    f->path = path;
    f->owner = ownerOf(owners_, path);
    Lexed lexed = tokenize(text.str());
    f->tokens = std::move(lexed.tokens);
    f->includes = std::move(lexed.includes);
    matchBrackets(*f);
    findDefs(*f);
    for (const auto& [name, positions] : f->calls) f->declared.insert(name);
    findFreeDeclarations(*f);
    std::vector<const Def*> tops;
    for (const auto& d : f->defs)
        if (!enclosing(*f, d.bodyBegin)) tops.push_back(&d);
    std::sort(tops.begin(), tops.end(), [](const Def* a, const Def* b) { return a->bodyBegin < b->bodyBegin; });
    size_t at = 0;
    for (const Def* d : tops) {
        if (d->bodyBegin < at) continue;
        f->outside.emplace_back(at, d->bodyBegin);
        at = d->bodyEnd + 1;
    }
    f->outside.emplace_back(at, f->tokens.size());
    SourceFile* loaded = files_.emplace(path, std::move(f)).first->second.get();
    // Includes are written from the root, or from the including file's folder.
    const std::string folder = fs::path(path).parent_path().string();
    for (const auto& include : loaded->includes)
        for (const std::string& candidate : {include, folder.empty() ? include : folder + "/" + include}) {
            const std::string normal = fs::path(candidate).lexically_normal().string();
            if (!fs::is_regular_file(root_ + "/" + normal)) continue;
            if (SourceFile* h = load(normal)) loaded->included.push_back(h);
            break;
        }
    return loaded;
}

const std::set<const SourceFile*>& Checker::closure(const SourceFile* f) {
    if (auto it = closures_.find(f); it != closures_.end()) return it->second;
    std::set<const SourceFile*>& seen = closures_[f];
    std::vector<const SourceFile*> work{f};
    while (!work.empty()) {
        const SourceFile* g = work.back();
        work.pop_back();
        for (const SourceFile* h : g->included)
            if (seen.insert(h).second) work.push_back(h);
    }
    return seen;
}

// A wrapper is seen where it is defined, and where a header that declares it
// (one its own file includes, holding its class when it is a member) is
// included.
bool Checker::visible(const SourceFile& definer, const Lookup& lookup, const std::string& name, const SourceFile& caller) {
    if (&definer == &caller) return true;
    if (lookup.fileLocal) return false;
    const auto& sees = closure(&caller);
    if (sees.count(&definer)) return true;  // defined in a header
    // Declared in the definer's own header, or (a member) in a header of its class.
    auto stem = [](const std::string& path) { return path.substr(0, path.rfind('.')); };
    for (const SourceFile* h : definer.included) {
        if (!sees.count(h) || !h->declared.count(name)) continue;
        if (stem(h->path) == stem(definer.path) || h->freeDeclarations.count(name)) return true;
        if (lookup.qualifier.empty()) continue;
        for (size_t i = 0; i + 1 < h->tokens.size(); ++i)
            if ((h->is(i, "class") || h->is(i, "struct")) && h->isIdent(i + 1) && h->tokens[i + 1].text == lookup.qualifier &&
                !h->is(i + 2, ";"))
                return true;
    }
    return false;
}

// Whether the token lies in an anonymous namespace.
bool inAnonymousNamespace(const SourceFile& f, size_t pos) {
    for (size_t i = 0; i + 1 < pos && i + 1 < f.tokens.size(); ++i)
        if (f.is(i, "namespace") && f.is(i + 1, "{") && f.match[i + 1] != npos && f.match[i + 1] > pos) return true;
    return false;
}

// The lookups a call of `name` in `caller` makes: the nearest definer's
// (a function may take several keys), else KQBundle's own.
std::vector<const Lookup*> Checker::resolve(const std::string& name, const SourceFile& caller) {
    std::vector<const Lookup*> found;
    auto it = lookups_.find(name);
    if (it == lookups_.end()) return found;
    auto from = [&](const SourceFile* definer) {
        for (const auto& l : it->second)
            if (l->definedIn == definer) found.push_back(l.get());
        return !found.empty();
    };
    if (from(&caller)) return found;
    for (const auto& l : it->second)
        if (l->definedIn && visible(*l->definedIn, *l, name, caller) && from(l->definedIn)) return found;
    from(nullptr);
    return found;
}

const Def* Checker::enclosing(const SourceFile& f, size_t pos, const Def* inside) const {
    const Def* best = nullptr;
    for (const auto& d : f.defs)
        if (d.bodyBegin < pos && pos < d.bodyEnd && (!best || d.bodyBegin > best->bodyBegin) &&
            (!inside || (d.bodyBegin < inside->bodyBegin && inside->bodyEnd < d.bodyEnd)))
            best = &d;
    return best;
}

// The braces (or the literal) a name is initialised with: in the enclosing
// functions, then the file, then the headers it includes. `type` gets the
// declared type's last name.
std::optional<std::pair<size_t, size_t>> Checker::initializerOf(const SourceFile& f, const std::string& name, size_t pos,
                                                               std::string* type) {
    auto scan = [&](const SourceFile& g, size_t from, size_t to) -> std::optional<std::pair<size_t, size_t>> {
        for (size_t i = from; i < to; ++i) {
            if (!g.isIdent(i) || g.tokens[i].text != name || g.is(i - 1, ".") || g.is(i - 1, "->")) continue;
            size_t k = i + 1;
            while (g.is(k, "[") && g.match[k] != npos) k = g.match[k] + 1;
            if (g.is(k, "=")) ++k;
            if (!g.is(k, "{") || g.match[k] == npos) continue;
            if (type) {
                size_t t = i;
                while (t > from && (g.is(t - 1, "*") || g.is(t - 1, "&") || g.is(t - 1, "const"))) --t;
                if (g.is(t - 1, ">") ) {
                    // std::array<Row, N>, std::vector<Row>: the element type
                    size_t a = t - 1;
                    int depth = 0;
                    while (a > from) {
                        if (g.is(a, ">")) ++depth;
                        if (g.is(a, "<") && --depth == 0) break;
                        --a;
                    }
                    if (g.isIdent(a + 1)) *type = g.tokens[a + 1].text;
                } else if (g.isIdent(t - 1)) {
                    *type = g.tokens[t - 1].text;
                }
            }
            return std::make_pair(k, g.match[k] + 1);
        }
        return std::nullopt;
    };
    for (const Def* d = enclosing(f, pos); d; d = enclosing(f, pos, d))
        if (auto found = scan(f, d->bodyBegin, d->bodyEnd)) return found;
    if (auto found = scan(f, 0, f.tokens.size())) return found;
    return std::nullopt;
}

// The literal values a name is given: assignments and initialisers in the
// enclosing functions, the file, and (for constants) the included headers.
Keys Checker::valuesOf(const SourceFile& f, const std::string& name, size_t pos, int depth) {
    Keys keys;
    bool found = false;
    auto scan = [&](const SourceFile& g, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (!g.isIdent(i) || g.tokens[i].text != name || g.is(i - 1, ".") || g.is(i - 1, "->") || g.is(i - 1, "::"))
                continue;
            size_t k = i + 1;
            while (g.is(k, "[") && g.match[k] != npos) k = g.match[k] + 1;
            size_t b = npos, e = npos;
            if (g.is(k, "=") ) {
                b = k + 1;
                if (g.is(b, "{") && g.match[b] != npos) {
                    e = g.match[b] + 1;
                } else {
                    e = b;
                    while (e < to && !g.is(e, ";") && !g.is(e, ",") && !g.is(e, ")") && !g.is(e, "}")) {
                        if (g.match[e] != npos && g.match[e] > e) e = g.match[e];
                        ++e;
                    }
                }
            } else if (g.is(k, "{") && g.match[k] != npos && (g.isIdent(i - 1) || g.is(i - 1, "*") || g.is(i - 1, "&"))) {
                b = k + 1, e = g.match[k];
            }
            if (b == npos || b >= e) continue;
            found = true;
            if (g.is(b, "{")) keys.unfollowed = true;  // an array: elementsOf reads it
            else keys.add(keysOf(g, b, e, b, depth + 1));
        }
    };
    for (const Def* d = enclosing(f, pos); d && !found; d = enclosing(f, pos, d)) scan(f, d->bodyBegin, d->bodyEnd);
    if (!found)
        for (auto [b, e] : f.outside) scan(f, b, e);
    if (!found)
        for (const SourceFile* h : closure(&f)) {
            for (auto [b, e] : h->outside) scan(*h, b, e);
            if (found) break;
        }
    if (!found) keys.unfollowed = true;
    return keys;
}

// The field's position in the struct `type` (its data members in order).
std::optional<size_t> fieldIndex(const SourceFile& f, const std::string& type, const std::string& field) {
    for (size_t i = 0; i + 2 < f.tokens.size(); ++i) {
        if (!(f.is(i, "struct") || f.is(i, "class")) || !f.isIdent(i + 1) || f.tokens[i + 1].text != type) continue;
        size_t open = i + 2;
        while (open < f.tokens.size() && !f.is(open, "{") && !f.is(open, ";")) ++open;
        if (!f.is(open, "{") || f.match[open] == npos) continue;
        size_t index = 0;
        size_t start = open + 1;
        bool function = false;
        for (size_t k = open + 1; k < f.match[open]; ++k) {
            // A pointer to a function, "R (*name)(...)": a field.
            if (f.is(k, "(") && f.is(k + 1, "*") && f.isIdent(k + 2) && f.is(k + 3, ")") && f.is(k + 4, "(") && f.match[k + 4] != npos) {
                if (f.tokens[k + 2].text == field) return index;
                ++index;
                k = f.match[k + 4];
                start = k + 1;
                while (start < f.match[open] && !f.is(start, ";")) ++start;
                k = start;
                start = k + 1;
                continue;
            }
            if (f.match[k] != npos && f.match[k] > k) {
                if (f.is(k, "(")) function = true;
                const bool body = f.is(k, "{") && function;
                k = f.match[k];
                if (body) start = k + 1, function = false;
                continue;
            }
            if (!f.is(k, ";")) continue;
            if (!function && start < k) {
                // "T a, b;" declares several; the name is before "=", "{", "[", "," or ";".
                for (size_t m = start; m < k; ++m) {
                    const bool ends = f.is(m + 1, ";") || f.is(m + 1, "=") || f.is(m + 1, ",") || f.is(m + 1, "{") || f.is(m + 1, "[");
                    if (f.isIdent(m) && ends) {
                        if (f.tokens[m].text == field) return index;
                        ++index;
                        if (!f.is(m + 1, ",")) break;
                    }
                }
            }
            start = k + 1, function = false;
        }
    }
    return std::nullopt;
}

// The keys an array's elements give, through the selector that follows the
// subscript ("[k]" of a row, ".field" of a struct row).
Keys Checker::elementsOf(const SourceFile& f, const std::string& array, size_t b, size_t e, size_t pos, int depth) {
    Keys keys;
    std::string type;
    std::optional<std::pair<size_t, size_t>> init = initializerOf(f, array, pos, &type);
    const SourceFile* g = &f;
    if (!init)
        for (const SourceFile* h : closure(&f))
            if ((init = initializerOf(*h, array, 0, &type))) {
                g = h;
                break;
            }
    if (!init) {
        keys.unfollowed = true;
        return keys;
    }
    // The selector after the element: none, "[k]", or ".field".
    std::optional<size_t> column;
    std::optional<std::string> field;
    if (b < e && f.is(b, "[") && f.match[b] == b + 2 && f.tokens[b + 1].kind == Token::Number)
        column = std::stoul(f.tokens[b + 1].text);
    else if (b + 1 < e && (f.is(b, ".") || f.is(b, "->")) && f.isIdent(b + 1))
        field = f.tokens[b + 1].text;
    else if (b != e) {
        keys.unfollowed = true;
        return keys;
    }
    if (field) {
        std::optional<size_t> index;
        for (const SourceFile* h : {g, &f})
            if (!index) index = fieldIndex(*h, type, *field);
        if (!index)
            for (const SourceFile* h : closure(g))
                if ((index = fieldIndex(*h, type, *field))) break;
        if (!index) {
            keys.unfollowed = true;
            return keys;
        }
        column = index;
    }
    return rowsKeys(*g, init->first, column, field, depth);
}

// The keys of the rows in the braces at `open`: each element, or a row's
// cell at `column` (a designated row: its `field`). A row may be written
// "{...}" or "Type{...}".
Keys Checker::rowsKeys(const SourceFile& g, size_t open, std::optional<size_t> column, const std::optional<std::string>& field,
                       int depth) {
    Keys keys;
    for (auto [eb, ee] : splitArgs(g, open)) {
        if (!column) {
            keys.add(keysOf(g, eb, ee, eb, depth + 1));
            continue;
        }
        size_t row = eb;
        while (row < ee && (g.isIdent(row) || g.is(row, "::") || g.is(row, "<") || g.is(row, ">") || g.is(row, ","))) ++row;
        if (!g.is(row, "{") || g.match[row] + 1 != ee) continue;
        const auto cells = splitArgs(g, row);
        bool designated = false;
        for (auto [cb, ce] : cells)
            if (field && g.is(cb, ".") && g.isIdent(cb + 1) && g.is(cb + 2, "=")) {
                designated = true;
                if (g.tokens[cb + 1].text == *field) keys.add(keysOf(g, cb + 3, ce, cb, depth + 1));
            }
        if (!designated && *column < cells.size()) keys.add(keysOf(g, cells[*column].first, cells[*column].second, row, depth + 1));
    }
    return keys;
}

Keys Checker::keysOf(const SourceFile& f, size_t b, size_t e, size_t pos, int depth) {
    Keys keys;
    while (b < e && f.is(b, "(") && f.match[b] == e - 1) ++b, --e;
    if (b >= e || depth > 6) {
        keys.unfollowed = true;
        return keys;
    }
    // cond ? a : b
    for (size_t i = b; i < e; ++i) {
        if (f.match[i] != npos && f.match[i] > i) {
            i = f.match[i];
            continue;
        }
        if (!f.is(i, "?")) continue;
        int nested = 0;
        for (size_t j = i + 1; j < e; ++j) {
            if (f.match[j] != npos && f.match[j] > j) {
                j = f.match[j];
                continue;
            }
            if (f.is(j, "?")) ++nested;
            if (f.is(j, ":") && nested-- == 0) {
                keys.add(keysOf(f, i + 1, j, pos, depth + 1));
                keys.add(keysOf(f, j + 1, e, pos, depth + 1));
                return keys;
            }
        }
        break;
    }
    bool literal = true;
    std::string text;
    for (size_t i = b; i < e && literal; ++i) literal = f.isString(i), text += f.tokens[i].text;
    if (literal) {
        keys.literals.push_back(text);
        return keys;
    }
    // std::string(x), std::string{x}, std::string_view(x), x.c_str()
    if (f.is(b, "std") && f.is(b + 1, "::") && (f.is(b + 2, "string") || f.is(b + 2, "string_view")) &&
        (f.is(b + 3, "(") || f.is(b + 3, "{")) && f.match[b + 3] == e - 1)
        return keysOf(f, b + 4, e - 1, pos, depth + 1);
    if (e - b == 4 && f.is(b + 1, ".") && f.is(b + 2, "c_str")) return keysOf(f, b, b + 1, pos, depth + 1);
    if (f.is(b, "*") || f.is(b, "&")) return keysOf(f, b + 1, e, pos, depth + 1);
    if (f.is(b, "{") && f.match[b] == e - 1) return rowsKeys(f, b, std::nullopt, std::nullopt, depth);
    // The device model's variant of a key: the phone's.
    if (e - b >= 4 && f.is(e - 1, ")") && f.match[e - 1] != npos && f.is(f.match[e - 1] - 1, "modelSpecificLocalizedStringKeyForKey")) {
        Keys inner = keysOf(f, f.match[e - 1] + 1, e - 1, pos, depth + 1);
        for (auto& literal : inner.literals) literal += "_PHONE";
        inner.unfollowed = inner.unfollowed || !inner.params.empty();
        inner.params.clear();
        return inner;
    }
    if (e - b >= 5 && f.is(e - 4, ".") && f.is(e - 3, "c_str") && f.is(e - 2, "(")) return keysOf(f, b, e - 4, pos, depth + 1);
    if (!f.isIdent(b) || keywords().count(f.tokens[b].text)) {
        keys.unfollowed = true;
        return keys;
    }
    const std::string name = f.tokens[b].text;
    const Def* def = enclosing(f, pos);
    if (e - b == 1) {
        if (def)
            for (size_t p = 0; p < def->params.size(); ++p)
                if (def->params[p].name == name) {
                    keys.params.push_back(p);
                    return keys;
                }
    }
    // A loop variable (or one of a structured binding's): the elements of
    // what it walks.
    for (const Def* d = def; d; d = enclosing(f, pos, d)) {
        for (size_t i = d->bodyBegin; i < d->bodyEnd && i < pos; ++i) {
            if (!f.is(i, "for") || !f.is(i + 1, "(") || f.match[i + 1] == npos || f.match[i + 1] > pos) continue;
            const size_t close = f.match[i + 1];
            if (f.is(close + 1, "{") && f.match[close + 1] < pos) continue;
            size_t colon = npos;
            for (size_t k = i + 2; k < close && colon == npos; ++k) {
                if (f.match[k] != npos && f.match[k] > k) k = f.match[k];
                else if (f.is(k, ":")) colon = k;
            }
            if (colon == npos || colon + 1 >= close) continue;
            std::optional<size_t> column;
            const bool plain = f.isIdent(colon - 1) && f.tokens[colon - 1].text == name;
            if (!plain && f.is(colon - 1, "]") && f.match[colon - 1] != npos) {
                size_t index = 0;
                for (size_t k = f.match[colon - 1] + 1; k < colon - 1; ++k) {
                    if (f.is(k, ",")) ++index;
                    else if (f.isIdent(k) && f.tokens[k].text == name) column = index;
                }
                if (!column || e - b != 1) continue;
            } else if (!plain) {
                continue;
            }
            const size_t rb = colon + 1;
            if (f.is(rb, "{") && f.match[rb] + 1 == close) {
                if (column) return rowsKeys(f, rb, column, std::nullopt, depth);
                if (e - b == 1) return rowsKeys(f, rb, std::nullopt, std::nullopt, depth);
                keys.unfollowed = true;
                return keys;
            }
            if (close >= rb + 3 && (f.is(close - 2, ".") || f.is(close - 2, "->")) && f.isIdent(close - 1)) {
                Keys elements = fieldValues(f, f.tokens[close - 1].text, depth);
                if (!column && e - b == 1) return elements;
                keys.unfollowed = true;
                return keys;
            }
            if (close == rb + 1 && f.isIdent(rb)) {
                if (!column) return elementsOf(f, f.tokens[rb].text, b + 1, e, pos, depth);
                std::string type;
                auto init = initializerOf(f, f.tokens[rb].text, pos, &type);
                if (init) return rowsKeys(f, init->first, column, std::nullopt, depth);
            }
        }
    }
    if (e - b == 1) {
        Keys values = valuesOf(f, name, pos, depth);
        return values;
    }
    // name[...] and what follows it
    if (f.is(b + 1, "[") && f.match[b + 1] != npos && f.match[b + 1] < e) return elementsOf(f, name, f.match[b + 1] + 1, e, pos, depth);
    // Class::constant
    if (e - b == 3 && f.is(b + 1, "::") && f.isIdent(b + 2)) return valuesOf(f, f.tokens[b + 2].text, pos, depth);
    // ....field or ...->field: that field of the struct rows the file writes.
    if (e - b >= 3 && (f.is(e - 2, ".") || f.is(e - 2, "->")) && f.isIdent(e - 1)) return fieldValues(f, f.tokens[e - 1].text, depth);
    // A call (f(), self->f(), Class::f()): what the function returns.
    if (f.is(e - 1, ")") && f.match[e - 1] != npos && f.isIdent(f.match[e - 1] - 1) && f.match[e - 1] - 1 >= b) {
        const size_t nameAt = f.match[e - 1] - 1;
        bool chain = true;
        for (size_t k = b; k < nameAt && chain; ++k)
            chain = f.isIdent(k) || f.is(k, "->") || f.is(k, ".") || f.is(k, "::") || f.is(k, "(") || f.is(k, ")");
        const std::string& callee = f.tokens[nameAt].text;
        if (chain && !lookups_.count(callee)) {  // a lookup's answer is a text, not a key
            Keys returned = returnedBy(f, callee, depth);
            if (!returned.literals.empty()) return returned;
            // A function that makes a variant of the key it is given (named
            // so): the key itself; its variants are expected keys.
            if (callee.find("Key") != std::string::npos)
                for (auto [ab, ae] : splitArgs(f, nameAt + 1)) {
                    bool literal = ab < ae;
                    std::string given;
                    for (size_t k = ab; k < ae && literal; ++k) literal = f.isString(k), given += f.tokens[k].text;
                    if (literal) returned.literals.push_back(given);
                }
            returned.unfollowed = true;
            return returned;
        }
    }
    keys.unfollowed = true;
    return keys;
}

// The literals the functions of that name in the file (or in the files of
// its owner) return.
Keys Checker::returnedBy(const SourceFile& f, const std::string& name, int depth) {
    Keys keys;
    bool found = false;
    auto scan = [&](const SourceFile& g) {
        for (const auto& d : g.defs) {
            if (d.name != name) continue;
            found = true;
            for (size_t i = d.bodyBegin; i < d.bodyEnd; ++i) {
                if (!g.is(i, "return")) continue;
                size_t end = i + 1;
                while (end < d.bodyEnd && !g.is(end, ";")) end = g.match[end] != npos && g.match[end] > end ? g.match[end] + 1 : end + 1;
                Keys returned = keysOf(g, i + 1, end, i + 1, depth + 1);
                keys.literals.insert(keys.literals.end(), returned.literals.begin(), returned.literals.end());
                keys.unfollowed = keys.unfollowed || returned.unfollowed || !returned.params.empty();
            }
        }
    };
    scan(f);
    if (!found)
        for (auto& [path, g] : files_)
            if (g && g.get() != &f && g->owner == f.owner && g->owner) scan(*g);
    if (!found) keys.unfollowed = true;
    return keys;
}

// The cells at `index` of the rows of struct `type` that `f` writes:
// "T{...}", "T name{...}", "T name[] = {...}", "std::vector<T> name = {...}".
bool Checker::rowCells(const SourceFile& f, const std::string& type, const std::string& field, size_t index, Keys& keys,
                       int depth) {
    bool found = false;
    for (size_t i = 0; i + 1 < f.tokens.size(); ++i) {
        if (!f.isIdent(i) || f.tokens[i].text != type) continue;
        size_t k = i + 1;
        while (f.is(k, ">") || f.is(k, "*") || f.is(k, "const") || f.is(k, "&")) ++k;
        if (f.isIdent(k)) ++k;
        bool rows = false;
        while (f.is(k, "[") && f.match[k] != npos) k = f.match[k] + 1, rows = true;
        if (f.is(k, "=")) ++k;
        if (!f.is(k, "{") || f.match[k] == npos) continue;
        rows = rows || f.is(i + 1, ">");
        std::vector<size_t> braces;
        if (rows) {
            for (auto [eb, ee] : splitArgs(f, k))
                if (f.is(eb, "{") && f.match[eb] + 1 == ee) braces.push_back(eb);
        } else {
            braces.push_back(k);
        }
        for (size_t brace : braces) {
            const auto cells = splitArgs(f, brace);
            if (!cells.empty() && f.is(cells.front().first, ".")) {
                for (auto [cb, ce] : cells)
                    if (f.is(cb, ".") && f.isIdent(cb + 1) && f.tokens[cb + 1].text == field && f.is(cb + 2, "=")) {
                        keys.add(keysOf(f, cb + 3, ce, cb, depth + 1));
                        found = true;
                    }
                continue;
            }
            if (index < cells.size()) {
                keys.add(keysOf(f, cells[index].first, cells[index].second, brace, depth + 1));
                found = true;
            }
        }
    }
    return found;
}

// What `.field = ...` and `->field = ...` give the field in `f`, designated
// initialisers included.
bool Checker::assignments(const SourceFile& f, const std::string& type, const std::string& field, Keys& keys, int depth) {
    std::set<std::string> variables;
    for (size_t i = 0; i + 2 < f.tokens.size(); ++i) {
        if (!f.isIdent(i) || f.tokens[i].text != type || f.is(i + 1, "::")) continue;
        size_t k = i + 1;
        while (f.is(k, "&") || f.is(k, "*") || f.is(k, "const")) ++k;
        if (f.isIdent(k)) variables.insert(f.tokens[k].text);
    }
    bool found = false;
    for (size_t i = 1; i + 2 < f.tokens.size(); ++i) {
        if (!(f.is(i, ".") || f.is(i, "->")) || !f.isIdent(i + 1) || f.tokens[i + 1].text != field || !f.is(i + 2, "=")) continue;
        if (!f.isIdent(i - 1) || !variables.count(f.tokens[i - 1].text)) continue;
        size_t end = i + 3;
        while (end < f.tokens.size() && !f.is(end, ",") && !f.is(end, "}") && !f.is(end, ";") && !f.is(end, ")"))
            end = f.match[end] != npos && f.match[end] > end ? f.match[end] + 1 : end + 1;
        keys.add(keysOf(f, i + 3, end, i, depth + 1));
        found = true;
    }
    return found;
}

// The values of a field in the struct rows a file writes: designated
// initialisers ".field = ...", and the field's place in the brace rows of
// the structs that have it.
Keys Checker::fieldValues(const SourceFile& f, const std::string& field, int depth) {
    const auto memo = std::make_pair(&f, field);
    if (auto it = fieldMemo_.find(memo); it != fieldMemo_.end()) return it->second;
    fieldMemo_[memo].unfollowed = true;  // while being read: a cycle reads as unfollowed
    Keys keys = fieldValuesOnce(f, field, depth);
    fieldMemo_[memo] = keys;
    return keys;
}

Keys Checker::fieldValuesOnce(const SourceFile& f, const std::string& field, int depth) {
    Keys keys;
    bool found = false;
    // Struct types with that field, here or in the headers included; their
    // rows are read wherever the struct is seen.
    std::vector<std::tuple<std::string, size_t, const SourceFile*>> types;
    std::vector<const SourceFile*> places{&f};
    for (const SourceFile* h : closure(&f)) places.push_back(h);
    for (const SourceFile* g : places) {
        if (g->owner != f.owner) continue;  // the owner's own structs, not the platform's
        for (size_t i = 0; i + 1 < g->tokens.size(); ++i)
            if ((g->is(i, "struct") || g->is(i, "class")) && g->isIdent(i + 1))
                if (auto index = fieldIndex(*g, g->tokens[i + 1].text, field)) types.emplace_back(g->tokens[i + 1].text, *index, g);
    }
    for (const auto& [type, index, place] : types) {
        std::vector<const SourceFile*> readers{&f};
        if (place != &f)
            for (auto& [path, g] : files_)
                if (g && g.get() != &f && g->owner && closure(g.get()).count(place)) readers.push_back(g.get());
        for (const SourceFile* r : readers) found = rowCells(*r, type, field, index, keys, depth) || found;
        for (const SourceFile* r : readers) found = assignments(*r, type, field, keys, depth) || found;
        // The field's default.
        for (size_t i = 0; i + 2 < place->tokens.size(); ++i)
            if ((place->is(i, "struct") || place->is(i, "class")) && place->isIdent(i + 1) && place->tokens[i + 1].text == type) {
                size_t open = i + 2;
                while (open < place->tokens.size() && !place->is(open, "{") && !place->is(open, ";")) ++open;
                if (!place->is(open, "{") || place->match[open] == npos) break;
                for (size_t m = open + 1; m + 2 < place->match[open]; ++m)
                    if (place->isIdent(m) && place->tokens[m].text == field && (place->is(m + 1, "=") || place->is(m + 1, "{"))) {
                        size_t end = m + 2;
                        while (end < place->match[open] && !place->is(end, ";")) end = place->match[end] != npos && place->match[end] > end ? place->match[end] + 1 : end + 1;
                        keys.add(keysOf(*place, m + 2 - (place->is(m + 1, "{") ? 1 : 0), end, m, depth + 1));
                        found = true;
                    }
                break;
            }
    }
    if (!found) keys.unfollowed = true;
    keys.params.clear();
    return keys;
}

// A table name: a literal, a constant, or a parameter of the enclosing function.
std::optional<std::string> Checker::tableOf(const SourceFile& f, size_t b, size_t e, size_t pos,
                                            std::optional<size_t>* param) {
    if (b >= e) return std::string();
    if (e - b == 2 && f.is(b, "{") && f.is(b + 1, "}")) return std::string();
    if (e - b == 3 && f.is(b, "std") && f.is(b + 2, "nullopt")) return std::string();
    Keys keys = keysOf(f, b, e, pos, 0);
    if (!keys.params.empty() && param) *param = keys.params.front();
    if (!keys.literals.empty() && !keys.unfollowed && keys.params.empty()) {
        // One the code picks at run time: the key must be in one of them.
        std::set<std::string> names(keys.literals.begin(), keys.literals.end());
        std::string joined;
        for (const auto& name : names) joined += (joined.empty() ? "" : "\n") + (name.empty() ? std::string("Localizable") : name);
        return joined;
    }
    if (e - b == 3 && f.is(b, "std") && f.is(b + 1, "::") && f.is(b + 2, "string")) return std::string();
    if (e - b == 4 && f.is(b, "std") && f.is(b + 2, "string") && f.is(b + 3, "(")) return std::string();
    return std::nullopt;
}

std::string text(const SourceFile& f, size_t b, size_t e) {
    std::string out;
    for (size_t i = b; i < e; ++i) {
        if (!out.empty() && (f.isIdent(i) || f.isString(i)) && (f.isIdent(i - 1) || f.isString(i - 1))) out += ' ';
        out += f.isString(i) ? "\"" + f.tokens[i].text + "\"" : f.tokens[i].text;
    }
    return out;
}

// The call's first token before its receiver ("bundle->", "KQBundle::mainBundle()->").
size_t receiverStart(const SourceFile& f, size_t i) {
    size_t j = i;
    while (j >= 2 && (f.is(j - 1, "->") || f.is(j - 1, ".") || f.is(j - 1, "::"))) {
        size_t k = j - 2;
        if (f.is(k, ")") && f.match[k] != npos) k = f.match[k] - 1;
        if (k == npos || !f.isIdent(k)) break;
        j = k;
    }
    return j;
}

// Whether the lookup at `i` is called on the object's own bundle: "bundle()->", "this->bundle()->".
bool asksOwnBundle(const SourceFile& f, size_t start, size_t i) {
    if (i < start + 4 || !(f.is(i - 1, "->") || f.is(i - 1, ".")) || !f.is(i - 2, ")") || !f.is(i - 3, "(") || !f.is(i - 4, "bundle"))
        return false;
    return start == i - 4 || (start + 2 == i - 4 && (f.is(start, "this") || f.is(start, "self")));
}

// The owner whose bundle a lookup is called on: one whose bundle names
// appear in the receiver or in what the receiver variable was made from.
const KQStringOwner* Checker::receiverOwner(const SourceFile& f, size_t start, size_t i) {
    std::set<std::string> names;
    for (size_t k = start; k < i; ++k)
        if (f.isIdent(k)) names.insert(f.tokens[k].text);
    size_t end = i;
    if (end > start && (f.is(end - 1, "->") || f.is(end - 1, "."))) --end;
    if (f.isIdent(start) && (start + 1 == end || (start + 3 == end && f.is(start + 1, "(")))) {
        const std::string variable = f.tokens[start].text;
        auto scan = [&](size_t from, size_t to) {
            for (size_t k = from; k + 1 < to; ++k) {
                if (!f.isIdent(k) || f.tokens[k].text != variable || !f.is(k + 1, "=")) continue;
                for (size_t m = k + 2; m < to && !f.is(m, ";"); ++m)
                    if (f.isIdent(m)) names.insert(f.tokens[m].text);
            }
        };
        for (const Def* d = enclosing(f, i); d; d = enclosing(f, i, d)) scan(d->bodyBegin, d->bodyEnd);
        for (auto [b, e] : f.outside) scan(b, e);
        for (const auto& d : f.defs)
            if (d.name == variable)
                for (size_t m = d.bodyBegin; m < d.bodyEnd; ++m)
                    if (f.isIdent(m)) names.insert(f.tokens[m].text);
    }
    for (const auto& owner : owners_)
        for (const auto& bundle : owner.bundles)
            if (names.count(bundle)) return &owner;
    return f.owner;
}

void Checker::collectCall(SourceFile& f, size_t i, const Lookup& lookup, bool collect, bool& grew) {
    const auto args = splitArgs(f, i + 1);
    if (args.size() <= lookup.keyArg) return;
    const auto [kb, ke] = args[lookup.keyArg];
    // KQBundle's own lookups are the owner's whose bundle they are called on
    // (the plural lookup takes the bundle as its first argument).
    const KQStringOwner* owner = f.owner;
    if (!lookup.definedIn)
        owner = lookup.bundleArg ? receiverOwner(f, args[*lookup.bundleArg].first, args[*lookup.bundleArg].second)
                                 : receiverOwner(f, receiverStart(f, i), i);
    if (!lookup.owner.empty())
        for (const auto& o : owners_)
            if (o.name == lookup.owner) owner = &o;
    const bool ownBundle = lookup.definedIn ? lookup.ownBundle : asksOwnBundle(f, receiverStart(f, i), i);
    const Def* def = enclosing(f, kb);
    auto paramNamed = [&](const std::string& name) -> std::optional<size_t> {
        if (def)
            for (size_t p = 0; p < def->params.size(); ++p)
                if (def->params[p].name == name) return p;
        return std::nullopt;
    };

    std::optional<std::string> table = lookup.table;
    std::optional<size_t> tableParam;
    std::string tableText = lookup.tableText;
    if (!lookup.table && lookup.tableArg && args.size() > *lookup.tableArg) {
        table = tableOf(f, args[*lookup.tableArg].first, args[*lookup.tableArg].second, kb, &tableParam);
        tableText = text(f, args[*lookup.tableArg].first, args[*lookup.tableArg].second);
    } else if (!lookup.table && lookup.tableArg) {
        table = lookup.tableDefault;
    }
    if (table && table->empty()) table = "Localizable";

    // How many arguments the text is a format for.
    std::optional<size_t> arguments = lookup.arguments;
    std::optional<size_t> packParam;
    if (lookup.formatFrom && args.size() >= *lookup.formatFrom) {
        const auto last = args.back();
        if (args.size() > *lookup.formatFrom && f.is(last.second - 1, "...") && f.isIdent(last.second - 2))
            packParam = paramNamed(f.tokens[last.second - 2].text);
        else
            arguments = args.size() - *lookup.formatFrom;
    } else if (!arguments) {
        const size_t start = receiverStart(f, i);
        if (start >= 2 && f.is(start - 1, "(") &&
            (f.is(start - 2, "KQFormat") || f.is(start - 2, "KQStringWithValidatedFormat"))) {
            const auto outer = splitArgs(f, start - 1);
            if (!outer.empty() && outer.front().first == start) {
                const auto last = outer.back();
                if (f.is(last.second - 1, "...") && f.isIdent(last.second - 2)) packParam = paramNamed(f.tokens[last.second - 2].text);
                else arguments = outer.size() - 1;
            }
        }
    }

    for (const auto& o : owners_)
        for (const auto& format : o.formatFunctions)
            if (format.function == f.tokens[i].text && args.size() >= format.firstArgument)
                arguments = args.size() - format.firstArgument;

    Keys keys = keysOf(f, kb, ke, kb, 0);
    // In a file no owner holds, only a file's own helpers count: the bundle's and the platform's declared
    // functions that pass a key on are read through their primitives.
    auto fileLocal = [&] { return def->nameToken == npos || f.is(def->nameToken + 1, "=") || inAnonymousNamespace(f, def->nameToken); };
    if (!keys.params.empty() && def && !def->name.empty() && (!f.unowned || fileLocal()) &&
        wrapped_.insert({def, keys.params.front()}).second) {
        auto w = std::make_unique<Lookup>();
        w->owner = owner ? owner->name : std::string();
        w->keyArg = keys.params.front();
        w->tableText = tableText;
        if (tableParam) {
            w->tableArg = tableParam;
            // The default stands in the definition or in a declaration.
            const Param& p = def->params[*tableParam];
            if (p.defaultBegin != npos) {
                w->tableDefault = tableOf(f, p.defaultBegin, p.defaultEnd, p.defaultBegin, nullptr).value_or("");
            } else {
                for (const SourceFile* h : closure(&f)) {
                    auto calls = h->calls.find(def->name);
                    if (calls == h->calls.end()) continue;
                    for (size_t at : calls->second) {
                        const size_t close = h->match[at + 1];
                        if (close == npos || !h->is(close + 1, ";")) continue;
                        const auto declared = parseParams(*h, at + 1);
                        if (*tableParam < declared.size() && declared[*tableParam].defaultBegin != npos)
                            w->tableDefault = tableOf(*h, declared[*tableParam].defaultBegin, declared[*tableParam].defaultEnd,
                                                      declared[*tableParam].defaultBegin, nullptr)
                                                  .value_or("");
                    }
                }
            }
        } else {
            w->table = table;  // none: a call through it cannot name its table
        }
        w->formatFrom = packParam;
        w->arguments = packParam ? std::nullopt : arguments;
        w->definedIn = &f;
        w->prefix = lookup.prefix;
        w->ownBundle = ownBundle;
        w->qualifier = def->qualifier;
        w->fileLocal = fileLocal();
        report_.lookups.push_back(def->name + " (" + f.where(def->bodyBegin) + "): " +
                                  (w->tableArg ? "table argument " + std::to_string(*w->tableArg) : w->table.value_or("?")));
        lookups_[def->name].push_back(std::move(w));
        grew = true;
    }
    if (!collect) return;
    if (keys.unfollowed || (keys.literals.empty() && keys.params.empty()))
        report_.unfollowed.push_back(f.where(kb) + ": " + text(f, kb, ke));
    if (keys.literals.empty()) return;
    if (!owner) {
        report_.problems.push_back(f.where(kb) + ": a text lookup in code no string-table owner holds");
        return;
    }
    // Shared code (an owner without tables, or a library, whose bundle its code names) that asks the
    // object's own bundle ("bundle()->", a base class's word) for a key of its own asks whichever
    // bundle the subclass comes from: the key shows in every one whose table lacks it.
    if (ownBundle && (owner->tables.empty() || !owner->bundles.empty())) {
        for (const auto& key : keys.literals)
            report_.problems.push_back(owner->name + ": the lookup at " + f.where(kb) + " asks for its own key \"" + key +
                                       "\" in the table of the bundle its page comes from; a shared group reads a table of its own");
        return;
    }
    // Otherwise an owner without tables looks up the keys its callers' data brings, or a bundle's from outside.
    if (owner->tables.empty()) return;
    if (!table) {
        report_.problems.push_back(owner->name + ": the table of the lookup at " + f.where(kb) + " (" + tableText +
                                   ") cannot be read from the code");
        return;
    }
    for (const auto& key : keys.literals) report_.uses.push_back({owner->name, *table, key, f.where(kb), arguments, lookup.prefix});
}

bool Checker::pass(bool collect) {
    bool grew = false;
    for (auto& [path, file] : files_) {
        if (!file || (!file->owner && !file->unowned)) continue;
        for (const auto& [name, positions] : file->calls) {
            if (!lookups_.count(name)) continue;
            for (size_t i : positions) {
                if (file->defNames.count(i)) continue;
                for (const Lookup* l : resolve(name, *file)) collectCall(*file, i, *l, collect, grew);
            }
        }
    }
    return grew;
}

void Checker::checkTables(KQStringKeyReport& report) {
    std::map<std::pair<std::string, std::string>, std::optional<KQDictionary>> tables;
    std::set<std::tuple<std::string, std::string, std::string>> reported;
    std::set<std::pair<std::string, std::string>> missingTables;
    for (const auto& use : report.uses) {
        const KQStringOwner* owner = nullptr;
        for (const auto& o : owners_)
            if (o.name == use.owner) owner = &o;
        if (owner->tables.empty() || use.key.empty()) continue;
        std::vector<std::string> names;
        std::stringstream lines(use.table);
        for (std::string name; std::getline(lines, name);) names.push_back(name);
        std::string quoted;
        for (const auto& name : names) quoted += (quoted.empty() ? "\"" : " or \"") + name + "\"";
        std::optional<KQValue> entry;
        bool anyTable = false;
        for (const auto& name : names) {
            auto key = std::make_pair(use.owner, name);
            if (!tables.count(key))
                tables[key] = KQBundle::dictionaryWithContentsOfFile(root_ + "/" + owner->tables + "/en.lang/" + name + ".strings");
            if (!tables[key]) continue;
            anyTable = true;
            if (use.prefix) {
                for (const auto& [name, text] : *tables[key])
                    if (KQIsNumberedVariantOfKey(name.stringValue(), use.key) && text.isString() && !entry) entry = text;
                continue;
            }
            // A plural entry is a dictionary of forms.
            if (KQValue text = tables[key]->get(use.key); (text.isString() || text.isDictionary()) && !entry) entry = text;
        }
        if (!anyTable) {
            bool present = false;
            for (const auto& name : names) present = present || fs::exists(root_ + "/" + owner->tables + "/en.lang/" + name + ".strings");
            if (missingTables.insert({use.owner, use.table}).second)
                report.problems.push_back(use.owner + (present ? ": the table " + quoted + " (in " + owner->tables + "/en.lang) does not read as a property list"
                                                               : ": there is no table " + quoted + " (in " + owner->tables + "/en.lang)") +
                                          " for the key \"" + use.key + "\" asked for at " + use.where);
            continue;
        }
        if (!entry) {
            const auto& own = owner->callersTexts;
            if (std::find(own.begin(), own.end(), std::make_pair(use.table, use.key)) != own.end()) continue;
            if (reported.insert({use.owner, use.table, use.key}).second)
                report.problems.push_back(use.owner + ": the table " + quoted + " lacks " +
                                          (use.prefix ? "a numbered variant of the key \"" : "the key \"") + use.key +
                                          "\" asked for at " + use.where);
            continue;
        }
        if (!use.arguments || !entry->isString()) continue;
        const auto conversions = KQFormatConversions(entry->stringValue());
        std::set<size_t> read;
        if (conversions)
            for (const auto& c : *conversions) read.insert(c.index);
        const bool exact = conversions && read.size() == *use.arguments && (read.empty() || *read.rbegin() + 1 == *use.arguments);
        if (!exact)
            report.problems.push_back(use.owner + ": the text of \"" + use.key + "\" in the table " + quoted + " (\"" +
                                      entry->stringValue() + "\") does not read the " + std::to_string(*use.arguments) +
                                      " argument(s) the call at " + use.where + " passes");
    }
}

KQStringKeyReport Checker::run() {
    // KQBundle's lookups, and the plural lookup over a bundle's tables.
    auto primitive = [&](const char* name, size_t key, size_t table, std::optional<size_t> format, std::optional<size_t> bundle,
                         bool prefix = false) {
        auto l = std::make_unique<Lookup>();
        l->keyArg = key;
        l->tableArg = table;
        l->formatFrom = format;
        l->bundleArg = bundle;
        l->prefix = prefix;
        lookups_[name].push_back(std::move(l));
    };
    primitive("localizedStringForKey", 0, 2, std::nullopt, std::nullopt);
    primitive("localizedStringWithFormat", 0, 1, 2, std::nullopt);
    primitive("KQLocalizedPluralString", 1, 2, std::nullopt, 0);
    // A random pick among a prefix's numbered variants in a bundle's table.
    primitive("KVUIRandomStringForPrefixInBundle", 0, 2, std::nullopt, 1, true);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (it->is_directory(ec)) {
            if (name.starts_with(".") || name == "tests" || name == "bench" || name.starts_with("build")) it.disable_recursion_pending();
            continue;
        }
        if (!name.ends_with(".cpp") && !name.ends_with(".h")) continue;
        const std::string path = fs::relative(it->path(), root_).string();
        if (ownerOf(owners_, path)) {
            load(path);
        } else if (namesLookup(it->path())) {
            if (SourceFile* f = load(path)) f->unowned = true;
        }
    }
    std::vector<SourceFile*> owned;
    for (auto& [path, file] : files_)
        if (file && (file->owner || file->unowned)) owned.push_back(file.get());
    for (SourceFile* f : owned) closure(f);
    while (pass(false)) {
    }
    pass(true);
    for (const auto& owner : owners_) {
        for (const auto& row : owner.rowFiles) {
            const std::string path = owner.tables + "/" + row.path;
            auto plist = KQBundle::dictionaryWithContentsOfFile(root_ + "/" + path);
            if (!plist) {
                report_.problems.push_back(owner.name + ": the row file " + path + " does not read");
                continue;
            }
            for (const auto& item : plist->get("items").arrayValue()) {
                const KQDictionary d = item.dictionaryValue();
                for (const char* field : {"label", "footerText"})
                    if (d.get(field).isString() && !d.get(field).stringValue().empty())
                        report_.uses.push_back({owner.name, row.table, d.get(field).stringValue(), path, std::nullopt});
                for (const auto& title : d.get("validTitles").arrayValue())
                    if (title.isString()) report_.uses.push_back({owner.name, row.table, title.stringValue(), path, std::nullopt});
            }
        }
        for (const auto& expected : owner.expected)
            report_.uses.push_back({owner.name, expected.table, expected.key, "(a key built at run time)", expected.arguments});
    }
    checkTables(report_);
    return std::move(report_);
}

}  // namespace

KQStringKeyReport KQCheckStringKeys(const std::string& sourceRoot, const std::vector<KQStringOwner>& owners) {
    return Checker(sourceRoot, owners).run();
}
