/*
 * Turns page markup into an object model and reports the model or an error to a delegate. Both
 * load calls end in deliver, which parses, applies the style and calls the delegate; a request
 * first passes through the shared session and back to the main queue. A generation number, raised
 * by each load and by cancel, lets a late answer see that it has been overtaken. Parsing itself is
 * static, uses no loader state and copies the texts out of the XML tree before the tree is freed.
 */
#include "platform/settingskit/KFPLoader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/net/KQURLSharedSession.h"

KQ_REGISTER_CLASS(KFPLoader)

namespace {

constexpr const char kRootElement[] = "setupui";

// Accepts null, so the result of a root lookup can be passed straight in. Names are compared
// exactly, including case.
bool isElement(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The fallback stands in only for a missing attribute; one that is present but empty gives an
// empty text. xmlGetProp returns an allocated copy, which has to be freed here.
std::string attribute(const xmlNode* node, const char* name, const std::string& fallback = {}) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value) return fallback;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

bool hasAttribute(const xmlNode* node, const char* name) {
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

// Joins the text of all nested elements and keeps white space as written. The content is an
// allocated copy, freed once it is in the string.
std::string textOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) return {};
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

// Skips the text nodes that indentation leaves between elements, as well as comments. A null node
// has no children to visit.
template <class F>
void forEachChild(const xmlNode* node, F f) {
    for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) f(child);
}

// <entry key="...">value</entry> children as a dictionary of texts.
KQDictionary entries(const xmlNode* node) {
    KQDictionary dictionary;
    forEachChild(node, [&](const xmlNode* child) {
        if (isElement(child, "entry") && hasAttribute(child, "key")) dictionary.set(attribute(child, "key"), textOf(child));
    });
    return dictionary;
}

// A link without a method gets "get".
KFPLink linkOf(const xmlNode* node, std::string title) {
    return KFPLink{attribute(node, "url"), attribute(node, "method", "get"), std::move(title)};
}

std::shared_ptr<KFPPage> pageOf(const xmlNode* node) {
    auto page = KFPPage::init();
    page->setIdentifier(attribute(node, "id"));
    // Any value but the exact text "false", or no attribute at all, leaves this as a default page.
    page->setDefaultPage(attribute(node, "default", "true") != "false");
    if (hasAttribute(node, "title")) page->navigationItem()->setTitle(attribute(node, "title"));
    // Sections from anywhere in the page collect in this one table, which is handed over at the
    // end, and only if there was at least one. A page of plain paragraphs therefore gets no empty
    // table.
    KFPTableViewOM table;
    forEachChild(node, [&](const xmlNode* child) {
        if (isElement(child, "text")) {
            page->addParagraph(textOf(child));
        } else if (isElement(child, "section")) {
            KFPSection section;
            section.title = attribute(child, "title");
            forEachChild(child, [&](const xmlNode* r) {
                if (!isElement(r, "row")) return;
                KFPRow row;
                row.label = attribute(r, "label");
                // A row without a url keeps no link, which tells it from a row whose url is empty.
                if (hasAttribute(r, "url")) row.link = linkOf(r, row.label);
                section.rows.push_back(std::move(row));
            });
            table.sections.push_back(std::move(section));
        } else if (isElement(child, "button")) {
            KFPButton button{attribute(child, "name"), textOf(child), {}};
            // The name has its own field; every other attribute is passed along as written, so
            // markup can carry ones this reader does not know.
            for (const xmlAttr* a = child->properties; a; a = a->next) {
                const std::string name(reinterpret_cast<const char*>(a->name));
                if (name != "name") button.attributes.set(name, attribute(child, name.c_str()));
            }
            page->addButton(std::move(button));
        } else if (isElement(child, "link")) {
            page->addLink(linkOf(child, textOf(child)));
        }
    });
    if (!table.sections.empty()) page->setTableViewOM(std::move(table));
    return page;
}

KQErrorRef error(int64_t code, const std::string& reason, KQDictionary info = {}) {
    info.set(KQLocalizedDescriptionKey, reason);
    return KQError::make(KFPLoaderErrorDomain, code, std::move(info));
}

}  // namespace

std::shared_ptr<KFPLoader> KFPLoader::initWithStyle(std::shared_ptr<XKTFarpaneSetupStyle> style) {
    auto loader = std::shared_ptr<KFPLoader>(new KFPLoader());
    loader->style_ = std::move(style);
    return loader;
}

KFPLoader::~KFPLoader() = default;

// Each check returns its own error code, and they run from cheap to costly: size, well-formedness,
// DTD, root element, action. A caller may pass null for either output.
std::shared_ptr<KFPObjectModel> KFPLoader::objectModelWithData(const KQData& data, const std::string& baseURL,
                                                               int64_t* signal, KQErrorRef* outError) {
    auto fail = [outError](KQErrorRef e) -> std::shared_ptr<KFPObjectModel> {
        if (outError) *outError = std::move(e);
        return nullptr;
    };
    // Checked before the parser sees anything, which also keeps the size well inside an int for
    // the cast below. Exactly 4194304 bytes still pass.
    if (data.size() > KFPLoaderMaximumSize) return fail(error(KFPLoaderErrorTooLarge, "The markup is too large"));
    // Server text: no network, no DTD loading, no entity substitution, no messages of the parser's own.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) return fail(error(KFPLoaderErrorMalformed, "The markup could not be read"));
    // Empty data skips the parser and leaves the document null, so it is reported as malformed.
    xmlDocPtr doc = data.empty() ? nullptr
                                 : xmlCtxtReadMemory(context, reinterpret_cast<const char*>(data.data()), int(data.size()),
                                                     "markup.xml", nullptr, options);
    // The finished document does not belong to the context and outlives it, so it needs freeing of
    // its own.
    xmlFreeParserCtxt(context);
    if (!doc) return fail(error(KFPLoaderErrorMalformed, "The markup is not well-formed XML"));
    // Frees the tree on every return below, early or not. Nothing returned may point into it.
    struct DocGuard {
        xmlDocPtr doc;
        ~DocGuard() { xmlFreeDoc(doc); }
    } guard{doc};
    // A declared DTD could define entities that expand without bound.
    if (doc->intSubset || doc->extSubset) return fail(error(KFPLoaderErrorDeclaresDTD, "The markup declares a DTD"));
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (!isElement(root, kRootElement)) return fail(error(KFPLoaderErrorNotMarkup, "The document is not page markup"));

    // A root without an action means "load", but an action that is present and unknown is refused
    // rather than treated as one.
    const std::string action = attribute(root, "action", "load");
    int64_t actionSignal = KFPActionSignalLoad;
    if (action == "present") actionSignal = KFPActionSignalPresent;
    else if (action == "pop") actionSignal = KFPActionSignalPop;
    else if (action != "load") return fail(error(KFPLoaderErrorNotMarkup, "Unknown action \"" + action + "\""));

    auto model = KFPObjectModel::init();
    model->setBaseURL(baseURL);
    // Unknown child elements are passed over without an error, and pages keep the order of the
    // document.
    forEachChild(root, [&](const xmlNode* child) {
        if (isElement(child, "clientInfo")) model->setClientInfo(entries(child));
        else if (isElement(child, "postback")) model->setPostbackData(entries(child));
        else if (isElement(child, "page")) model->addPage(pageOf(child));
    });
    // Written only on success, so a refused document leaves the caller's value as it was.
    if (signal) *signal = actionSignal;
    return model;
}

void KFPLoader::loadXMLUIWithDataBaseURL(const KQData& data, const std::string& baseURL) {
    // Raising the number makes an earlier request's answer stale, so it cannot arrive later and
    // replace this data.
    ++generation_;
    url_ = baseURL;
    deliver(data, baseURL);
}

void KFPLoader::loadXMLUIWithRequest(const KQURLRequest& request, KQData body) {
    // The answer carries this number back. If one request takes 1 and a second takes 2 before the
    // first is answered, the first answer finds 2 in the loader and is dropped.
    const uint64_t generation = ++generation_;
    url_ = request.URL;
    // A loader lives until its answer is in (or it is cancelled); its delegate is held weakly.
    auto self = std::static_pointer_cast<KFPLoader>(shared_from_this());
    auto task = KQURLSessionSharedSession()->uploadTaskWithRequestFromDataCompletionHandler(
        request, std::move(body),
        [self, generation, base = request.URL](const KQData& data, const std::shared_ptr<KQURLResponse>& response,
                                                const KQErrorRef& failure) {
            // Moves to the main queue before looking at any loader state, so the checks and the
            // delegate call happen together there, with no other main queue work between them.
            KQQueue::main()->async([self, generation, base, data, response, failure] {
                if (self->cancelled_ || self->generation_ != generation) return;
                // A transport failure goes to the delegate unchanged and is looked at before the
                // response.
                if (failure) return self->fail(failure);
                auto http = kq::as<KQHTTPURLResponse>(response);
                // Applies to HTTP responses only: 200 to 299 go on to be read, while 199 or 300
                // fail with the status attached. Any other kind of response goes straight to the
                // parser.
                if (http && (http->statusCode() < 200 || http->statusCode() > 299))
                    return self->fail(error(KFPLoaderErrorHTTPStatus, "The server answered with an error",
                                            {{"statusCode", http->statusCode()}}));
                self->deliver(data, base);
            });
        });
    task->resume();
}

void KFPLoader::cancel() {
    // Nothing sets this back, so a cancelled loader stays silent for good and a new load needs a
    // new loader. The network task is left to finish, and its answer is dropped.
    cancelled_ = true;
    ++generation_;
}

void KFPLoader::deliver(const KQData& data, const std::string& baseURL) {
    // Needed for loads from memory as well, which come here without passing the check in the
    // request's answer.
    if (cancelled_) return;
    int64_t signal = KFPActionSignalLoad;
    KQErrorRef failure;
    auto model = objectModelWithData(data, baseURL, &signal, &failure);
    if (!model) return fail(failure);
    // The style goes on before the delegate sees the model, so a receiver never gets an unstyled
    // one when a style was given.
    if (style_) style_->applyToObjectModel(model);
    // The strong pointer also keeps the loader alive during the call, even if the delegate lets go
    // of its own.
    auto self = std::static_pointer_cast<KFPLoader>(shared_from_this());
    if (auto d = delegate()) d->loaderReceivedObjectModelActionSignal(self, model, signal);
}

// Shared by transport, status and markup errors. If the delegate is already gone, the error is
// dropped.
void KFPLoader::fail(const KQErrorRef& failure) {
    if (cancelled_) return;
    auto self = std::static_pointer_cast<KFPLoader>(shared_from_this());
    if (auto d = delegate()) d->loaderDidFailWithError(self, failure);
}
