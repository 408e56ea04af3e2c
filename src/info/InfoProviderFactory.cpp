/*
 * Keeps one registered prototype per provider id and hands out clones of it. The prototypes come
 * from the built-in maker, plug-in libraries and borrowed registrations, and each is tagged as a
 * menu provider or not and as owned or borrowed. Registering loads a provider's values from the
 * settings file, and SaveSettings writes them back. Every look-up first calls RegisterBuiltIns, so
 * plug-ins loaded before the first look-up win ties of id and build. Borrowed entries are never
 * deleted here, and their owner must unregister them first.
 */
#include "info/InfoProviderFactory.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/AppSettings.h"
#include "core/Qlog.h"
#include "info/ExternalInfoProvider.h"

namespace {
std::string Text(const char* s) { return s ? s : ""; }

// Tells a key that is missing from one stored empty.
const char* const kMissing = "\x01<missing>\x01";
}  // namespace

InfoProviderFactory::InfoProviderFactory() = default;

// Deletes only the owned prototypes. Borrowed ones stay with the code that registered them.
InfoProviderFactory::~InfoProviderFactory() {
    for (auto& e : m_providers) Release(e);
    m_providers.clear();
}

void InfoProviderFactory::Release(Entry& e) {
    if (e.owned) delete e.provider;
    e.provider = nullptr;
}

void InfoProviderFactory::Init(InternetSession* session, AppSettings* settings) {
    m_session = session;
    m_settings = settings;
}

void InfoProviderFactory::SetBuiltInProviderMaker(BuiltInMaker maker) { m_builtInMaker = std::move(maker); }

// strtol gives 0 for text that is not a number, such as "beta". A long that is wider than int is
// clamped, so "99999999999" becomes INT_MAX.
int InfoProviderFactory::BuildNumber(IInfoProvider* provider) {
    const char* text = provider ? provider->GetModuleInfo(IPI_Build) : nullptr;
    if (!text) return 0;
    long v = std::strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool InfoProviderFactory::RegisterInfoProvider(IInfoProvider* provider, bool menuProvider) {
    return Register(provider, menuProvider, true);
}

bool InfoProviderFactory::RegisterBorrowedInfoProvider(IInfoProvider* provider, bool menuProvider) {
    return Register(provider, menuProvider, false);
}

// Returning false leaves ownership with the caller. That happens for null, for a pointer already
// registered, or for an id already registered with the same or a higher build.
bool InfoProviderFactory::Register(IInfoProvider* provider, bool menuProvider, bool owned) {
    if (!provider) return false;
    std::string id = Text(provider->GetModuleInfo(IPI_UniqueID));
    for (auto& e : m_providers) {
        if (e.provider == provider) return false;
        if (Text(e.provider->GetModuleInfo(IPI_UniqueID)) != id) continue;
        TRACE("@2 InfoProviderFactory::RegisterInfoProvider. pIP Exists\r\n");
        // Equal builds keep the first one registered. With a build of 12 registered, a newcomer of
        // build 15 replaces it, while one of build 12 or lower is refused.
        if (BuildNumber(e.provider) >= BuildNumber(provider)) return false;
        // The newcomer gets the stored settings too: a built-in provider that replaces a
        // plug-in of an older build must not write its defaults over the user's values.
        LoadSettings(provider);
        // The old prototype is released only after the newcomer has taken the settings, and it is
        // deleted only if it was owned.
        Release(e);
        e.provider = provider;
        e.menu = menuProvider;
        e.owned = owned;
        return true;
    }
    LoadSettings(provider);
    m_providers.push_back({provider, menuProvider, owned});
    return true;
}

void InfoProviderFactory::UnregisterInfoProvider(IInfoProvider* provider) {
    auto it = std::find_if(m_providers.begin(), m_providers.end(),
                           [&](const Entry& e) { return e.provider == provider; });
    // A pointer that was never registered is ignored.
    if (it == m_providers.end()) return;
    Release(*it);
    m_providers.erase(it);
}

void InfoProviderFactory::LoadSettings(IInfoProvider* provider) {
    if (!m_settings) return;
    std::string section = Text(provider->GetModuleInfo(IPI_Name));
    ProviderSettingInfo info;
    // GetSettingInfo is asked for indexes 0, 1, 2 and so on until it first returns false. An entry
    // with no name is skipped and keeps the provider's default.
    for (int i = 0; provider->GetSettingInfo(i, info); ++i) {
        if (!info.name) continue;
        if (info.type == PST_Text) {
            std::string value;
            m_settings->ReadString(section, info.name, value, kMissing);
            // A stored empty string is applied. Only a key absent from the section leaves the
            // provider's default.
            if (value != kMissing) provider->SetStringSetting(i, value.c_str());
        } else {
            int value = 0;
            // The int is applied only when ReadInt reports that the key was found.
            if (m_settings->ReadInt(section, info.name, value, 0)) provider->SetIntSetting(i, value);
        }
        // This clears the record so that a provider which fills only part of it cannot pass on the
        // previous setting's name or type.
        info = ProviderSettingInfo();
    }
}

void InfoProviderFactory::SaveSettings() {
    if (!m_settings) return;
    for (auto& e : m_providers) {
        std::string section = Text(e.provider->GetModuleInfo(IPI_Name));
        ProviderSettingInfo info;
        for (int i = 0; e.provider->GetSettingInfo(i, info); ++i) {
            if (info.name) {
                if (info.type == PST_Text)
                    m_settings->WriteString(section, info.name, Text(e.provider->GetStringSetting(i)));
                else
                    m_settings->WriteInt(section, info.name, e.provider->GetIntSetting(i));
            }
            info = ProviderSettingInfo();
        }
    }
}

void InfoProviderFactory::RegisterBuiltIns() {
    // The flag is set before the maker runs, so the maker runs at most once.
    if (m_builtInsRegistered) return;
    m_builtInsRegistered = true;
    if (!m_builtInMaker) return;
    for (auto& p : m_builtInMaker()) {
        if (!p) continue;
        p->SetInternetSession(m_session);
        // A refused provider, for example one whose id a newer plug-in already holds, is still
        // owned by the unique_ptr and is destroyed at the end of the iteration.
        if (RegisterInfoProvider(p.get(), true)) p.release();
    }
}

IInfoProvider* InfoProviderFactory::GetProvider(int index) {
    RegisterBuiltIns();
    if (index < 0 || index >= static_cast<int>(m_providers.size())) return nullptr;
    return m_providers[index].provider;
}

int InfoProviderFactory::GetProviderCount() {
    RegisterBuiltIns();
    return static_cast<int>(m_providers.size());
}

bool InfoProviderFactory::IsMenuProvider(int index) {
    RegisterBuiltIns();
    if (index < 0 || index >= static_cast<int>(m_providers.size())) return false;
    return m_providers[index].menu;
}

std::unique_ptr<IInfoProvider> InfoProviderFactory::CreateProvider(const std::string& id) {
    // A request may come before any menu listed the providers.
    RegisterBuiltIns();
    for (auto& e : m_providers)
        if (Text(e.provider->GetModuleInfo(IPI_UniqueID)) == id) return std::unique_ptr<IInfoProvider>(e.provider->Clone());
    return nullptr;
}

std::unique_ptr<IInfoProvider> InfoProviderFactory::CreateProviderForKind(int kind) {
    RegisterBuiltIns();
    for (auto& e : m_providers)
        if (e.menu && e.provider->CanHandle(kind)) return CreateProvider(Text(e.provider->GetModuleInfo(IPI_UniqueID)));
    return nullptr;
}

int InfoProviderFactory::LoadPlugins(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::absolute(fs::path(folder), ec);
    if (ec) return 0;
    std::vector<std::string> files;
    // Any error from the directory iterator ends the listing quietly. Only the files found up to
    // that point are loaded.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // The name must be longer than ".so", so a file called just ".so" is skipped.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) files.push_back(it->path().string());
    }
    // Listing order differs between file systems; a sorted order makes the winner among
    // equal ids and builds the same on every start.
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& file : files) {
        // One library may yield several providers, and each counts separately in the total.
        for (auto& p : ExternalInfoProvider::Create(file)) {
            p->SetInternetSession(m_session);
            if (RegisterInfoProvider(p.get(), true)) {
                p.release();
                ++loaded;
            }
        }
    }
    TRACE("@2 InfoProviderFactory::LoadPlugins. %d provider(s) from %s\r\n", loaded, dir.string().c_str());
    return loaded;
}
