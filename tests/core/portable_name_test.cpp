#include "core/names/portable_name.h"

#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvane {
namespace {

TEST(PortableNameFault, EachElementGetsItsFirstFault)
{
    const std::vector<std::pair<std::string, NameFault>> cases = {
        {"core.lua", NameFault::none},
        {"", NameFault::empty},
        {"CON", NameFault::deviceName},
        {"lpt3 .txt", NameFault::deviceName},
        {"core.lua.", NameFault::trailingDotOrSpace},
        {"Media ", NameFault::trailingDotOrSpace},
        {"PROGRA~1", NameFault::shortName},
        {"LONGFI~1.LUA", NameFault::shortName},
        {"a.lua:x", NameFault::forbiddenCharacter},
        {std::string("a\0b", 3), NameFault::forbiddenCharacter},
        {"a\\b", NameFault::forbiddenCharacter},
        {"\xC3", NameFault::notUtf8},
        {"\xED\xA0\x80.lua", NameFault::notUtf8}, // an encoded surrogate
    };
    for (const auto& [element, fault] : cases)
        EXPECT_EQ(portableNameFault(element), fault) << quote(element);
    EXPECT_EQ(portablePathFault("Interface/AddOns/Orvane/x.lua"), NameFault::none);
    EXPECT_EQ(portablePathFault("Interface/AddOns/AUX/x.lua"), NameFault::deviceName);
    EXPECT_EQ(portablePathFault("Interface//x.lua"), NameFault::empty);
}

TEST(FoldCase, SimpleCaseFoldingOfEveryKindOfRun)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AZaz09", "azaz09"},
        {"\xC3\x84\xC3\x9E", "\xC3\xA4\xC3\xBE"},  // Ä Þ: a range of capitals
        {"\xD4\xB1\xD5\x96", "\xD5\xA1\xD6\x86"},  // Armenian Ա Ֆ
        {"\xC4\x80\xC4\x81", "\xC4\x81\xC4\x81"},  // Ā ā: capitals and small letters alternating
        {"\xD1\xA0\xD2\x80", "\xD1\xA1\xD2\x81"},  // Cyrillic Ѡ Ҁ
        {"\xEA\x99\x80", "\xEA\x99\x81"},          // Cyrillic Extended-B Ꙁ
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // Deseret 𐐀, four bytes
        {"\xC2\xB5\xC5\xBF", "\xCE\xBC\x73"},      // micro sign, long s
        {"\xE2\x84\xAA\xE1\xBA\x9E", "k\xC3\x9F"}, // Kelvin sign, capital sharp s: folding down
        {"\xEA\xAD\xB0", "\xE1\x8E\xA0"},          // Cherokee small letters fold to the capitals
        {"\xC3\x9F\xC4\xB0", "\xC3\x9F\xC4\xB0"},  // ß and İ have only full or Turkic foldings
        // Bytes that are not UTF-8 stay as they are.
        {"\xFF/\xD4/\xED\xA0\x80/A", "\xFF/\xD4/\xED\xA0\x80/a"},
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(foldCase(text), folded) << quote(text);
}

} // namespace
} // namespace orvane
