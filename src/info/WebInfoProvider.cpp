/*
 * Gives web providers no settings by default and keeps a request they accept. It hands out the
 * current result texts and counts the results handed out since the request was opened.
 */
#include "info/WebInfoProvider.h"

#include "info/WebPageDownload.h"

bool WebInfoProvider::GetSettingInfo(int, ProviderSettingInfo&) { return false; }
int WebInfoProvider::GetIntSetting(int) { return 0; }
const char* WebInfoProvider::GetStringSetting(int) { return ""; }
void WebInfoProvider::SetIntSetting(int, int) {}
void WebInfoProvider::SetStringSetting(int, const char*) {}

bool WebInfoProvider::OpenRequest(const InfoRequest* request) {
    if (!request || !CanHandle(request->kind) || !StoredInfoRequest::IsValid(request)) return false;
    if (!m_request.Set(request)) return false;
    m_text.clear();
    m_providerName.clear();
    m_candidate = 0;
    // Texts and the counter are reset before the hook runs, so a subclass starts from a clean
    // state.
    ResetCandidates();
    return true;
}

bool WebInfoProvider::Deliver(InfoResult& result) {
    result.kind = m_request.Kind();
    // These pointers stay valid only until m_text or m_providerName next changes.
    result.text = m_text.c_str();
    result.providerName = m_providerName.c_str();
    ++m_candidate;
    return true;
}

WebRequestOptions WebInfoProvider::RequestOptions() const {
    WebRequestOptions options;
    options.abort = m_abort;
    return options;
}
