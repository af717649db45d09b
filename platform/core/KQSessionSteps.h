#pragma once

// The steps a scripted session can play, by name. The interface toolkit
// plays the script and brings its own steps; modules above it (sensors,
// services) register theirs here, so the toolkit never depends on them.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQValue.h"

class KQSessionSteps {
public:
    // Runs one step with the step's object from the script; an error text
    // (without the step's name, which the player adds) or nullopt.
    using Handler = std::function<std::optional<std::string>(const KQDictionary& arguments)>;

    // A later registration of the same name replaces the earlier one.
    // `summary` says in a line what the step does (a program's --help lists it).
    static void registerStep(const std::string& name, const std::string& summary, Handler handler);
    static std::optional<Handler> handlerFor(const std::string& name);
    static std::vector<std::string> names();
    // Every registered step by name, with its summary.
    static std::vector<std::pair<std::string, std::string>> summaries();

    // Reading a registered step's object: the first argument not in
    // `allowed` (besides "step") as an error text, or nullopt.
    static std::optional<std::string> unknownArgument(const KQDictionary& arguments,
                                                      const std::vector<std::string>& allowed);
    // A finite number (not a boolean) under `name`; `fallback` when absent
    // (nullopt: required). An error text goes to `error` otherwise.
    static std::optional<double> number(const KQDictionary& arguments, const std::string& name,
                                        std::optional<double> fallback, std::optional<std::string>& error);
    // A text under `name`; nullopt when absent, an error when not a text.
    static std::optional<std::string> string(const KQDictionary& arguments, const std::string& name,
                                             std::optional<std::string>& error);

    // Text a step adds to the session's report (the player takes it after the step).
    static void appendToReport(const std::string& text);
    static std::string takeReportText();

    // What the process did that every later report shows: the texts noted
    // under a key, in order, as one line "<key>=<text>,<text>" per key (keys
    // in the order first noted); empty before anything is noted.
    static void noteForReports(const std::string& key, const std::string& text);
    static std::string notedReportLines();
};
