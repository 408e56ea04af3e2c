#pragma once
// Finds the installed skins, loads the chosen one, answers the colour requests of the
// skinnable windows, and exports the current look as a new skin.
//
// A skin is a folder holding "colors.ini" (name compared without regard to case) and any
// other files of the skin (pictures). Skins live in two places: the skins folder (in the home
// folder, writable) and the installed skins folder (read-only, shipped with the program). A
// skin of the skins folder overrides an installed one of the same folder name.
//
// Everything read from a skin is outside input: names that would leave a folder are refused,
// colour texts are checked strictly, and only regular files of bounded size are read.
#include "appearance/ICtrlColors.h"
#include "appearance/SkinDetails.h"

#include <memory>
#include <string>
#include <vector>

class AppSettings;
class IniFile;
class SkinnableRegistry;

class SkinManager {
public:
    static constexpr const char* ColorsFileName = "colors.ini";
    // The name WriteSkinFile gives a new colours file.
    static constexpr const char* NewColorsFileName = "Colors.ini";
    // Colours files beyond this size are not skins.
    static constexpr long long MaxColorsFileBytes = 1 << 20;
    // Skin files beyond this size are not copied by ExportSkin.
    static constexpr long long MaxCopiedFileBytes = 64LL << 20;
    // Section of "colors.ini" that names a skin's pictures: key = picture name, value = a
    // file name relative to the skin's folder.
    static constexpr const char* PicturesSection = "Pictures";
    // The shipped skin a first start takes on a dark desktop: the default skin's bright
    // orange would clash with a dark desktop's own grey-blue windows around it.
    static constexpr const char* DarkDesktopSkinName = "Midnight";

    SkinManager();
    ~SkinManager();
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    // The writable skins folder. False (and nothing changed) when the folder does not exist;
    // a missing "/" is appended.
    bool SetSkinsFolder(const std::string& path);
    const std::string& GetSkinsFolder() const { return m_skinsFolder; }
    // The read-only folder of the skins installed with the program, searched after the skins
    // folder. False when it does not exist (it is then not used).
    bool SetInstalledSkinsFolder(const std::string& path);

    // The start-up choice: the named skin, else "Default", else the built-in default written
    // as "Default" into the skins folder (replacing its colours file) and loaded from there;
    // when even that cannot be written, the built-in colours are used from memory.
    void LoadStartSkin(const std::string& skinName);
    // LoadStartSkin with the chosen skin of the settings (General/"Skin"). With none chosen
    // yet (a first start) the desktop decides: DarkDesktopSkinName on a dark one, else "Default".
    void LoadStartSkin(AppSettings& settings, bool darkDesktop = false);
    // Remembers the current skin as General/"Skin".
    bool SaveSkinSetting(AppSettings& settings) const;

    // Makes the skin in that folder current. False (current skin kept) when the name is not a
    // plain folder name or its colours file cannot be read.
    bool LoadSkin(const std::string& folderName);
    bool HasSkin() const { return m_ini != nullptr; }
    // Details of the current skin (empty without one).
    const SkinDetails& GetCurrentSkin() const { return m_current; }
    // The folder name to remember as the chosen skin ("Default" without one).
    std::string GetCurrentSkinName() const;
    // The current skin's folder; "" when there is none or the colours come from memory.
    std::string GetSkinPath() const { return m_current.path; }

    // The colour the current skin gives section/key, or defaultColor when there is no skin,
    // no such key, or the value is not a colour (logged "@1Invalid Color Value: '%s'\r\n").
    CtrlColor GetColor(const std::string& section, const std::string& key, CtrlColor defaultColor) const;
    // Writes the colour into the current skin's file. False without a skin, for kNoColor,
    // or when the file cannot be written (the colour then stays only in memory).
    bool SetColor(const std::string& section, const std::string& key, CtrlColor color);

    // Full path of the current skin's picture `name` (PicturesSection), or "" when the skin
    // names none, the file is missing or not a picture, or its path would leave the skin's folder.
    std::string GetPicturePath(const std::string& name) const;

    // Every skin of the folders, sorted by folder name; a skins-folder skin hides an installed
    // one of the same folder name.
    void EnumerateSkins(std::vector<SkinDetails>& out) const;

    // Writes text (bytes unchanged) as the colours file of that folder in the skins folder,
    // creating the folder. With overwrite false, fails when the skin already has a colours file.
    bool WriteSkinFile(const std::string& folderName, const std::string& text, bool overwrite);

    // Gives each colour of the window the current skin's colour of the same name in the
    // window's section; colours the skin lacks or has wrong are left alone.
    void ApplySkin(ICtrlColors* window, const std::string& section) const;
    // ApplySkin for every registered window, in registration order.
    void ApplySkinToAll(const SkinnableRegistry& windows) const;

    // Exports the current look as a new skin in a new sub-folder of `folder` ("newskin", or
    // "newskin2", ... when taken): the current skin's files, its colours file, and the colour
    // of every colour name of every registered window. createdPath gets the new folder.
    bool ExportSkin(const std::string& folder, const SkinnableRegistry& windows, std::string* createdPath = nullptr);

    // The skins page's description of a skin: "<b>%s</b>: %s<br>" lines of the non-empty
    // details, with the values' HTML special characters escaped.
    static std::string FormatDetails(const SkinDetails& details);
    // True for a name that stays one folder below its parent: not empty, not "." or "..",
    // without "/" or "\\" or control characters.
    static bool IsValidFolderName(const std::string& name);

private:
    // Full path of the skin's folder in the first folder that holds it as a skin; "" if none.
    std::string FindSkin(const std::string& folderName) const;
    bool ReadSkinFile(const std::string& skinFolder, IniFile& ini, std::string* colorsPath) const;
    static void ReadDetails(const IniFile& ini, const std::string& folderName, SkinDetails& out);
    void LoadBuiltInSkin();
    bool SaveColors();

    std::string m_skinsFolder;
    std::string m_installedFolder;
    std::unique_ptr<IniFile> m_ini;
    std::string m_colorsPath;  // "" for the built-in colours in memory
    SkinDetails m_current;
};
