#pragma once

// Names that come from outside (the manifest's paths, the entries of an addon archive) end up as file names on
// Windows, which does not store every name as it is spelt: it maps device names to devices, trims final dots and
// spaces, reads "name:stream" as a stream of another file, resolves 8.3 short names to whatever long name owns
// them, and ignores letter case. A name that passes these rules names the file it spells and no other.

#include <string>
#include <string_view>

namespace orvane {

// Why one element of a path would not name the file it spells on Windows.
enum class NameFault {
    none,
    empty,
    deviceName,         // con, nul, com1, lpt9, ... as the stem, whatever the extension
    trailingDotOrSpace, // trimmed by Windows: "Orvane..." is the folder "Orvane"
    shortName,          // "PROGRA~1", "LONGFI~1.LUA": may be the 8.3 alias of another file
    forbiddenCharacter, // < > : " | ? * \ or a control character (NUL included)
    notUtf8,
};

// The first fault of one path element (no separators in it).
NameFault portableNameFault(std::string_view element);

// The first fault among the elements of a "/"-separated path.
NameFault portablePathFault(std::string_view path);

// The fault as a lower-case phrase that follows what it is about: "names a Windows device".
std::string_view describeNameFault(NameFault fault);

// Unicode simple case folding (CaseFolding.txt, status C and S), code point by code point: two names that Windows
// would take for one fold to the same text. Bytes that are not UTF-8 are kept as they are.
std::string foldCase(std::string_view text);

} // namespace orvane
