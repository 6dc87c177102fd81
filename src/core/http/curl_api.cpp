/*
 * Fills the table of libcurl functions, either from the linked library or by looking the names up
 * in a shared one, and starts libcurl. loadCurl() does this once and keeps the result, good or
 * bad, for the life of the program. curl() then hands out the table without looking at the error,
 * so a successful loadCurl() has to come first.
 */
#include "core/http/curl_api.h"

#ifndef ORVANE_CURL_LINKED
#include "platform/shared_library.h"
#endif

namespace orvane {

namespace {

#ifdef ORVANE_CURL_LINKED

Result<CurlApi> linkedCurl()
{
    // The order must be that of CurlApi's members, since they are filled by position.
    return {CurlApi{&curl_global_init, &curl_easy_init, &curl_easy_setopt, &curl_easy_getinfo, &curl_easy_perform,
                    &curl_easy_cleanup, &curl_easy_strerror, &curl_slist_append, &curl_slist_free_all, &curl_url,
                    &curl_url_cleanup, &curl_url_set, &curl_url_get, &curl_url_strerror, &curl_free},
            {}};
}

#else

// The version of libcurl's interface the launcher is built against (Debian's libcurl4).
constexpr const char* curlLibrary = "libcurl.so.4";

Result<CurlApi> loadedCurl()
{
    using R = Result<CurlApi>;
    // The library is not closed again: the function pointers in the table point into it.
    const Result<void*> library = platform::openSharedLibrary(curlLibrary);
    if (!library.ok())
        return R::failure(Error::wrap("the HTTPS library is missing", library.error));
    CurlApi api{};
    void* l = library.value;
    // Stops at the first name not found; a table with gaps is not returned, so callers need not
    // test single members.
    const bool complete = platform::findSharedLibraryFunction(l, "curl_global_init", api.global_init) &&
                          platform::findSharedLibraryFunction(l, "curl_easy_init", api.easy_init) &&
                          platform::findSharedLibraryFunction(l, "curl_easy_setopt", api.easy_setopt) &&
                          platform::findSharedLibraryFunction(l, "curl_easy_getinfo", api.easy_getinfo) &&
                          platform::findSharedLibraryFunction(l, "curl_easy_perform", api.easy_perform) &&
                          platform::findSharedLibraryFunction(l, "curl_easy_cleanup", api.easy_cleanup) &&
                          platform::findSharedLibraryFunction(l, "curl_easy_strerror", api.easy_strerror) &&
                          platform::findSharedLibraryFunction(l, "curl_slist_append", api.slist_append) &&
                          platform::findSharedLibraryFunction(l, "curl_slist_free_all", api.slist_free_all) &&
                          platform::findSharedLibraryFunction(l, "curl_url", api.url) &&
                          platform::findSharedLibraryFunction(l, "curl_url_cleanup", api.url_cleanup) &&
                          platform::findSharedLibraryFunction(l, "curl_url_set", api.url_set) &&
                          platform::findSharedLibraryFunction(l, "curl_url_get", api.url_get) &&
                          platform::findSharedLibraryFunction(l, "curl_url_strerror", api.url_strerror) &&
                          platform::findSharedLibraryFunction(l, "curl_free", api.free);
    if (!complete)
        return R::failure(Error(std::string("the HTTPS library ") + curlLibrary + " is too old"));
    return {api, {}};
}

#endif

} // namespace

Result<const CurlApi*> loadCurl()
{
    // Initialised once, thread-safe: the first request loads it, later ones wait for it.
    static const Result<CurlApi> loaded = [] {
#ifdef ORVANE_CURL_LINKED
        Result<CurlApi> api = linkedCurl();
#else
        Result<CurlApi> api = loadedCurl();
#endif
        // Runs inside the static's initialiser, hence once and before loadCurl() returns to a
        // caller that goes on to create handles. A failure here is kept too: later calls get the
        // same error and do not try again.
        if (api.ok() && api.value.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return Result<CurlApi>::failure(Error("the HTTPS library cannot be started"));
        return api;
    }();
    if (!loaded.ok())
        return Result<const CurlApi*>::failure(loaded.error);
    // Points into the static above, so the table stays valid after the call and nobody frees it.
    return {&loaded.value, {}};
}

const CurlApi& curl()
{
    return *loadCurl().value;
}

} // namespace orvane
