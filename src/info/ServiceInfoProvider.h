#pragma once
// What the providers of the open web services share: text settings (the services' addresses
// and the contact named in the User-Agent), copied into clones, and the User-Agent built
// from them. Addresses are settings so that a provider can be pointed at a mirror or, in
// tests, at a server of our own.
#include <string>
#include <vector>

#include "info/WebInfoProvider.h"

class ServiceInfoProvider : public WebInfoProvider {
public:
    struct Setting {
        const char* name;        // also the settings key
        const char* defaultValue;
    };

    bool GetSettingInfo(int index, ProviderSettingInfo& info) override;
    const char* GetStringSetting(int index) override;
    void SetStringSetting(int index, const char* text) override;
    const char* GetModuleInfo(int index) override;

    // The name of the contact setting shared by these providers.
    static const char* const ContactSetting;

protected:
    // settings: this provider's text settings; moduleInfo: its nine module texts (index 0,
    // the library file, is null).
    ServiceInfoProvider(std::vector<Setting> settings, const char* const* moduleInfo);
    // Copies the session, the abort flag and the settings into a clone.
    IInfoProvider* CopyInto(ServiceInfoProvider* clone);

    // A setting's value by name; an address has no trailing "/".
    std::string Value(const char* name) const;
    std::string Address(const char* name) const;
    std::string UserAgent() const;

private:
    std::vector<Setting> m_settings;
    std::vector<std::string> m_values;
    const char* const* m_moduleInfo;
};
