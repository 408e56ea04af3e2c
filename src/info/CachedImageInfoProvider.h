#pragma once
// "CACH": the picture cache, a storage folder holding artist and album pictures under names
// made from the names' digests (base + slot 00..FE + ".jpg"). Results are the cached files
// of the requested artist (kind 2) or album (kind 4); AddResult copies a picture in.
// Files are copied and named without being decoded.
#include <string>
#include <vector>

#include "info/IInfoProvider.h"
#include "info/StoredInfoRequest.h"

class CachedImageInfoProvider : public IInfoProvider {
public:
    static const int SlotCount = 255;

    CachedImageInfoProvider();

    // Keeps the folder (with a trailing "/") and creates it when missing; false when it
    // cannot be created.
    bool SetStoragePath(const std::string& folder);
    const std::string& GetStoragePath() const { return m_storagePath; }

    bool GetSettingInfo(int index, ProviderSettingInfo& info) override;
    int GetIntSetting(int index) override;
    const char* GetStringSetting(int index) override;
    void SetIntSetting(int index, int value) override;
    void SetStringSetting(int index, const char* text) override;

    IInfoProvider* Clone() override;
    bool OpenRequest(const InfoRequest* request) override;
    bool GetNextResult(InfoResult& result) override;
    const InfoRequest& GetRequest() override { return m_request.Get(); }
    // Copies the picture file named by result->text into the first free slot of the kept
    // request. False when a cached picture of the same size exists (already cached), all
    // slots are taken, or the copy fails.
    bool AddResult(const InfoResult* result) override;
    bool DeleteCurrentResult() override;
    bool CanHandle(int kind) override;
    const char* GetModuleInfo(int index) override;
    void SetInternetSession(InternetSession*) override {}
    InternetSession* GetInternetSession() override { return nullptr; }

private:
    std::string Base() const;
    void BuildList();

    std::string m_storagePath;
    StoredInfoRequest m_request;
    std::vector<std::string> m_files;
    int m_index = -1;
    bool m_listed = false;
    std::string m_current;
};
