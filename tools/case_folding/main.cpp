// orvane-case-folding: turns Unicode's CaseFolding.txt into src/core/names/case_folding_table.h, the table the
// launcher folds file names with when it looks for names Windows would treat as one.
//
// Only the simple foldings are kept (status C and S): each maps one code point to one code point, so a folded name
// stays comparable element by element. The full foldings (F) that grow a name and the Turkic ones (T) that depend
// on the language are left out. Consecutive code points that fold by the same distance become one run, and so do
// the alternating capital and small letters that fold by one, which shrinks some 1,400 mappings to about 200 runs.
//
// The table is committed; the build never needs this program nor the Unicode data. To make it again, for example
// after a Unicode update (Debian's unicode-data package ships the file):
//
//   apt-get install unicode-data
//   cmake --build --preset dev --target orvane-case-folding
//   build/dev/tools/orvane-case-folding /usr/share/unicode/CaseFolding.txt > src/core/names/case_folding_table.h
//
// The output is already in the committed clang-format style.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Folding {
    char32_t from;
    char32_t to;
};

struct Run {
    char32_t first;
    char32_t last;
    std::int64_t delta;
    unsigned stride;
};

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::optional<char32_t> codePoint(std::string_view hex)
{
    if (hex.empty() || hex.size() > 6)
        return std::nullopt;
    char32_t value = 0;
    for (const char c : hex) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    if (value > 0x10FFFF)
        return std::nullopt;
    return value;
}

// "<code>; <status>; <mapping>; # <name>", with the mapping a list of code points for status F.
struct Parsed {
    std::vector<Folding> foldings;
    std::string source; // the file's own name from its first line, such as "CaseFolding-15.0.0.txt"
};

std::optional<Parsed> parse(std::istream& in, std::string& error)
{
    Parsed out;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string_view text(line);
        if (number == 1 && text.rfind("# CaseFolding-", 0) == 0)
            out.source = std::string(trim(text.substr(2)));
        const std::string_view data = trim(text.substr(0, text.find('#')));
        if (data.empty())
            continue;
        std::vector<std::string_view> fields;
        for (std::string_view rest = data;;) {
            const std::size_t semicolon = rest.find(';');
            fields.push_back(trim(rest.substr(0, semicolon)));
            if (semicolon == std::string_view::npos)
                break;
            rest.remove_prefix(semicolon + 1);
        }
        if (fields.size() < 3) {
            error = "line " + std::to_string(number) + " has fewer than three fields";
            return std::nullopt;
        }
        if (fields[1] != "C" && fields[1] != "S")
            continue;
        const std::optional<char32_t> from = codePoint(fields[0]);
        const std::optional<char32_t> to = codePoint(fields[2]);
        if (!from || !to) {
            error = "line " + std::to_string(number) + " does not map one code point to one code point";
            return std::nullopt;
        }
        out.foldings.push_back({*from, *to});
    }
    if (out.foldings.empty()) {
        error = "no simple case foldings found";
        return std::nullopt;
    }
    std::sort(out.foldings.begin(), out.foldings.end(),
              [](const Folding& a, const Folding& b) { return a.from < b.from; });
    for (std::size_t i = 1; i < out.foldings.size(); ++i) {
        if (out.foldings[i].from == out.foldings[i - 1].from) {
            error = "two simple foldings for one code point";
            return std::nullopt;
        }
    }
    return out;
}

std::vector<Run> runsOf(const std::vector<Folding>& foldings)
{
    std::vector<Run> runs;
    for (const Folding& f : foldings) {
        const std::int64_t delta = static_cast<std::int64_t>(f.to) - static_cast<std::int64_t>(f.from);
        if (!runs.empty()) {
            Run& last = runs.back();
            const char32_t step = f.from - last.last;
            // A run of one code point takes the stride of the second one it meets.
            const bool fits = last.first == last.last ? step == 1 || step == 2 : step == last.stride;
            if (last.delta == delta && fits) {
                last.stride = step;
                last.last = f.from;
                continue;
            }
        }
        runs.push_back({f.from, f.from, delta, 1});
    }
    return runs;
}

std::string hex(char32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

void write(std::ostream& out, const std::vector<Run>& runs, const std::string& source)
{
    out << "#pragma once\n"
           "\n"
           "// Generated by tools/case_folding/main.cpp from "
        << (source.empty() ? std::string("CaseFolding.txt") : source)
        << "; do not edit: run that program\n"
           "// again instead (its opening comment says how).\n"
           "//\n"
           "// Unicode's simple case folding (status C and S) as runs: every code point from `first` to `last`, "
           "stepping by\n"
           "// `stride`, folds to itself plus `delta`. Sorted by `first`; no two runs overlap. Code points in no run "
           "fold to\n"
           "// themselves.\n"
           "\n"
           "#include <cstdint>\n"
           "\n"
           "namespace orvane::caseFolding {\n"
           "\n"
           "struct Run {\n"
           "    char32_t first;\n"
           "    char32_t last;\n"
           "    std::int32_t delta;\n"
           "    std::uint8_t stride; // 1: every code point; 2: every other one (capital and small letters "
           "alternating)\n"
           "};\n"
           "\n"
           "// clang-format off\n"
           "inline constexpr Run runs[] = {\n";
    for (const Run& r : runs)
        out << "    {" << hex(r.first) << ", " << hex(r.last) << ", " << r.delta << ", " << r.stride << "},\n";
    out << "};\n"
           "// clang-format on\n"
           "\n"
           "} // namespace orvane::caseFolding\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: orvane-case-folding CaseFolding.txt > src/core/names/case_folding_table.h\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "orvane-case-folding: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::string error;
    const std::optional<Parsed> data = parse(in, error);
    if (!data) {
        std::cerr << "orvane-case-folding: " << argv[1] << ": " << error << '\n';
        return 1;
    }
    std::ostringstream text;
    write(text, runsOf(data->foldings), data->source);
    std::cout << text.str();
    std::cout.flush();
    return std::cout ? 0 : 1;
}
