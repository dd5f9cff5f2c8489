// Code-signing checks of the files the engine is loaded from.
#pragma once

#include <string>
#include <vector>

namespace cef_certificate_util {

// Validates the code signing of each file; a file whose signature is invalid stops the process.
void ValidateCodeSigning(const std::vector<std::wstring>& paths);

}  // namespace cef_certificate_util
