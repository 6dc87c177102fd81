#pragma once

// libcurl's functions as the HTTP client calls them. Where libcurl is a library of the system (Linux), it is loaded
// by the first request, on the worker that makes it, rather than with the program: libcurl and the thirty libraries
// it brings stay out of the way of the window's first frame. Where it is linked in (the Windows build), the table
// points at the linked functions.

#include "base/error.h"

#include <curl/curl.h>

namespace orvane {

// Each member has the type of the function of the same name in the headers built against.
struct CurlApi {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
    decltype(&curl_url) url;
    decltype(&curl_url_cleanup) url_cleanup;
    decltype(&curl_url_set) url_set;
    decltype(&curl_url_get) url_get;
    decltype(&curl_url_strerror) url_strerror;
    decltype(&curl_free) free;
};

// Loads and initialises libcurl once, whichever thread asks first; every call returns the same table, or the same
// error when libcurl cannot be loaded.
Result<const CurlApi*> loadCurl();

// The table once loadCurl() succeeded.
const CurlApi& curl();

} // namespace orvane
