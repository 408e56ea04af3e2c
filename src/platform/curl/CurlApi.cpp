#include "platform/curl/CurlApi.h"

#include "platform/log/PlatformLog.h"
#include "platform/dl/SharedLibrary.h"

namespace {
CurlApi Load() {
    CurlApi api;
    // Same ABI (soname 4) whichever TLS library the installed build uses. Stays loaded for
    // the life of the process: its global state is set up once below.
    static SharedLibrary curl({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl-nss.so.4"});
#define HARMORIA_BIND_CURL(name) curl.Bind(#name, &api.name);
    HARMORIA_CURL_FUNCTIONS(HARMORIA_BIND_CURL)
#undef HARMORIA_BIND_CURL
    if (!curl.Ok()) {
        api.error = curl.Error();
        return api;
    }
    // Once, before any transfer and on one thread (the static below guarantees both).
    const CURLcode rc = api.curl_global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) {
        api.error = std::string("curl_global_init failed: ") + api.curl_easy_strerror(rc);
        return api;
    }
    api.loaded = true;
    return api;
}
}  // namespace

const CurlApi& CurlApi::Get() {
    static const CurlApi api = [] {
        CurlApi a = Load();
        if (!a.loaded) PlatformLog::Write("@0 CurlApi::Load. %s; no web request can be made\r\n", a.error.c_str());
        return a;
    }();
    return api;
}

bool CurlApi::Available(std::string* error) {
    const CurlApi& api = Get();
    if (!api.loaded && error) *error = api.error;
    return api.loaded;
}
