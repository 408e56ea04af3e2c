#pragma once
// The languages page: the installed languages (the built-in one first, the current one
// selected), the selected language's information and translation statistics, and a button
// that writes a translation template. Apply (OK) makes the selected language current; the
// logic is LanguagesPageModel's.
#include <QWidget>

#include "ui/LanguagesPageModel.h"

class QListWidget;
class QTextBrowser;

class CLanguagesPage : public QWidget {
    Q_OBJECT
public:
    explicit CLanguagesPage(QWidget* parent = nullptr);

    // True when the language changed (every window has reloaded its texts).
    bool Apply();
    LanguagesPageModel& Model() { return m_model; }

private:
    void OnSelected(int row);

    LanguagesPageModel m_model;
    QListWidget* m_list;
    QTextBrowser* m_details;
};
