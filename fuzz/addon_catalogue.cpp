// The addon catalogue's JSON answer, decoded and turned into addon records as a catalogue fetch does.

#include "core/addons/repository.h"
#include "core/json/json_fields.h"
#include "scratch_folder.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

// Parses the input as JSON, decodes it into catalogue entries and builds addon records from them;
// input that either decoding step refuses ends the run early. Each record's download address must
// lie under the configured base, while filtering and sorting the records only have to finish.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const Result<json::Value> document = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document.ok())
        return 0;
    std::vector<MaddonsEntry> entries;
    if (decodeMaddonsCatalogue(document.value, entries).failed())
        return 0;

    ServiceConfig config;
    config.AddonCatalogueBaseUrl = "https://raw.githubusercontent.com/example/catalogue/main/";
    config.AddonCataloguePage = "https://github.com/example/catalogue";
    std::vector<Addon> addons = maddonsAddons(entries, config);
    // The search for ? and # starts after the base, so it covers what the conversion appended to
    // it.
    for (const Addon& addon : addons)
        fuzz::expect(addon.DownloadURL.rfind(config.AddonCatalogueBaseUrl + "API/Addons/Lichking/", 0) == 0 &&
                         addon.DownloadURL.find_first_of("?#", config.AddonCatalogueBaseUrl.size()) ==
                             std::string::npos,
                     "a catalogue download stays below the catalogue's addon folder");
    // The first title makes a query taken from the input; the fixed word stands in because front()
    // on an empty vector is undefined.
    static_cast<void>(filterAddons(addons, entries.empty() ? "atlas" : entries.front().Title));
    sortAddons(addons);
    return 0;
}
