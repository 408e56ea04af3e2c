/*
 * Finds skins in a writable skins folder and an installed one, and loads one skin's colours file
 * into an IniFile. That file then supplies window colours, the skin's details and picture paths,
 * and SetColor writes changes back to it. LoadSkin replaces m_ini, m_colorsPath and m_current
 * together and only on success. The built-in skin has no colours path, so saving colours fails
 * while it is in use. The folders must be set before skins are loaded or listed. ExportSkin builds
 * a new skin through a second SkinManager aimed at the export folder.
 */
#include "appearance/SkinManager.h"

#include "appearance/DefaultSkin.h"
#include "appearance/SkinColor.h"
#include "appearance/SkinnableRegistry.h"
#include "core/AppSettings.h"
#include "core/AtomicFile.h"
#include "core/FileSystem.h"
#include "core/IniFile.h"
#include "core/Qlog.h"
#include "core/TextFormat.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A window never has this many colours; the bound only stops a window whose name list
// never ends.
constexpr int kMaxColorsPerWindow = 256;

const char* const kDetailsSection = "SkinDetails";

// Callers join folder and name directly, so a set folder must end in "/". An empty string stays
// empty and so still means "not set".
std::string WithSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

// Uses lstat, so a dangling symbolic link still counts as a taken name when ExportSkin picks a
// folder.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The entry of the folder named "colors.ini" in any case: "colors.ini" itself first, then
// "Colors.ini" (the name new skins get), then the first other spelling in byte order.
std::string FindColorsFile(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return {};
    std::string best;
    auto rank = [](const std::string& n) {
        if (n == SkinManager::ColorsFileName) return 0;
        if (n == SkinManager::NewColorsFileName) return 1;
        return 2;
    };
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (!IniFile::EqualsNoCase(name, SkinManager::ColorsFileName)) continue;
        // Among other spellings the lower byte order wins: "COLORS.INI" beats "colors.Ini", since
        // upper-case letters sort first.
        if (best.empty() || rank(name) < rank(best) || (rank(name) == rank(best) && name < best)) best = name;
    }
    closedir(dir);
    return best;
}

// Reads a regular file of at most maxBytes. A FIFO, device or folder in its place is refused
// without blocking (O_NONBLOCK), so a bad skin can neither hang nor flood the program.
bool ReadBoundedFile(const std::string& path, long long maxBytes, std::string& out) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    // The size is checked before any read, so an oversized file costs no reading at all.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        close(fd);
        return false;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof(buf));
        // A read interrupted by a signal is retried rather than treated as an error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buf, size_t(n));
        if (static_cast<long long>(data.size()) > maxBytes) {  // grew while we read
            close(fd);
            return false;
        }
    }
    close(fd);
    out = std::move(data);
    return true;
}

// Resolves links, "." and "..". It gives "" when the path does not exist or cannot be resolved.
std::string RealPath(const std::string& path) {
    char* r = realpath(path.c_str(), nullptr);
    if (!r) return {};
    std::string s = r;
    free(r);
    return s;
}

// Matches the ending in any case, and the name must be longer than the extension: "A.PNG" passes,
// ".png" alone does not.
bool HasPictureExtension(const std::string& name) {
    static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif"};
    for (const char* ext : kExtensions) {
        const std::string e = ext;
        if (name.size() > e.size() && IniFile::EqualsNoCase(name.substr(name.size() - e.size()), e)) return true;
    }
    return false;
}

}  // namespace

SkinManager::SkinManager() = default;
SkinManager::~SkinManager() = default;

// Accepts only a single path component: "blue" passes, while "a/b", "..", "", names over NAME_MAX
// and names with control characters fail. Because of this, folder + name cannot leave the skins
// folder.
bool SkinManager::IsValidFolderName(const std::string& name) {
    if (name.empty() || name.size() > NAME_MAX || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// On failure the earlier skins folder is kept.
bool SkinManager::SetSkinsFolder(const std::string& path) {
    if (path.empty() || !FileSystem::IsFolder(path)) return false;
    m_skinsFolder = WithSlash(path);
    return true;
}

bool SkinManager::SetInstalledSkinsFolder(const std::string& path) {
    // Unlike SetSkinsFolder, a bad path clears the installed folder, so only the home folder is
    // searched afterwards.
    if (path.empty() || !FileSystem::IsFolder(path)) {
        m_installedFolder.clear();
        return false;
    }
    m_installedFolder = WithSlash(path);
    return true;
}

// ini is filled only when a colours file exists and reads within MaxColorsFileBytes. Its path is
// passed back so the skin can later be saved in place.
bool SkinManager::ReadSkinFile(const std::string& skinFolder, IniFile& ini, std::string* colorsPath) const {
    const std::string name = FindColorsFile(skinFolder);
    if (name.empty()) return false;
    const std::string path = skinFolder + "/" + name;
    std::string text;
    if (!ReadBoundedFile(path, MaxColorsFileBytes, text)) {
        TRACE("@1SkinManager::ReadSkinFile. Cannot read '%s'\r\n", path.c_str());
        return false;
    }
    ini.SetPath(path);
    ini.Parse(text);
    if (colorsPath) *colorsPath = path;
    return true;
}

void SkinManager::ReadDetails(const IniFile& ini, const std::string& folderName, SkinDetails& out) {
    // All fields are reset first, so details from a previous skin cannot remain. A skin without a
    // Name shows its folder name.
    out = SkinDetails();
    out.folderName = folderName;
    const std::pair<const char*, std::string*> keys[] = {
        {"Name", &out.name},         {"Author", &out.author},           {"Version", &out.version},
        {"Email", &out.email},       {"Description", &out.description}, {"WebSite", &out.webSite},
        {"AutoUpdateURL", &out.autoUpdateURL}};
    for (const auto& [key, field] : keys) ini.GetValue(kDetailsSection, key, *field);
    if (out.name.empty()) out.name = folderName;
}

bool SkinManager::LoadSkin(const std::string& folderName) {
    if (!IsValidFolderName(folderName)) {
        TRACE("@1SkinManager::LoadSkin. Not a skin folder name: '%s'\r\n", folderName.c_str());
        return false;
    }
    // The home folder is searched first, so a skin there hides an installed one of the same name.
    // A folder without a readable colours file is passed over.
    for (const std::string& folder : {m_skinsFolder, m_installedFolder}) {
        if (folder.empty()) continue;
        const std::string skinFolder = folder + folderName;
        if (!FileSystem::IsFolder(skinFolder)) continue;
        auto ini = std::make_unique<IniFile>();
        std::string colorsPath;
        if (!ReadSkinFile(skinFolder, *ini, &colorsPath)) continue;
        // State changes only here, after a successful read, so a failed load keeps the current
        // skin.
        m_ini = std::move(ini);
        m_colorsPath = colorsPath;
        ReadDetails(*m_ini, folderName, m_current);
        m_current.path = skinFolder;
        TRACE("@3SkinManager::LoadSkin. Skin: '%s'\r\n", skinFolder.c_str());
        return true;
    }
    return false;
}

void SkinManager::LoadBuiltInSkin() {
    m_ini = std::make_unique<IniFile>();
    m_ini->Parse(DefaultSkin::Text());
    // With no colours path, SaveColors and SetColor fail. Because ReadDetails resets m_current,
    // its path is empty and GetPicturePath finds nothing.
    m_colorsPath.clear();
    ReadDetails(*m_ini, DefaultSkin::FolderName, m_current);
}

// Falls back step by step: the requested skin, then the default folder, then a freshly written
// default skin, and last the built-in text. Some skin is therefore always loaded.
void SkinManager::LoadStartSkin(const std::string& skinName) {
    if (LoadSkin(skinName)) return;
    if (LoadSkin(DefaultSkin::FolderName)) return;
    TRACE("@1SkinManager::LoadStartSkin. Recreating the default skin\r\n");
    if (WriteSkinFile(DefaultSkin::FolderName, DefaultSkin::Text(), true) && LoadSkin(DefaultSkin::FolderName)) return;
    TRACE("@1SkinManager::LoadStartSkin. Default skin cannot be written; using the built-in colours\r\n");
    LoadBuiltInSkin();
}

void SkinManager::LoadStartSkin(AppSettings& settings, bool darkDesktop) {
    std::string name;
    settings.ReadString("General", "Skin", name, "");
    // When no skin has been chosen yet, the desktop's darkness picks the starting skin.
    if (name.empty()) name = darkDesktop ? DarkDesktopSkinName : DefaultSkin::FolderName;
    LoadStartSkin(name);
}

bool SkinManager::SaveSkinSetting(AppSettings& settings) const {
    return settings.WriteString("General", "Skin", GetCurrentSkinName());
}

std::string SkinManager::GetCurrentSkinName() const {
    return HasSkin() ? m_current.folderName : std::string(DefaultSkin::FolderName);
}

CtrlColor SkinManager::GetColor(const std::string& section, const std::string& key, CtrlColor defaultColor) const {
    if (!m_ini) return defaultColor;
    std::string text;
    // A missing, empty or malformed value gives defaultColor. For example, "#FFF" is logged and
    // ignored.
    if (!m_ini->GetValue(section, key, text) || text.empty()) return defaultColor;
    CtrlColor color = 0;
    if (!SkinColor::Parse(text, color)) {
        TRACE("@1Invalid Color Value: '%s'\r\n", text.c_str());
        return defaultColor;
    }
    return color;
}

bool SkinManager::SaveColors() {
    if (!m_ini || m_colorsPath.empty()) return false;
    int error = 0;
    // Writes the whole parsed file back atomically, so a failed write leaves the old file.
    if (!AtomicFile::Write(m_colorsPath, m_ini->Text(), 0644, &error)) {
        TRACE("@1SkinManager::SaveColors. Cannot write '%s' (errno %d)\r\n", m_colorsPath.c_str(), error);
        return false;
    }
    return true;
}

bool SkinManager::SetColor(const std::string& section, const std::string& key, CtrlColor color) {
    // kNoColor is refused, so it can never be stored. Each successful call writes the file at
    // once.
    if (!m_ini || color == kNoColor || section.empty() || key.empty()) return false;
    m_ini->SetValue(section, key, SkinColor::Format(color));
    return SaveColors();
}

std::string SkinManager::GetPicturePath(const std::string& name) const {
    if (!m_ini || m_current.path.empty()) return {};
    std::string rel;
    if (!m_ini->GetValue(PicturesSection, name, rel) || rel.empty()) return {};
    // Skins made elsewhere may separate folders with "\".
    for (char& c : rel)
        if (c == '\\') c = '/';
    // For example, "pics\..\a.png" becomes "pics/../a.png" and is refused for its ".." part. An
    // absolute path or a name without a picture extension is refused too.
    bool ok = rel[0] != '/' && HasPictureExtension(rel);
    // pos may reach rel.size(), so a trailing "/" yields one last empty part to check.
    for (size_t pos = 0; ok && pos <= rel.size();) {
        size_t slash = rel.find('/', pos);
        if (slash == std::string::npos) slash = rel.size();
        const std::string part = rel.substr(pos, slash - pos);
        if (part == "..") ok = false;
        pos = slash + 1;
    }
    for (unsigned char c : rel)
        if (c < 0x20) ok = false;
    if (!ok) {
        TRACE("@1SkinManager::GetPicturePath. Refused picture '%s'\r\n", rel.c_str());
        return {};
    }
    // Symbolic links inside the skin must not lead out of it either.
    const std::string base = RealPath(m_current.path);
    const std::string full = RealPath(m_current.path + "/" + rel);
    // The prefix includes "/", so a base "/skins/blue" does not accept "/skins/blue2/a.png".
    if (base.empty() || full.empty() || full.compare(0, base.size() + 1, base + "/") != 0) {
        if (!full.empty()) TRACE("@1SkinManager::GetPicturePath. Refused picture '%s'\r\n", rel.c_str());
        return {};
    }
    struct stat st {};
    // Only an existing regular file is returned, as its resolved path.
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return full;
}

void SkinManager::EnumerateSkins(std::vector<SkinDetails>& out) const {
    std::map<std::string, SkinDetails> found;  // sorted by folder name
    // A name already found in the home folder is not read again, so the home copy wins. The map
    // sorts by folder name, and results are appended to out without clearing it.
    for (const std::string& folder : {m_skinsFolder, m_installedFolder}) {
        if (folder.empty()) continue;
        DIR* dir = opendir(folder.c_str());
        if (!dir) continue;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (!IsValidFolderName(name) || found.count(name)) continue;
            const std::string skinFolder = folder + name;
            if (!FileSystem::IsFolder(skinFolder)) continue;
            IniFile ini;
            if (!ReadSkinFile(skinFolder, ini, nullptr)) continue;
            SkinDetails details;
            ReadDetails(ini, name, details);
            details.path = skinFolder;
            found.emplace(name, std::move(details));
        }
        closedir(dir);
    }
    for (auto& [name, details] : found) out.push_back(std::move(details));
}

bool SkinManager::WriteSkinFile(const std::string& folderName, const std::string& text, bool overwrite) {
    // Skins are created only in the home skins folder.
    if (m_skinsFolder.empty() || !IsValidFolderName(folderName)) return false;
    const std::string dir = m_skinsFolder + folderName;
    // An existing folder is fine, but the IsFolder check below still refuses a file or link that
    // is not a folder.
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (!FileSystem::IsFolder(dir)) return false;
    // A colours file in another case is the same file to the reader: replace that one
    // rather than leave two.
    const std::string existing = FindColorsFile(dir);
    // Without overwrite an existing colours file is left alone; ExportSkin relies on this to claim
    // a new folder.
    if (!existing.empty() && !overwrite) return false;
    const std::string path = dir + "/" + (existing.empty() ? std::string(NewColorsFileName) : existing);
    int error = 0;
    if (!AtomicFile::Write(path, text, 0644, &error)) {
        TRACE("@1SkinManager::WriteSkinFile. Cannot write '%s' (errno %d)\r\n", path.c_str(), error);
        return false;
    }
    return true;
}

void SkinManager::ApplySkin(ICtrlColors* window, const std::string& section) const {
    if (!window) return;
    std::vector<std::string> seen;
    // Names are read from index 0 until the window returns nullptr, at most kMaxColorsPerWindow of
    // them. A colour missing from the skin leaves the window's own colour.
    for (int i = 0; i < kMaxColorsPerWindow; ++i) {
        const char* name = window->GetCtrlColorName(i);
        if (!name) break;
        // A name listed twice is the first index's colour only.
        bool repeated = false;
        for (const std::string& s : seen) repeated = repeated || s == name;
        if (repeated) continue;
        seen.emplace_back(name);
        const CtrlColor color = GetColor(section, name, kNoColor);
        if (color != kNoColor) window->SetCtrlColor(i, color);
    }
}

void SkinManager::ApplySkinToAll(const SkinnableRegistry& windows) const {
    // A window may register or unregister others while it redraws.
    const std::vector<SkinnableRegistry::Entry> entries = windows.Entries();
    for (const SkinnableRegistry::Entry& e : entries) {
        const std::string* name = windows.GetName(e.window);
        if (name) ApplySkin(e.window, std::string(*name));
    }
}

bool SkinManager::ExportSkin(const std::string& folder, const SkinnableRegistry& windows, std::string* createdPath) {
    TRACEST("SkinManager::ExportSkin");
    SkinManager target;
    if (!target.SetSkinsFolder(folder)) return false;
    // A fresh folder each time: an earlier export is never overwritten.
    std::string name;
    // Tries "newskin", then "newskin2" up to "newskin999". Any existing entry, even a broken link,
    // makes that name unavailable.
    for (int n = 1; n < 1000 && name.empty(); ++n) {
        const std::string candidate = n == 1 ? std::string("newskin") : "newskin" + std::to_string(n);
        if (!Exists(target.m_skinsFolder + candidate)) name = candidate;
    }
    // Writing an empty colours file without overwrite both creates the folder and fails if another
    // process already put a colours file there.
    if (name.empty() || !target.WriteSkinFile(name, "", false)) return false;
    const std::string dest = target.m_skinsFolder + name;

    bool ok = true;
    if (!m_current.path.empty()) {
        if (DIR* dir = opendir(m_current.path.c_str())) {
            while (dirent* e = readdir(dir)) {
                const std::string file = e->d_name;
                if (IniFile::EqualsNoCase(file, ColorsFileName)) continue;  // written below
                const std::string from = m_current.path + "/" + file;
                struct stat st {};
                // Only regular files are copied; links and subfolders are skipped because lstat
                // does not follow links.
                if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
                std::string data;
                if (st.st_size > MaxCopiedFileBytes) {
                    TRACE("@1SkinManager::ExportSkin. Too big, not copied: '%s'\r\n", from.c_str());
                    continue;
                }
                if (!ReadBoundedFile(from, MaxCopiedFileBytes, data) ||
                    !AtomicFile::Write(dest + "/" + file, data, 0644)) {
                    TRACE("@1SkinManager::ExportSkin. Cannot copy '%s'\r\n", from.c_str());
                    // A failed copy does not stop the export. It only makes the final result
                    // false, and the new skin remains.
                    ok = false;
                }
            }
            closedir(dir);
        }
    }
    // The current skin's colours file (details and all), as the program holds it now.
    if (!target.WriteSkinFile(name, m_ini ? m_ini->Text() : std::string(), true) || !target.LoadSkin(name))
        return false;

    // Registered windows add their current colours under their section names. A colour already in
    // the skin wins over the window's own.
    for (const SkinnableRegistry::Entry& e : windows.Entries()) {
        std::vector<std::string> seen;
        for (int i = 0; i < kMaxColorsPerWindow; ++i) {
            const char* key = e.window->GetCtrlColorName(i);
            if (!key) break;
            bool repeated = false;
            for (const std::string& s : seen) repeated = repeated || s == key;
            if (repeated) continue;
            seen.emplace_back(key);
            // The look on screen: the skin's colour, else the window's own.
            CtrlColor color = GetColor(e.name, key, kNoColor);
            if (color == kNoColor) color = e.window->GetCtrlColor(i);
            if (color != kNoColor) target.m_ini->SetValue(e.name, key, SkinColor::Format(color));
        }
    }
    if (!target.SaveColors()) return false;
    if (createdPath) *createdPath = dest;
    // createdPath is set even when some picture copy failed and false is returned.
    return ok;
}

std::string SkinManager::FormatDetails(const SkinDetails& d) {
    // AutoUpdateURL is not shown. Empty fields are skipped and values are HTML-escaped, so the
    // result can be shown as rich text.
    const std::pair<const char*, const std::string*> rows[] = {
        {"Name", &d.name},        {"Author", &d.author},           {"Version", &d.version},
        {"Email", &d.email},      {"Description", &d.description}, {"WebSite", &d.webSite}};
    std::string html;
    for (const auto& [label, value] : rows) {
        if (value->empty()) continue;
        html += "<b>";
        html += label;
        html += "</b>: ";
        html += TextFormat::HtmlEscaped(*value);
        html += "<br>";
    }
    return html;
}
