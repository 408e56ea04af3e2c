/*
 * Keeps one text value per declared setting, starting from each setting's default. It serves these
 * values by index through the provider settings interface and by name to subclasses, which build
 * service addresses and the User-Agent from them. Values written from outside have control
 * characters replaced with spaces. CopyInto hands the session, the abort flag and the current
 * values to a freshly built clone.
 */
#include "info/ServiceInfoProvider.h"

#include <cstring>

#include "info/WebServiceClient.h"

const char* const ServiceInfoProvider::ContactSetting = "Contact";

ServiceInfoProvider::ServiceInfoProvider(std::vector<Setting> settings, const char* const* moduleInfo)
    : m_settings(std::move(settings)), m_moduleInfo(moduleInfo) {
    // m_values stays parallel to m_settings, so index i of one is index i of the other; Value
    // relies on this when it matches by name. A null default becomes an empty value.
    for (const Setting& s : m_settings) m_values.emplace_back(s.defaultValue ? s.defaultValue : "");
}

bool ServiceInfoProvider::GetSettingInfo(int index, ProviderSettingInfo& info) {
    if (index < 0 || index >= static_cast<int>(m_settings.size())) return false;
    info.type = PST_Text;
    info.name = m_settings[static_cast<size_t>(index)].name;
    info.reserved = 0;
    info.choices = nullptr;
    return true;
}

const char* ServiceInfoProvider::GetStringSetting(int index) {
    if (index < 0 || index >= static_cast<int>(m_values.size())) return "";
    return m_values[static_cast<size_t>(index)].c_str();
}

void ServiceInfoProvider::SetStringSetting(int index, const char* text) {
    if (index < 0 || index >= static_cast<int>(m_values.size())) return;
    std::string value = text ? text : "";
    // Control characters would end up in request headers or addresses.
    for (char& c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    m_values[static_cast<size_t>(index)] = value;
}

const char* ServiceInfoProvider::GetModuleInfo(int index) {
    if (index < 0 || index > IPI_Email) return nullptr;
    return m_moduleInfo[index];
}

IInfoProvider* ServiceInfoProvider::CopyInto(ServiceInfoProvider* clone) {
    clone->SetInternetSession(m_session);
    clone->SetAbortFlag(m_abort);
    // Only the values are copied. The clone keeps the settings list its own constructor received,
    // so both must declare the same settings in the same order.
    clone->m_values = m_values;
    return clone;
}

std::string ServiceInfoProvider::Value(const char* name) const {
    for (size_t i = 0; i < m_settings.size(); ++i)
        if (std::strcmp(m_settings[i].name, name) == 0) return m_values[i];
    return {};
}

std::string ServiceInfoProvider::Address(const char* name) const {
    std::string value = Value(name);
    const size_t end = value.find_last_not_of(" /");
    const size_t start = value.find_first_not_of(' ');
    return end == std::string::npos ? std::string() : value.substr(start, end - start + 1);
}

std::string ServiceInfoProvider::UserAgent() const {
    std::string contact = Value(ContactSetting);
    const size_t b = contact.find_first_not_of(' ');
    const size_t e = contact.find_last_not_of(' ');
    return WebServiceClient::UserAgent(b == std::string::npos ? std::string() : contact.substr(b, e - b + 1));
}
