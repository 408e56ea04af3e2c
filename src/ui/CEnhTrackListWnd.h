#pragma once
// The track list with its quick-search box, the "Play" and "Enqueue" buttons for every
// listed track and the title line above the rows.
#include <QTimer>
#include <QWidget>

class CMainListCtrl;
class PrgAPI;
class QLabel;
class QLineEdit;
class QPushButton;

class CEnhTrackListWnd : public QWidget {
    Q_OBJECT
public:
    // The container shows `list` and takes it as its child.
    CEnhTrackListWnd(CMainListCtrl* list, PrgAPI* api, QWidget* parent = nullptr);

    CMainListCtrl* List() { return m_list; }
    // The title line; texts between "<s>" and "</s>" are emphasised.
    void SetTitle(const std::string& title);
    QString TitleHtml() const;
    QLineEdit* SearchBox() { return m_search; }
    // What the search timer does (500 ms after the last edit).
    void RunSearch();
    // "<s>x</s>" to emphasised rich text, everything else shown as it stands.
    static QString ToRichText(const std::string& title);

signals:
    // The main window plays (1010) or enqueues (1011) every listed track.
    void playAll();
    void enqueueAll();

private:
    std::string Str(int id, const char* fallback) const;

    CMainListCtrl* m_list;
    PrgAPI* m_api;
    QLineEdit* m_search;
    QLabel* m_title;
    QPushButton* m_play;
    QPushButton* m_enqueue;
    QTimer m_searchTimer;
};
