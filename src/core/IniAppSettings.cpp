/*
 * Serves settings reads and writes from an IniFile loaded from disk on every call, or from one
 * copy kept while a batch is open. BeginBatch and EndBatch count nesting in m_batchDepth, and only
 * the outermost pair loads and saves. WriteString marks the copy dirty, so a batch without changes
 * costs no write. A recursive mutex guards every step, since ReadInt calls ReadString while
 * holding it.
 */
#include "core/IniAppSettings.h"

#include "core/HomeFolder.h"
#include "core/IniFile.h"
#include "core/Utf8Text.h"

#include <climits>

IniAppSettings::IniAppSettings() = default;
IniAppSettings::~IniAppSettings() {
    // Dropping the depth to one makes the EndBatch below act as the outermost one, so a batch left
    // open still reaches the file.
    if (m_batchDepth > 0) {
        m_batchDepth = 1;
        EndBatch();
    }
}

void IniAppSettings::BeginBatch() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_batchDepth++ > 0) return;
    m_batch = std::make_unique<IniFile>(m_path);
    m_batch->Load();
    m_batchDirty = false;
}

bool IniAppSettings::EndBatch() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_batchDepth == 0) return false;
    if (--m_batchDepth > 0) return true;
    // A batch without a changed value skips the save and succeeds.
    bool ok = !m_batchDirty || m_batch->Save();
    m_batch.reset();
    return ok;
}

bool IniAppSettings::Open(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // An empty argument keeps the path given earlier. No file is read here, and the result is true
    // in every case.
    if (!path.empty()) m_path = path;
    if (m_path.empty()) m_path = HomeFolder::Join(HomeFolder::Resolve(""), DefaultFileName);
    return true;
}

bool IniAppSettings::Save() { return true; }

bool IniAppSettings::ReadString(const std::string& section, const std::string& key, std::string& out,
                                const std::string& defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    out = defaultValue;
    IniFile fromDisk;
    const IniFile* ini = m_batch.get();
    if (!ini) {
        fromDisk.SetPath(m_path);
        fromDisk.Load();
        ini = &fromDisk;
    }
    std::string value;
    std::string result = ini->GetValue(section, key, value) ? value : defaultValue;
    // At most 999 characters (not bytes): never cut inside a UTF-8 sequence.
    out = Utf8Text::Cut(result, MaxValueChars);
    // A key holding an empty value reads as false, just like an absent one.
    return !out.empty();
}

int IniAppSettings::ParseInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 keeps long digit strings from overflowing long long and still
        // lets "-2147483648" come out as INT_MIN; "99999999999" ends at INT_MAX.
        if (value > 1LL + INT_MAX) value = 1LL + INT_MAX;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return int(value);
}

bool IniAppSettings::ReadInt(const std::string& section, const std::string& key, int& out, int defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    out = defaultValue;
    std::string text;
    // An empty or absent value keeps the default and returns false.
    if (!ReadString(section, key, text, "")) return false;
    out = ParseInt(text);
    return true;
}

bool IniAppSettings::WriteInt(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniAppSettings::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_path.empty()) return false;
    std::string old;
    if (m_batch) {
        // SetValue is false both for an unchanged value and for a refused key or section. Reading
        // the key back turns the unchanged case into success.
        if (!m_batch->SetValue(section, key, value)) return m_batch->GetValue(section, key, old);
        m_batchDirty = true;
        return true;
    }
    IniFile ini(m_path);
    ini.Load();
    // Unchanged values (SetValue false on an existing key) cost no rewrite.
    if (!ini.SetValue(section, key, value)) return ini.GetValue(section, key, old);
    return ini.Save();
}
