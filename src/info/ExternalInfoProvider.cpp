/*
 * Wraps providers that plug-in libraries make, forwarding each IInfoProvider call to the object
 * the library created. Create checks the file, loads it once to read the provider count, and then
 * builds one wrapper per index. Each wrapper loads the library again, binds the create and delete
 * exports, and keeps the object it gets. Every call into plug-in code goes through Guarded, so an
 * exception is logged and becomes a fallback answer instead of leaving the plug-in.
 */
#include "info/ExternalInfoProvider.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include "core/Qlog.h"
#include "platform/dl/SharedLibrary.h"

namespace {
const char* const kCountExport = "GetInfoProviderCount";
const char* const kCreateExport = "CreateInfoProvider";
const char* const kDeleteExport = "DeleteInfoProvider";

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs a call into plug-in code; an exception thrown there is logged and gives `fallback`.
template <typename R, typename F>
R Guarded(const char* what, R fallback, F&& fn) {
    // R comes from the fallback, and fn's result must convert to it. That is why callers cast
    // nullptr to the exact pointer type.
    try {
        return fn();
    } catch (const std::exception& e) {
        TRACE("@0 ExternalInfoProvider::%s. Exception: %s\r\n", what, e.what());
    } catch (...) {
        TRACE("@0 ExternalInfoProvider::%s. Unknown exception\r\n", what);
    }
    return fallback;
}
}  // namespace

bool ExternalInfoProvider::IsAcceptablePluginFile(const std::string& path, std::string& why) {
    // The checks run in order, and the first one that fails sets why. For example, "lib.so" fails
    // here as a relative path.
    if (path.empty() || path[0] != '/') {
        why = "not an absolute path";
        return false;
    }
    // find_last_of always finds a "/" here, because the path starts with one.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // The length test refuses a file whose whole name is ".so".
    if (!EndsWith(name, ".so") || name.size() <= 3) {
        why = "not a .so file";
        return false;
    }
    struct stat st;
    // lstat reports a symbolic link as a link, not as its target, so the next check refuses any
    // link.
    if (lstat(path.c_str(), &st) != 0) {
        why = "cannot be read";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    // Files owned by root are accepted as well as the user's own.
    if (st.st_uid != geteuid() && st.st_uid != 0) {
        why = "owned by another user";
        return false;
    }
    // Write permission for group or others refuses the file. The owner's own write bit is allowed.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        why = "writable by other users";
        return false;
    }
    return true;
}

std::vector<std::unique_ptr<IInfoProvider>> ExternalInfoProvider::Create(const std::string& libraryPath) {
    std::vector<std::unique_ptr<IInfoProvider>> list;
    std::string why;
    if (!IsAcceptablePluginFile(libraryPath, why)) {
        TRACE("@1 ExternalInfoProvider::Create. Skipped %s: %s\r\n", libraryPath.c_str(), why.c_str());
        return list;
    }
    // This load only reads the count. Each provider below opens the library again through its own
    // SharedLibrary.
    SharedLibrary probe({libraryPath.c_str()});
    GetInfoProviderCountFn count = nullptr;
    CreateInfoProviderFn create = nullptr;
    DeleteInfoProviderFn destroy = nullptr;
    if (!probe.IsOpen() || !probe.Bind(kCountExport, &count) || !probe.Bind(kCreateExport, &create) ||
        !probe.Bind(kDeleteExport, &destroy)) {
        TRACE("@1 ExternalInfoProvider::Create. Skipped: %s\r\n", probe.Error().c_str());
        return list;
    }
    // An exception in the count gives 0, and a count of 0 or less gives an empty list.
    int n = Guarded("Create", 0, [&] { return count(); });
    for (int i = 0; i < n; ++i) {
        auto provider = std::make_unique<ExternalInfoProvider>(libraryPath, i);
        // An index the library makes no object for is left out. The others keep their order.
        if (!provider->IsValid()) {
            TRACE("ExternalInfoProvider::Create. Invalid InfoProvider \r\n");
            continue;
        }
        list.push_back(std::move(provider));
    }
    return list;
}

// The path and index are kept so that Clone can make the same provider again.
ExternalInfoProvider::ExternalInfoProvider(const std::string& libraryPath, int index)
    : m_libraryPath(libraryPath), m_index(index) {
    m_library = std::make_unique<SharedLibrary>(std::initializer_list<const char*>{m_libraryPath.c_str()});
    CreateInfoProviderFn create = nullptr;
    // Any failed load or bind leaves m_plugin null. IsValid is then false, and every forwarding
    // call below answers false, null, 0 or the wrapper's own request.
    if (!m_library->IsOpen() || !m_library->Bind(kCreateExport, &create) || !m_library->Bind(kDeleteExport, &m_delete))
        return;
    m_plugin = Guarded("ExternalInfoProvider", static_cast<IInfoProvider*>(nullptr), [&] { return create(index); });
}

ExternalInfoProvider::~ExternalInfoProvider() {
    // The object goes back through the library's own delete export, because the library created
    // it.
    if (m_plugin && m_delete) {
        Guarded("~ExternalInfoProvider", 0, [&] {
            m_delete(m_plugin);
            return 0;
        });
    }
    // The library itself stays mapped (SharedLibrary never unloads): code of a plug-in may
    // still be referenced by threads or atexit handlers it registered.
}

// The host keeps no settings for plug-in providers. These calls answer nothing and ignore writes.
bool ExternalInfoProvider::GetSettingInfo(int, ProviderSettingInfo&) { return false; }
int ExternalInfoProvider::GetIntSetting(int) { return 0; }
const char* ExternalInfoProvider::GetStringSetting(int) { return ""; }
void ExternalInfoProvider::SetIntSetting(int, int) {}
void ExternalInfoProvider::SetStringSetting(int, const char*) {}

IInfoProvider* ExternalInfoProvider::Clone() {
    // The copy is a new object made from the same library and index. Only the session is passed
    // on, not the plug-in's request or other state.
    auto* copy = new ExternalInfoProvider(m_libraryPath, m_index);
    copy->SetInternetSession(m_session);
    return copy;
}

bool ExternalInfoProvider::OpenRequest(const InfoRequest* request) {
    if (!m_plugin || !request) return false;
    return Guarded("OpenRequest", false, [&] { return m_plugin->OpenRequest(request); });
}

bool ExternalInfoProvider::GetNextResult(InfoResult& result) {
    if (!m_plugin) return false;
    return Guarded("GetNextResult", false, [&] { return m_plugin->GetNextResult(result); });
}

const InfoRequest& ExternalInfoProvider::GetRequest() {
    // When there is no object, or the call throws, the wrapper's own default InfoRequest is
    // returned, so callers always get a reference.
    if (!m_plugin) return m_noRequest;
    const InfoRequest* r = Guarded("GetRequest", static_cast<const InfoRequest*>(nullptr),
                                   [&] { return &m_plugin->GetRequest(); });
    return r ? *r : m_noRequest;
}

bool ExternalInfoProvider::AddResult(const InfoResult* result) {
    if (!m_plugin || !result) return false;
    return Guarded("AddResult", false, [&] { return m_plugin->AddResult(result); });
}

bool ExternalInfoProvider::DeleteCurrentResult() {
    if (!m_plugin) return false;
    return Guarded("DeleteCurrentResult", false, [&] { return m_plugin->DeleteCurrentResult(); });
}

bool ExternalInfoProvider::CanHandle(int kind) {
    if (!m_plugin) return false;
    return Guarded("CanHandle", false, [&] { return m_plugin->CanHandle(kind); });
}

const char* ExternalInfoProvider::GetModuleInfo(int index) {
    // The host answers the file entry with the library path, even when there is no object. Other
    // indices outside IPI_UniqueID..IPI_Email give null without asking the plug-in.
    if (index == IPI_File) return m_libraryPath.c_str();
    if (!m_plugin || index < IPI_UniqueID || index > IPI_Email) return nullptr;
    return Guarded("GetModuleInfo", static_cast<const char*>(nullptr), [&] { return m_plugin->GetModuleInfo(index); });
}

void ExternalInfoProvider::SetInternetSession(InternetSession* session) {
    // The session is stored before the object is checked, so Clone and GetInternetSession have it
    // even when there is no object.
    m_session = session;
    if (!m_plugin) return;
    Guarded("SetInternetSession", 0, [&] {
        m_plugin->SetInternetSession(session);
        return 0;
    });
}

InternetSession* ExternalInfoProvider::GetInternetSession() {
    if (!m_plugin) return m_session;
    // If the plug-in throws, the session stored by SetInternetSession is returned instead.
    return Guarded("GetInternetSession", m_session, [&] { return m_plugin->GetInternetSession(); });
}
