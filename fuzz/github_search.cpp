// GitHub's repository search answer, decoded and turned into addon records as a search does.

#include "core/addons/repository.h"
#include "core/json/json_fields.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

// Takes the input through JSON parsing, decoding and conversion to addon records, then filters and
// sorts them. Input refused by parsing or decoding ends the run early, and the records themselves
// are not checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const Result<json::Value> document = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document.ok())
        return 0;
    GithubSearchResponse response;
    if (decodeGithubSearch(document.value, response).failed())
        return 0;

    ServiceConfig config;
    config.GithubApiUrl = "https://api.github.com";
    std::vector<Addon> addons = githubAddons(response, config);
    // front() is undefined on an empty list, hence the fixed query.
    static_cast<void>(filterAddons(addons, response.Items.empty() ? "quest helper" : response.Items.front().Name));
    sortAddons(addons);
    return 0;
}
