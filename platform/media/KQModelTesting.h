#pragma once
// Test face of the model runtime: writes a compiled model directory.
#include <string>
#include <vector>

struct KQModelTestDescription {
    std::string inputName = "input__0";
    std::string outputName = "final_result__0";
    size_t inputWidth = 224, inputHeight = 224;
    std::vector<std::vector<double>> scores;
    bool fails = false;
};
// Creates `directory` (and its parents) with the description inside; false on failure.
bool KQModelWriteTestDirectory(const std::string& directory, const KQModelTestDescription& description);
