#pragma once

#include "pe_image/pe_image.h"

#include "platform/pe_version.h"

#include <string>

namespace orvane::test {

using namespace orvane::pe;

// A game folder the launcher accepts: a Data folder and a Wow.exe carrying version 3.3.5.12340.
void writeGameFolder(const std::string& folder);

// Reads through an std::ifstream, touching only the bytes the reader asks for.
platform::PeVersion readPeVersionFile(const std::string& path);

} // namespace orvane::test
