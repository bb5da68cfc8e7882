#pragma once

#include <curl/curl.h>

#include "util/error.h"

namespace kelo {

// The libcurl functions the download client calls, from the library loaded at the first download. A launch
// then maps neither libcurl nor the dozen libraries it brings (TLS, LDAP, SSH, RTMP) with their constructors:
// some 15 ms before the app's first line runs.
struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_share_init) share_init;
    decltype(&curl_share_setopt) share_setopt;
    decltype(&curl_share_strerror) share_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// Loaded once, by the first caller, from whichever thread; the library stays loaded. The error says what
// could not be found.
Result<const CurlLibrary*> curl_library();

}  // namespace kelo
