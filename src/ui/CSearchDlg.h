#pragma once
// The search window: five pages of search (quick, by field, latest additions, best or
// worst rated, full text) above a track list of its own — or, for the full-text page,
// the list of full-text results — and a status bar with the count and the time taken.
// Made once and kept: closing or Escape only hides it, so it keeps its state.
#include <QDialog>
#include <array>
#include <string>

#include "app/HMCtrlStrings.h"
#include "ui/SearchDialogModel.h"

class CFullTextListCtrl;
class CMainListCtrl;
class PrgAPI;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStatusBar;
class QTabWidget;

class CSearchDlg : public QDialog, public HMCtrlStrings {
    Q_OBJECT
public:
    // The program's search window, made on the first call (centred on `parent`, which
    // owns it) and then shown and activated. False without the program's services.
    static bool Show(QWidget* parent);
    // The window made by Show, or null.
    static CSearchDlg* Existing();

    explicit CSearchDlg(PrgAPI* api, QWidget* parent = nullptr);
    ~CSearchDlg() override;

    // Runs the search of the current page and shows its results and status.
    void Search();
    // What the pages hold now.
    SearchDialogModel::Request CurrentRequest() const;
    void ReloadStrings() override;

    QTabWidget* Sheet() const { return m_sheet; }
    CMainListCtrl* ResultsList() const { return m_list; }
    CFullTextListCtrl* FullTextList() const { return m_fullList; }
    // Status bar pane 0..2.
    QString StatusText(int pane) const;

    // The pages' controls (for the window's users and tests).
    QLineEdit* QuickText() const { return m_quickText; }
    QRadioButton* MediaRadio(int media) const { return m_media[media]; }
    QLineEdit* FieldEdit(int index) const { return m_fields[index]; }  // artist, album, title, location
    QDateEdit* SinceEdit() const { return m_since; }
    QSlider* RatingSlider() const { return m_rating; }
    QLabel* RatingLabel() const { return m_ratingLabel; }
    QLineEdit* FullText() const { return m_fullText; }
    QRadioButton* InfoRadio(int choice) const { return m_info[choice]; }
    QPushButton* SearchButton(int tab) const { return m_buttons[tab]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildPages();
    void Arrange();
    void OnTabChanged(int tab);
    std::string Str(int id, const char* fallback) const;

    PrgAPI* m_api;
    QTabWidget* m_sheet = nullptr;
    CMainListCtrl* m_list = nullptr;
    CFullTextListCtrl* m_fullList = nullptr;
    QStatusBar* m_status = nullptr;
    std::array<QLabel*, 3> m_panes{};

    QLineEdit* m_quickText = nullptr;
    std::array<QRadioButton*, 3> m_media{};
    QGroupBox* m_mediaGroup = nullptr;
    std::array<QLineEdit*, 4> m_fields{};
    std::array<QLabel*, 4> m_fieldLabels{};
    QDateEdit* m_since = nullptr;
    QLabel* m_sinceLabel = nullptr;
    QSlider* m_rating = nullptr;
    QLabel* m_ratingLabel = nullptr;
    QLineEdit* m_fullText = nullptr;
    std::array<QRadioButton*, 3> m_info{};
    QGroupBox* m_infoGroup = nullptr;
    std::array<QLabel*, 5> m_infoTexts{};  // the page's explanation (none on tab 1)
    std::array<QPushButton*, 5> m_buttons{};
    // Pages shown at least once: a page runs the search when it comes back.
    std::array<bool, SearchDialogModel::kTabCount> m_activated{};
};
