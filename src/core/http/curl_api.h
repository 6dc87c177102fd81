#pragma once

// libcurl's functions as the HTTP client calls them. Where libcurl is a library of the system (Linux), it is loaded
// by the first request, on the worker that makes it, rather than with the program: libcurl and the thirty libraries
// it brings stay out of the way of the window's first frame. Where it is linked in (the Windows build), the table
// points at the linked functions.

#include "base/error.h"

#include <curl/curl.h>

namespace orvane {

struct CurlApi {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
    CURLcode (*easy_perform)(CURL* handle);
    void (*easy_cleanup)(CURL* handle);
    const char* (*easy_strerror)(CURLcode code);
    curl_slist* (*slist_append)(curl_slist* list, const char* text);
    void (*slist_free_all)(curl_slist* list);
    CURLU* (*url)();
    void (*url_cleanup)(CURLU* handle);
    CURLUcode (*url_set)(CURLU* handle, CURLUPart part, const char* content, unsigned int flags);
    CURLUcode (*url_get)(const CURLU* handle, CURLUPart part, char** content, unsigned int flags);
    const char* (*url_strerror)(CURLUcode code);
    void (*free)(void* memory);
};

// Loads and initialises libcurl once, whichever thread asks first; every call returns the same table, or the same
// error when libcurl cannot be loaded.
Result<const CurlApi*> loadCurl();

// The table once loadCurl() succeeded.
const CurlApi& curl();

} // namespace orvane
