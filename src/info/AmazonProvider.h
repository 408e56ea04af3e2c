#pragma once
// "AMZN": album reviews with track lists (kind 3) and album covers (kind 4) from the Amazon
// product-search web service. One candidate per request.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "info/ProviderTempFile.h"
#include "info/WebInfoProvider.h"

class AppSettings;

class AmazonProvider : public WebInfoProvider {
public:
    // The service's address, path included.
    static const char* const DefaultEndpoint;
    // The program's subscription identifier, used unless the settings give another one
    // (section "Amazon", key "SubscriptionId"). Never written to the log.
    static const char* const DefaultSubscriptionId;
    static const char* const SettingsSection;
    static const char* const SubscriptionIdKey;
    // Shown as the source of every result.
    static const char* const ProviderName;

    explicit AmazonProvider(std::string endpoint = DefaultEndpoint, std::string subscriptionId = DefaultSubscriptionId);

    // The identifier of the settings, or the default when there is none.
    static std::string SubscriptionIdFromSettings(AppSettings* settings);

    IInfoProvider* Clone() override;
    bool GetNextResult(InfoResult& result) override;
    bool CanHandle(int kind) override { return kind == IRK_AlbumInfo || kind == IRK_AlbumPicture; }
    const char* GetModuleInfo(int index) override;

    // The request's URL for a response group; masked: the identifier shown as "****".
    std::string BuildUrl(const std::string& responseGroup, bool masked = false) const;
    // The review (and track list) of the first item of a reply; false when the reply is not
    // a valid answer or yields no text.
    static bool ParseReview(const std::string& reply, std::string& text);
    // The large-picture address of every item of a valid reply, in order.
    static bool ParsePictureUrls(const std::string& reply, std::vector<std::string>& urls);

    const std::string& GetTempFilePath() const { return m_tempFile->Path(); }

private:
    bool GetAlbumInfo(InfoResult& result);
    bool GetAlbumPicture(InfoResult& result);
    bool Fetch(const std::string& responseGroup, std::string& reply);

    std::string m_endpoint;
    std::string m_subscriptionId;
    std::unique_ptr<ProviderTempFile> m_tempFile;

    static std::atomic<int> s_instances;
};
