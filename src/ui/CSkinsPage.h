#pragma once
// The skins page: the installed skins by display name (the current one selected), the
// selected skin's details, "Download" (the page the settings name for it, hidden when
// none is set), "Help" (the guide's page on skins) and "Create", which exports the current
// look as a new skin.
// Apply (OK) switches to the selected skin; the logic is SkinsPageModel's.
#include <QWidget>

#include "appearance/SkinsPageModel.h"

class QComboBox;
class QTextBrowser;

class CSkinsPage : public QWidget {
    Q_OBJECT
public:
    explicit CSkinsPage(QWidget* parent = nullptr);

    // OK: loads the selected skin when it is another one, applies it to every window and
    // stores the choice (General/"Skin"). True when the skin changed.
    bool Apply();
    SkinsPageModel& Model() { return m_model; }

private:
    void OnSelected(int index);
    void OnCreate();

    SkinsPageModel m_model;
    QComboBox* m_list;
    QTextBrowser* m_details;
};
