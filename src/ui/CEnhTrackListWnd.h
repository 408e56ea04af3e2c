#pragma once
// The track list with its quick-search box, the "Play" and "Enqueue" buttons for every
// listed track and the title line above the rows.
#include <string>

#include <QPalette>
#include <QTimer>
#include <QWidget>

#include "app/HMCtrlStrings.h"

#include "appearance/CtrlColorSet.h"

class CMainListCtrl;
class PrgAPI;
class QLabel;
class QLineEdit;
class QPushButton;

class CEnhTrackListWnd : public QWidget, public ICtrlColors, public HMCtrlStrings {
    Q_OBJECT
public:
    // The container shows `list` and takes it as its child.
    CEnhTrackListWnd(CMainListCtrl* list, PrgAPI* api, QWidget* parent = nullptr);

    CMainListCtrl* List() { return m_list; }
    // The search cue and the two buttons in the current language.
    void ReloadStrings() override;
    // The title line; texts between "<s>" and "</s>" are emphasised.
    void SetTitle(const std::string& title);
    QString TitleHtml() const;
    QLineEdit* SearchBox() { return m_search; }
    // What the search timer does (500 ms after the last edit).
    void RunSearch();
    // "<s>x</s>" to emphasised rich text, everything else shown as it stands.
    static QString ToRichText(const std::string& title);

    // Skin colours of the title line; a colour left unset keeps the style's own. The
    // shadow colour is kept for skins but not drawn.
    enum ColorIndex { COL_Bk, COL_Text, COL_TextTitle, COL_TextTitleSh };
    void SetCtrlColor(int index, CtrlColor color) override { m_colors.SetCtrlColor(index, color); }
    CtrlColor GetCtrlColor(int index) const override { return m_colors.GetCtrlColor(index); }
    const char* GetCtrlColorName(int index) const override { return m_colors.GetCtrlColorName(index); }
    QLabel* TitleLabel() { return m_title; }

signals:
    // The main window plays (1010) or enqueues (1011) every listed track.
    void playAll();
    void enqueueAll();

private:
    std::string Str(int id, const char* fallback) const;
    void ApplyColors();
    // The title as rich text, its emphasised parts in the skin's title colour.
    QString ColoredTitle() const;

    CMainListCtrl* m_list;
    PrgAPI* m_api;
    QLineEdit* m_search;
    QLabel* m_title;
    QPushButton* m_play;
    QPushButton* m_enqueue;
    QTimer m_searchTimer;
    CtrlColorSet m_colors;
    QPalette m_titleStyle;  // the title line's look before any skin
    std::string m_titleText;
};
