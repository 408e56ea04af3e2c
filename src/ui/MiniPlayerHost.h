#pragma once
// Owns the mini player window for the application: creates it on the first request to
// show it (registered as the skinnable window "MiniPlayer"), shows or hides it as the
// option MiniPlayer/"Behaviour" decides, and applies its options. The action manager's
// UpdateMiniPlayerOptions comes here through the user interface.
#include <functional>

class CMiniPlayerDlg;
class PrgAPI;

class MiniPlayerHost {
public:
    explicit MiniPlayerHost(PrgAPI* api) : m_api(api) {}
    ~MiniPlayerHost();
    MiniPlayerHost(const MiniPlayerHost&) = delete;
    MiniPlayerHost& operator=(const MiniPlayerHost&) = delete;

    // showFlag: the caller's wish (behaviour 4); mainHiddenOrMinimised: the main window's
    // state (behaviour 1).
    void Update(bool showFlag, bool mainHiddenOrMinimised);
    // Destroys the window (it stores its position); a later Update makes a new one.
    void Destroy();
    // The window, when it exists, writes its settings.
    void SaveSettings();
    CMiniPlayerDlg* Get() const { return m_dlg; }
    // Where the window's application commands go (show main window, exit, options...).
    void SetAppCommandHandler(std::function<void(int)> handler) { m_onAppCommand = std::move(handler); }

private:
    PrgAPI* m_api;
    CMiniPlayerDlg* m_dlg = nullptr;
    std::function<void(int)> m_onAppCommand;
};
