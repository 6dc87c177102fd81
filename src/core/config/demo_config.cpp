/*
 * Builds the service configuration of a demo world from a JSON file. loadDemoConfig starts from
 * the defaults it is given, overwrites the addresses, keys and threshold with the file's values,
 * and loads the certificate text and the host entries into TestTrust. Apart from update_channel,
 * each field it reads is required. It stops at the first bad field with an error that names the
 * file, and since the work is done on a local copy, a half-filled configuration is not returned.
 */
#include "core/config/demo_config.h"

#include "core/json/json_fields.h"

#include "base/paths.h"
#include "platform/files.h"

#include <string>
#include <utility>
#include <vector>

namespace orvane {

namespace {

// A missing key, a value of another type and an empty text give the same error, and the target
// then keeps its old value.
Error readRequiredString(const json::Value& document, const char* key, std::string& target)
{
    const auto it = document.find(key);
    if (it == document.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return Error(std::string(key) + ": expected a non-empty text");
    return json::readString(*it, key, target);
}

} // namespace

Result<ServiceConfig> loadDemoConfig(const std::filesystem::path& file, ServiceConfig defaults)
{
    const auto fail = [&file](const Error& e) {
        return Result<ServiceConfig>::failure(Error::wrap("demo world " + file.string(), e));
    };
    const Result<std::string> text = platform::readWholeFile(file);
    if (!text.ok())
        return fail(text.error);
    const Result<json::Value> document = json::parse(text.value);
    if (!document.ok())
        return fail(document.error);
    if (!document.value.is_object())
        return fail(Error("expected an object"));

    ServiceConfig config = std::move(defaults);
    // The table points into `config` itself, so `config` must stay where it is until the loop
    // below has filled the fields.
    const std::pair<const char*, std::string*> texts[] = {
        {"manifest_base_url", &config.ManifestBaseUrl},
        {"manifest_public_key", &config.ManifestPublicKey},
        {"news_base_url", &config.NewsBaseUrl},
        {"logon_host", &config.LogonHost},
        {"addon_catalogue_base_url", &config.AddonCatalogueBaseUrl},
        {"addon_catalogue_page", &config.AddonCataloguePage},
        {"github_api_url", &config.GithubApiUrl},
    };
    for (const auto& [key, target] : texts)
        if (Error e = readRequiredString(document.value, key, *target); e.failed())
            return fail(e);

    // The world's own root keys: a demo launcher takes only what the world's keys statement names.
    const auto roots = document.value.find("root_public_keys");
    if (roots == document.value.end() || !roots->is_array() || roots->empty())
        return fail(Error("root_public_keys: expected a list of public keys"));
    // The defaults may bring root keys of their own; left in the list, they would count towards
    // the threshold beside the world's keys.
    config.RootKeys.clear();
    for (const json::Value& key : *roots) {
        if (!key.is_string() || key.get_ref<const std::string&>().empty())
            return fail(Error("root_public_keys: expected a list of public keys"));
        config.RootKeys.push_back(key.get<std::string>());
    }
    std::int64_t threshold = 0;
    const auto thresholdField = document.value.find("root_threshold");
    if (thresholdField == document.value.end())
        return fail(Error("root_threshold: expected a number of root keys"));
    if (Error e = json::readInt64(*thresholdField, "root_threshold", threshold); e.failed())
        return fail(e);
    // Checked while still 64 bits wide, so a huge number cannot shrink into the range when it is
    // narrowed to int. With two root keys, 1 and 2 pass while 0 and 3 fail.
    if (threshold < 1 || threshold > static_cast<std::int64_t>(config.RootKeys.size()))
        return fail(Error("root_threshold: expected a number from 1 to the number of root keys"));
    config.RootThreshold = static_cast<int>(threshold);
    // When the field is absent the default channel stays; when it is present it must be a
    // non-empty text like the others.
    if (const auto channel = document.value.find("update_channel"); channel != document.value.end())
        if (Error e = readRequiredString(document.value, "update_channel", config.UpdateChannel); e.failed())
            return fail(e);

    std::string caFile;
    if (Error e = readRequiredString(document.value, "ca_file", caFile); e.failed())
        return fail(e);
    // The name is taken relative to the folder of the JSON file, not the working folder, so a
    // world can be moved as a whole. An absolute path replaces that folder.
    const Result<std::string> ca = platform::readWholeFile(file.parent_path() / pathFromUtf8(caFile));
    if (!ca.ok())
        return fail(Error::wrap("ca_file", ca.error));
    config.TestTrust.CaPem = ca.value;

    const auto resolve = document.value.find("resolve");
    if (resolve == document.value.end() || !resolve->is_array() || resolve->empty())
        return fail(Error("resolve: expected a list of \"host:port:address\" texts"));
    std::vector<std::string> entries;
    for (const json::Value& entry : *resolve) {
        // Tested first because get<std::string>() throws for a value of another type, while this
        // function reports its errors as results.
        if (!entry.is_string())
            return fail(Error("resolve: expected a list of \"host:port:address\" texts"));
        entries.push_back(entry.get<std::string>());
    }
    config.TestTrust.Resolve = std::move(entries);
    return {std::move(config), {}};
}

} // namespace orvane
