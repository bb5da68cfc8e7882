/*
 * Opens libcurl by its soname on first use and binds each function the download client calls into
 * one process-wide table. load fills the table and reports every symbol it could not find.
 * curl_library keeps both the table and the outcome in function-local statics, so a failed load is
 * remembered and handed to every later caller rather than retried.
 */
#include "app/invoke/curl_library.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace kelo {

namespace {

// The library the headers were written for: its soname, which the libcurl4 package provides.
constexpr const char* kCurlSoname = "libcurl.so.4";

Result<const CurlLibrary*> load(CurlLibrary& library) {
    // RTLD_NOW resolves every symbol now, so a broken library fails here and not at the first
    // call; RTLD_LOCAL keeps libcurl's symbols out of the global namespace.
    void* handle = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return Error{std::string("cannot load ") + kCurlSoname + ": " + (why ? why : "not found")};
    }
    std::string missing;
    // Casts each dlsym result to the exact pointer type of the member it fills, and gathers absent
    // names into one comma-separated list, so the error names every missing function, not only the
    // first.
    const auto bind = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        if (!function) missing += std::string(missing.empty() ? "" : ", ") + name;
    };
    bind(library.global_init, "curl_global_init");
    bind(library.easy_init, "curl_easy_init");
    bind(library.easy_setopt, "curl_easy_setopt");
    bind(library.easy_perform, "curl_easy_perform");
    bind(library.easy_cleanup, "curl_easy_cleanup");
    bind(library.easy_strerror, "curl_easy_strerror");
    bind(library.share_init, "curl_share_init");
    bind(library.share_setopt, "curl_share_setopt");
    bind(library.share_strerror, "curl_share_strerror");
    bind(library.slist_append, "curl_slist_append");
    bind(library.slist_free_all, "curl_slist_free_all");
    if (!missing.empty()) return Error{std::string(kCurlSoname) + " lacks " + missing};
    return &library;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
    static CurlLibrary library;
    // A function-local static is initialised once even when threads race, and library is declared
    // first so it exists before load writes into it.
    static const Result<const CurlLibrary*> loaded = load(library);
    return loaded;
}

}  // namespace kelo
