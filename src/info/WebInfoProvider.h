#pragma once
// What the built-in web providers share: the kept request, the current result texts, the
// candidate counter and the internet session. They have no picture store of their own
// (AddResult / DeleteCurrentResult refuse) and, unless a provider says otherwise, no settings.
#include <atomic>
#include <string>

#include "info/IInfoProvider.h"
#include "info/StoredInfoRequest.h"

struct WebRequestOptions;

class WebInfoProvider : public IInfoProvider {
public:
    bool GetSettingInfo(int index, ProviderSettingInfo& info) override;
    int GetIntSetting(int index) override;
    const char* GetStringSetting(int index) override;
    void SetIntSetting(int index, int value) override;
    void SetStringSetting(int index, const char* text) override;

    // Keeps a valid request of a kind this provider handles and restarts the candidates.
    bool OpenRequest(const InfoRequest* request) override;
    const InfoRequest& GetRequest() override { return m_request.Get(); }
    bool AddResult(const InfoResult*) override { return false; }
    bool DeleteCurrentResult() override { return false; }
    void SetInternetSession(InternetSession* session) override { m_session = session; }
    InternetSession* GetInternetSession() override { return m_session; }

    // A flag another thread raises to stop the running GetNextResult early (its request
    // fails at once and no further candidate is tried). Borrowed; null = none.
    void SetAbortFlag(const std::atomic<bool>* abort) { m_abort = abort; }

protected:
    bool Aborted() const { return m_abort && m_abort->load(); }
    // Options of every web request: the abort flag.
    WebRequestOptions RequestOptions() const;

    // Called by OpenRequest after the request was kept: forget the previous candidates.
    virtual void ResetCandidates() {}
    // Fills the result with the request's kind and the kept texts.
    bool Deliver(InfoResult& result);

    StoredInfoRequest m_request;
    std::string m_text;          // the current result (text or picture path)
    std::string m_providerName;  // the source of the current result
    int m_candidate = 0;         // results handed out for this request
    InternetSession* m_session = nullptr;
    const std::atomic<bool>* m_abort = nullptr;
};
