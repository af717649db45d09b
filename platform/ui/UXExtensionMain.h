#pragma once

// The program side of an app extension: its main calls KQExtensionMain,
// which loads the extension's bundle, makes the principal view controller,
// hands it an extension context holding the shared items, and shows it
// (playing a session when given one). The request's end decides the status:
// 0 when completed, 1 when cancelled (or no request could start), 3 when a
// session passed without the request ending, 2 for a bad command line.
//
//   <program> [--bundle <dir>] [--item-file <file>]... [--item-identifier <local identifier>]...
//             [--session <script.json> --report <file> [--real-time]]
//
// Without --bundle the bundle "<program>.bundle" is looked for beside the
// program, in a "bundles" folder up to three folders above it, then in the
// root's System/Share/Extensions. An item file is offered by its name: a
// ".zip" file as an archive's file URL, an ".xml" file as XML data, any other
// file as image data. A session may also share items: its leading
// {"step": "items", "files": [...], "identifiers": [...]} steps (files relative
// to the script's folder) are read before the request begins, after the
// command line's; an "items" step after any other fails. The end is printed as one JSON line:
// {"completed": true, "returnedItems": n} or {"cancelled": true, "domain": d, "code": c}.

#include <memory>
#include <string>

#include "platform/ui/UXExtensionContext.h"

inline constexpr const char* KQBundleKindAppExtension = "app-extension";

// What the principal of an app extension adopts besides being a view controller.
class UXExtensionRequestHandling {
public:
    virtual ~UXExtensionRequestHandling() = default;
    virtual void beginRequestWithExtensionContext(std::shared_ptr<UXExtensionContext> context) = 0;
};

// `summary` says what the extension is in a sentence, for its --help.
int KQExtensionMain(int argc, char** argv, const std::string& summary);
