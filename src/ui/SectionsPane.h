#pragma once
// The main window's pane of the section tree: the tree under a caption whose texts
// take turns (title, filter, mode), and the button that opens the tree's options menu.
#include "app/HMCtrlStrings.h"
#include "ui/CHarmoriaPane.h"

class CMainTreeCtrl;
class PrgAPI;
class QMenu;
class QToolButton;

class SectionsPane : public CHarmoriaPane, public HMCtrlStrings {
    Q_OBJECT
public:
    // The pane shows `tree` and takes it as its child.
    SectionsPane(CMainTreeCtrl* tree, PrgAPI* api, const QString& title, QWidget* parent = nullptr);

    CMainTreeCtrl* Tree() { return m_tree; }
    // The options menu, marked for the tree's current settings (the caller owns it).
    QMenu* BuildOptionsMenu();
    // Carries out a command of the options menu; false when it is not one.
    bool RunOptionsCommand(int command);
    // The caption's texts: the title, "Filter: ..." and "Mode: ...".
    std::vector<QString> CaptionTexts() const;
    // The options button and the caption in the new language.
    void ReloadStrings() override;

private:
    std::string Str(int id, const char* fallback) const;

    CMainTreeCtrl* m_tree;
    PrgAPI* m_api;
    QString m_title;
    QToolButton* m_options;
};
