#pragma once
// What PrgAPI needs from the desktop program: message boxes, the progress window and the
// desktop's services (clipboard, file manager, file choosers). The core runs without one
// (tests, the command-line program): questions then get their default answer, progress is
// only logged and the desktop services report failure.
#include <functional>
#include <string>
#include <vector>

struct AlbumProperties;
struct ArtistProperties;
struct MultipleTrackProperties;
struct TrackProperties;

// The program's dialogs that the core asks the desktop program to show.
enum class AppDialog { About, History, Games, AdvancedSearch, Options, Collections, Skins, Languages };

class AppUserInterface {
public:
    virtual ~AppUserInterface() = default;
    // type and result: the PrgAPI::MB_* and PrgAPI::ID* values.
    virtual int MessageBox(const std::string& text, const std::string& caption, int type) = 0;
    // The same with a "Help" link that opens the guide at the topic (the box stays open).
    virtual int MessageBoxWithHelp(const std::string& text, const std::string& caption, int type,
                                   const std::string& helpTopic) {
        (void)helpTopic;
        return MessageBox(text, caption, type);
    }
    // With an empty title and text the window hides. fraction 0..1. onCancel (may be
    // empty) is called when the user cancels.
    virtual void ShowProgress(const std::string& title, const std::string& text, float fraction,
                              std::function<void()> onCancel) = 0;
    virtual void DestroyProgress() = 0;
    // Release the shared fonts and icons (shut-down).
    virtual void ReleaseFonts() {}
    virtual void ReleaseIcons() {}

    // ---- The desktop ----
    // True when the desktop draws its windows dark (a first start then takes a dark skin).
    virtual bool DesktopIsDark() const { return false; }
    virtual bool SetClipboardText(const std::string& text) { (void)text; return false; }
    // Files, as a file manager would copy them.
    virtual bool SetClipboardFiles(const std::vector<std::string>& paths) { (void)paths; return false; }
    // Opens the file with the user's application for it.
    virtual bool OpenWithDefaultApp(const std::string& path) { (void)path; return false; }
    // Opens the address (file://, http, https) in the desktop's browser.
    virtual bool OpenUrl(const std::string& url) { (void)url; return false; }
    // Opens the file manager with the file selected (or its folder).
    virtual bool ShowInFileManager(const std::string& path) { (void)path; return false; }
    // A folder chosen by the user, starting at `start`; false when cancelled.
    virtual bool ChooseFolder(const std::string& title, const std::string& start, std::string& folder) {
        (void)title, (void)start, (void)folder;
        return false;
    }
    // The mini player: shown or hidden as option MiniPlayer/"Behaviour" says (show: the
    // caller's wish where the option leaves it to the caller), its options applied.
    virtual void UpdateMiniPlayer(bool show) { (void)show; }
    // The mini player, when it exists, writes its settings (its place on the screen).
    virtual void SaveMiniPlayerSettings() {}
    // A file to open (save false) or to write (save true) with that extension; false when cancelled.
    virtual bool ChooseFile(bool save, const std::string& extension, const std::string& filter, std::string& path) {
        (void)save, (void)extension, (void)filter, (void)path;
        return false;
    }
    // One of the program's dialogs, with the main window as parent (modal ones return when
    // closed); false when the dialog cannot be shown.
    virtual bool ShowDialog(AppDialog which) { (void)which; return false; }
    // A line of text from the user (`text` holds the proposal); false when cancelled.
    virtual bool InputText(const std::string& title, const std::string& prompt, std::string& text) {
        (void)title, (void)prompt, (void)text;
        return false;
    }

    // ---- Property sheets ----
    // The sheet edits the data in place; true when the user pressed OK. The action
    // manager fills the data and applies what changed.
    virtual bool EditTrackProperties(TrackProperties& props) { (void)props; return false; }
    virtual bool EditMultipleTrackProperties(MultipleTrackProperties& props) { (void)props; return false; }
    virtual bool EditArtistProperties(ArtistProperties& props) { (void)props; return false; }
    virtual bool EditAlbumProperties(AlbumProperties& props) { (void)props; return false; }
};
