#pragma once
// libcurl's functions, looked up at run time. libcurl brings some thirty shared libraries
// along (TLS, HTTP/2, IDN, LDAP, SSH...); linked, every start of harmoria-cli would pay for
// them although most runs never touch the network. Only this folder includes curl's
// headers or calls through this table.
#include <string>

#include <curl/curl.h>

#define HARMORIA_CURL_FUNCTIONS(X)                                                                  \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_cleanup) X(curl_easy_setopt)                 \
    X(curl_easy_perform) X(curl_easy_getinfo) X(curl_easy_strerror) X(curl_slist_append)           \
    X(curl_slist_free_all)

struct CurlApi {
#define HARMORIA_CURL_MEMBER(name) decltype(&::name) name = nullptr;
    HARMORIA_CURL_FUNCTIONS(HARMORIA_CURL_MEMBER)
#undef HARMORIA_CURL_MEMBER

    // Loads the library and initialises it once (thread-safe, logged once on failure).
    // Every pointer is set when Available() is true; callers check it first.
    static const CurlApi& Get();
    static bool Available(std::string* error = nullptr);

    bool loaded = false;
    std::string error;
};
