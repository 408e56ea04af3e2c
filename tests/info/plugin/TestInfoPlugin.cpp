// A tiny information-provider plug-in for the provider tests, built in variants:
//   default                   three providers, the second of which cannot be made
//   TEST_PLUGIN_LAFM_BUILD    one provider "LAFM" (kinds 1, 2) with that build number
//   TEST_PLUGIN_NO_DELETE     lacks the "DeleteInfoProvider" export
// Built against the provider contract header alone, as any plug-in is.
#include <cstring>
#include <string>

#include "info/IInfoProvider.h"

namespace {
int g_live = 0;

struct Spec {
    const char* id;
    const char* build;
    int kinds;  // bit k set: handles kind k
};

#ifdef TEST_PLUGIN_LAFM_BUILD
const Spec kSpecs[] = {{"LAFM", TEST_PLUGIN_LAFM_BUILD, (1 << 1) | (1 << 2)}};
const int kNullIndex = -1;
#else
const Spec kSpecs[] = {{"TSTA", "1", 1 << 5}, {"TSTB", "1", 1 << 5}, {"TSTC", "1", 1 << 1}};
const int kNullIndex = 1;
#endif
const int kCount = sizeof kSpecs / sizeof kSpecs[0];

class TestProvider : public IInfoProvider {
public:
    explicit TestProvider(const Spec& spec) : m_spec(spec) {
        ++g_live;
        m_name = std::string("Test ") + spec.id;
    }
    ~TestProvider() override { --g_live; }

    bool GetSettingInfo(int, ProviderSettingInfo&) override { return false; }
    int GetIntSetting(int) override { return 0; }
    const char* GetStringSetting(int) override { return ""; }
    void SetIntSetting(int, int) override {}
    void SetStringSetting(int, const char*) override {}
    IInfoProvider* Clone() override { return nullptr; }

    bool OpenRequest(const InfoRequest* r) override {
        if (!r || !CanHandle(r->kind) || !r->artist || !*r->artist) return false;
        if ((r->kind == 3 || r->kind == 4) && (!r->album || !*r->album)) return false;
        if ((r->kind == 5 || r->kind == 6) && (!r->title || !*r->title)) return false;
        m_artist = r->artist;
        m_request.kind = r->kind;
        m_request.artist = m_artist.c_str();
        m_next = 0;
        return true;
    }
    bool GetNextResult(InfoResult& result) override {
        if (m_request.kind == 0 || m_next >= 2) return false;
        ++m_next;
        m_text = std::string(m_spec.id) + " about " + m_artist + " #" + std::to_string(m_next);
        result.kind = m_request.kind;
        result.text = m_text.c_str();
        result.providerName = m_name.c_str();
        return true;
    }
    const InfoRequest& GetRequest() override { return m_request; }
    bool AddResult(const InfoResult*) override { return false; }
    bool DeleteCurrentResult() override { return false; }
    bool CanHandle(int kind) override { return kind > 0 && kind < 31 && (m_spec.kinds & (1 << kind)); }
    const char* GetModuleInfo(int index) override {
        switch (index) {
        case IPI_UniqueID: return m_spec.id;
        case IPI_Name: return m_name.c_str();
        case IPI_VersionStr: return "1.0";
        case IPI_Build: return m_spec.build;
        case IPI_Description: return "Provider of the tests";
        default: return nullptr;
        }
    }
    void SetInternetSession(InternetSession* s) override { m_session = s; }
    InternetSession* GetInternetSession() override { return m_session; }

private:
    Spec m_spec;
    std::string m_name, m_artist, m_text;
    InfoRequest m_request;
    int m_next = 0;
    InternetSession* m_session = nullptr;
};
}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int GetInfoProviderCount() { return kCount; }

EXPORT IInfoProvider* CreateInfoProvider(int index) {
    if (index < 0 || index >= kCount || index == kNullIndex) return nullptr;
    return new TestProvider(kSpecs[index]);
}

#ifndef TEST_PLUGIN_NO_DELETE
EXPORT void DeleteInfoProvider(IInfoProvider* p) { delete p; }
#endif

// How many provider objects are alive: lets the tests see that every object is deleted.
EXPORT int TestPluginLiveObjects() { return g_live; }
