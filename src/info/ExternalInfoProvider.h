#pragma once
// An information provider that lives in a plug-in library: wraps one object made by the
// library's "CreateInfoProvider" and forwards the request operations to it. Each wrapper
// holds its own load of the library; plug-in providers have no settings in the host.
#include <memory>
#include <string>
#include <vector>

#include "info/IInfoProvider.h"

class SharedLibrary;

class ExternalInfoProvider : public IInfoProvider {
public:
    // Every provider the library at this absolute path makes; empty when the file is not an
    // acceptable plug-in, cannot be loaded or lacks one of the three exports.
    static std::vector<std::unique_ptr<IInfoProvider>> Create(const std::string& libraryPath);

    // Plug-ins are code from outside: only a regular file (not a link) named "*.so", owned by
    // this user or root and writable by no one else, is loaded. False with the reason.
    static bool IsAcceptablePluginFile(const std::string& path, std::string& why);

    ExternalInfoProvider(const std::string& libraryPath, int index);
    ~ExternalInfoProvider() override;
    ExternalInfoProvider(const ExternalInfoProvider&) = delete;
    ExternalInfoProvider& operator=(const ExternalInfoProvider&) = delete;

    // The library gave an object.
    bool IsValid() const { return m_plugin != nullptr; }

    bool GetSettingInfo(int index, ProviderSettingInfo& info) override;
    int GetIntSetting(int index) override;
    const char* GetStringSetting(int index) override;
    void SetIntSetting(int index, int value) override;
    void SetStringSetting(int index, const char* text) override;

    IInfoProvider* Clone() override;
    bool OpenRequest(const InfoRequest* request) override;
    bool GetNextResult(InfoResult& result) override;
    const InfoRequest& GetRequest() override;
    bool AddResult(const InfoResult* result) override;
    bool DeleteCurrentResult() override;
    bool CanHandle(int kind) override;
    const char* GetModuleInfo(int index) override;
    void SetInternetSession(InternetSession* session) override;
    InternetSession* GetInternetSession() override;

private:
    std::string m_libraryPath;
    std::unique_ptr<SharedLibrary> m_library;
    IInfoProvider* m_plugin = nullptr;
    DeleteInfoProviderFn m_delete = nullptr;
    int m_index = 0;
    InternetSession* m_session = nullptr;
    InfoRequest m_noRequest;
};
