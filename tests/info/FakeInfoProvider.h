/*
 * A fake IInfoProvider whose id, build and handled kinds come from the constructor, with two
 * optional settings. An optional counter is raised by each constructor and lowered by each
 * destructor, so a test can count live instances, clones included. Requests are kept in a
 * StoredInfoRequest, and no results are ever produced.
 */
#pragma once
// An in-process provider for the factory tests: an id, a build, the kinds it handles, and
// optionally an integer and a text setting.
#include <set>
#include <string>

#include "info/IInfoProvider.h"
#include "info/StoredInfoRequest.h"

class FakeInfoProvider : public IInfoProvider {
public:
    FakeInfoProvider(std::string id, std::string build, std::set<int> kinds, bool withSettings = false,
                     int* liveCounter = nullptr)
        : m_id(std::move(id)), m_build(std::move(build)), m_kinds(std::move(kinds)), m_withSettings(withSettings),
          m_live(liveCounter) {
        m_name = "Fake " + m_id;
        if (m_live) ++*m_live;
    }
    ~FakeInfoProvider() override {
        if (m_live) --*m_live;
    }

    bool GetSettingInfo(int index, ProviderSettingInfo& info) override {
        static const char* const choices[] = {"English", "German", "French", nullptr};
        // Only indexes 0 and 1 exist, and only when built with settings: 0 is an integer setting
        // with three choices, 1 a text setting without choices.
        if (!m_withSettings || index < 0 || index > 1) return false;
        info.type = index == 0 ? PST_Int : PST_Text;
        info.name = index == 0 ? "Language" : "Key";
        info.choices = index == 0 ? choices : nullptr;
        return true;
    }
    int GetIntSetting(int index) override { return index == 0 ? m_int : 0; }
    const char* GetStringSetting(int index) override { return index == 1 ? m_text.c_str() : ""; }
    void SetIntSetting(int index, int value) override {
        if (index == 0) m_int = value;
    }
    void SetStringSetting(int index, const char* text) override {
        if (index == 1) m_text = text ? text : "";
    }

    IInfoProvider* Clone() override {
        // The clone gets the same counter pointer, so it is counted too, and it carries the
        // session and both setting values.
        auto* c = new FakeInfoProvider(m_id, m_build, m_kinds, m_withSettings, m_live);
        c->m_session = m_session;
        c->m_int = m_int;
        c->m_text = m_text;
        c->m_isClone = true;
        return c;
    }
    bool OpenRequest(const InfoRequest* r) override {
        // Refused for null, for a kind not in m_kinds, or when StoredInfoRequest::IsValid rejects
        // it; otherwise the outcome of storing the request.
        if (!r || !CanHandle(r->kind) || !StoredInfoRequest::IsValid(r)) return false;
        return m_request.Set(r);
    }
    bool GetNextResult(InfoResult&) override { return false; }
    const InfoRequest& GetRequest() override { return m_request.Get(); }
    bool AddResult(const InfoResult*) override { return false; }
    bool DeleteCurrentResult() override { return false; }
    bool CanHandle(int kind) override { return m_kinds.count(kind) != 0; }
    const char* GetModuleInfo(int index) override {
        switch (index) {
        case IPI_UniqueID: return m_id.c_str();
        case IPI_Name: return m_name.c_str();
        // An empty build string is reported as null rather than as "".
        case IPI_Build: return m_build.empty() ? nullptr : m_build.c_str();
        default: return nullptr;
        }
    }
    void SetInternetSession(InternetSession* s) override { m_session = s; }
    InternetSession* GetInternetSession() override { return m_session; }

    bool m_isClone = false;
    int m_int = 0;
    std::string m_text = "default text";

private:
    std::string m_id, m_build, m_name;
    std::set<int> m_kinds;
    bool m_withSettings;
    int* m_live;
    InternetSession* m_session = nullptr;
    StoredInfoRequest m_request;
};
