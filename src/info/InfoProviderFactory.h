#pragma once
// Keeps one prototype of every information provider (built-in web providers, plug-ins from
// "InfoProviders/", and the picture manager's local providers), loads and saves their
// settings, and hands out fresh instances by id or by the kind of information needed.
// Used on the user-interface thread; the instances it hands out belong to the caller.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "info/IInfoProvider.h"

class AppSettings;
class InternetSession;

class InfoProviderFactory {
public:
    // Makes the built-in web providers, in registration order. Called once, on the first
    // look-up (GetProvider, GetProviderCount, IsMenuProvider, CreateProvider...), so that
    // plug-ins loaded before it take precedence.
    using BuiltInMaker = std::function<std::vector<std::unique_ptr<IInfoProvider>>()>;

    InfoProviderFactory();
    ~InfoProviderFactory();
    InfoProviderFactory(const InfoProviderFactory&) = delete;
    InfoProviderFactory& operator=(const InfoProviderFactory&) = delete;

    // Both borrowed; either may be null.
    void Init(InternetSession* session, AppSettings* settings);
    void SetBuiltInProviderMaker(BuiltInMaker maker);

    // Takes ownership when it returns true; on false the caller still owns (and deletes) it.
    // A provider whose id is already registered replaces the registered one only with a
    // higher build number. A new id gets its settings from the settings file.
    bool RegisterInfoProvider(IInfoProvider* provider, bool menuProvider);
    // The same, but the provider stays owned by the caller (the picture manager's local
    // providers, which it uses directly): the caller unregisters it before deleting it.
    bool RegisterBorrowedInfoProvider(IInfoProvider* provider, bool menuProvider);
    void UnregisterInfoProvider(IInfoProvider* provider);

    // The index-th prototype (owned by the factory), null past the end.
    IInfoProvider* GetProvider(int index);
    int GetProviderCount();
    bool IsMenuProvider(int index);

    // A clone of the prototype with exactly this id; null if none.
    std::unique_ptr<IInfoProvider> CreateProvider(const std::string& id);
    // A clone of the first menu prototype that handles the kind; null if none. Providers
    // registered as their owner's own (menu flag 0) are not handed out for requests.
    std::unique_ptr<IInfoProvider> CreateProviderForKind(int kind);

    // Registers the providers of every plug-in library in the folder; returns how many.
    int LoadPlugins(const std::string& folder);
    // Writes every prototype's settings into its section of the settings file.
    void SaveSettings();

    // The build number of a provider (module information 5; missing or not a number = 0).
    static int BuildNumber(IInfoProvider* provider);

private:
    struct Entry {
        IInfoProvider* provider = nullptr;
        bool menu = false;
        bool owned = false;
    };
    bool Register(IInfoProvider* provider, bool menuProvider, bool owned);
    void RegisterBuiltIns();
    void LoadSettings(IInfoProvider* provider);
    static void Release(Entry& e);

    std::vector<Entry> m_providers;
    InternetSession* m_session = nullptr;
    AppSettings* m_settings = nullptr;
    BuiltInMaker m_builtInMaker;
    bool m_builtInsRegistered = false;
};
