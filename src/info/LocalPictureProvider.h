#pragma once
// The base of the providers that offer picture files found on this computer (the tracks'
// folder, the picture cache, the tracks' tags): the kept request (the artist, and the album
// for album pictures), the listed files offered one by one, no settings unless a provider
// has some, nothing added or deleted unless it can, no internet.
#include <string>
#include <vector>

#include "info/IInfoProvider.h"
#include "info/StoredInfoRequest.h"
#include "library/DataRecords.h"

class SQLManager;

class LocalPictureProvider : public IInfoProvider {
public:
    bool GetSettingInfo(int, ProviderSettingInfo&) override { return false; }
    int GetIntSetting(int) override { return 0; }
    const char* GetStringSetting(int) override { return ""; }
    void SetIntSetting(int, int) override {}
    void SetStringSetting(int, const char*) override {}

    bool OpenRequest(const InfoRequest* request) override;
    bool GetNextResult(InfoResult& result) override;
    const InfoRequest& GetRequest() override { return m_request.Get(); }
    bool AddResult(const InfoResult*) override { return false; }
    bool DeleteCurrentResult() override { return false; }
    bool CanHandle(int kind) override { return kind == IRK_AlbumPicture; }
    const char* GetModuleInfo(int index) override;
    void SetInternetSession(InternetSession*) override {}
    InternetSession* GetInternetSession() override { return nullptr; }

protected:
    // moduleInfo: the texts by IPI_ index (0 .. IPI_Email), kept.
    explicit LocalPictureProvider(const char* const* moduleInfo) : m_moduleInfo(moduleInfo) {}

    // Whether requests can be served at all (a provider that reads the library needs it).
    virtual bool Ready() const { return true; }
    // Fills m_files for the kept request and sets m_listed.
    virtual void BuildList() = 0;
    // The provider name a result carries.
    virtual const char* ResultSource() const = 0;
    // The library's tracks of the kept request's album and artist (at most `limit`, 0: all).
    bool AlbumTracks(SQLManager& sql, FullTrackRecordCollection& tracks, int limit = 0) const;

    StoredInfoRequest m_request;
    std::vector<std::string> m_files;
    int m_index = -1;
    bool m_listed = false;
    std::string m_current;

private:
    const char* const* m_moduleInfo;
};
