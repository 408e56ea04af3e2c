/*
 * The history window: a date filter (interval and slider), title and artist filters, a tab bar
 * choosing one of three lists, and a three-pane status bar. Filter edits restart a single-shot
 * timer, so a burst of typing ends in one RefreshNow. RefreshNow passes the filters to
 * HistoryDialogModel, queries the shown view and resets its list. The recorded-plays view is then
 * filled in pieces by a zero-interval timer, and CompleteLog reads the rest at once before a full
 * export. The static Show functions run the window modally.
 */
#include "ui/CHistoryDlg.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"
#include "ui/CHistListCtrl.h"
#include "ui/UiResources.h"

namespace {
// Returns false and shows nothing without a PrgAPI instance; otherwise it returns true whatever
// the dialog's result. prepare runs before exec, so the window opens already filtered.
bool ShowModal(QWidget* parent, const std::function<void(CHistoryDlg&)>& prepare) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api) return false;
    CHistoryDlg dlg(api, parent);
    if (prepare) prepare(dlg);
    dlg.exec();
    return true;
}
}  // namespace

bool CHistoryDlg::Show(QWidget* parent) { return ShowModal(parent, {}); }

bool CHistoryDlg::ShowArtist(QWidget* parent, const std::string& artist) {
    // The lambda holds artist by reference; it runs inside ShowModal, before this call returns.
    return ShowModal(parent, [&](CHistoryDlg& d) { d.ShowArtistHistory(artist, true); });
}

bool CHistoryDlg::ShowTrack(QWidget* parent, const std::string& title, const std::string& artist) {
    return ShowModal(parent, [&](CHistoryDlg& d) { d.ShowTrackHistory(title, artist, true); });
}

// Without an api the model gets no SQL manager and an empty text source, so its texts are the
// given fallbacks.
CHistoryDlg::CHistoryDlg(PrgAPI* api, QWidget* parent)
    : QDialog(parent),
      m_api(api),
      m_model(api ? api->GetSQLManager() : nullptr,
              api ? HistoryDialogModel::TextSource([api](int id) { return api->GetString(id); })
                  : HistoryDialogModel::TextSource()) {
    setObjectName(QStringLiteral("174"));
    setSizeGripEnabled(true);
    setMinimumSize(630, 430);
    resize(720, 520);
    setWindowIcon(UiResources::GetAppIcon());
    setFont(UiResources::GetFont(0));

    m_dateGroup = new QGroupBox(this);
    m_interval = new QComboBox(m_dateGroup);
    m_interval->setObjectName(QStringLiteral("1028"));
    // The entries start empty; ReloadStrings gives them their texts.
    for (int i = 0; i < HistoryDialogModel::kIntervalEntries; ++i) m_interval->addItem(QString());
    m_slider = new QSlider(Qt::Horizontal, m_dateGroup);
    m_slider->setObjectName(QStringLiteral("1014"));
    m_slider->setPageStep(1);
    // The range stays 0..0 until the first refresh sets it from sliderMin up to 0.
    m_slider->setRange(0, 0);
    m_description = new QLabel(m_dateGroup);
    m_description->setObjectName(QStringLiteral("1030"));
    for (auto& l : m_labels) l = new QLabel(this);
    {
        auto* g = new QGridLayout(m_dateGroup);
        g->addWidget(m_labels[0], 0, 0);
        g->addWidget(m_interval, 0, 1);
        g->addWidget(m_labels[1], 1, 0);
        g->addWidget(m_slider, 1, 1);
        g->addWidget(m_labels[2], 2, 0);
        g->addWidget(m_description, 2, 1);
        g->setColumnStretch(1, 1);
    }
    m_textGroup = new QGroupBox(this);
    m_title = new QLineEdit(m_textGroup);
    m_title->setObjectName(QStringLiteral("1032"));
    m_title->setMaxLength(HistoryDialogModel::kMaxText);
    m_artist = new QLineEdit(m_textGroup);
    m_artist->setObjectName(QStringLiteral("1031"));
    m_artist->setMaxLength(HistoryDialogModel::kMaxText);
    m_reset = new QPushButton(m_textGroup);
    m_reset->setObjectName(QStringLiteral("1033"));
    m_reset->setAutoDefault(false);
    m_reset->hide();
    {
        auto* g = new QGridLayout(m_textGroup);
        g->addWidget(m_labels[3], 0, 0);
        g->addWidget(m_title, 0, 1);
        g->addWidget(m_labels[4], 1, 0);
        g->addWidget(m_artist, 1, 1);
        g->addWidget(m_reset, 2, 1, Qt::AlignRight);
        g->setColumnStretch(1, 1);
    }

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("1026"));
    m_tabs->setExpanding(false);
    for (int v = 0; v < HistoryDialogModel::kViewCount; ++v) {
        m_tabs->addTab(QString());
        m_lists[v] = new CHistListCtrl(m_model, v, this);
        // Only the first view's list is shown until a refresh picks the current one.
        m_lists[v]->setVisible(v == 0);
        connect(m_lists[v], &CHistListCtrl::commandRequested, this, [this](int c) { RunCommand(c); });
        // Sorting reads the whole play log: its count follows.
        connect(m_lists[v]->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, v] {
            if (v == CurrentView())
                m_panes[1]->setText(QString::fromStdString(m_model.RecordsText(m_model.RowCount(v))));
        });
    }

    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    for (auto& p : m_panes) {
        p = new QLabel(m_status);
        p->setMinimumWidth(150);
        m_status->addWidget(p);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(m_dateGroup, 3);
    top->addWidget(m_textGroup, 2);
    layout->addLayout(top);
    layout->addWidget(m_tabs);
    for (auto* l : m_lists) layout->addWidget(l, 1);
    layout->addWidget(m_status);

    m_timer.setSingleShot(true);
    m_timer.setInterval(HistoryDialogModel::kRefreshDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &CHistoryDlg::RefreshNow);
    // Between pieces the window handles its events: each piece is a few milliseconds.
    m_logFill.setInterval(0);
    connect(&m_logFill, &QTimer::timeout, this, &CHistoryDlg::FillLog);
    connect(m_interval, &QComboBox::currentIndexChanged, this, &CHistoryDlg::ScheduleRefresh);
    connect(m_slider, &QSlider::valueChanged, this, &CHistoryDlg::ScheduleRefresh);
    connect(m_title, &QLineEdit::textChanged, this, &CHistoryDlg::ScheduleRefresh);
    connect(m_artist, &QLineEdit::textChanged, this, &CHistoryDlg::ScheduleRefresh);
    connect(m_tabs, &QTabBar::currentChanged, this, &CHistoryDlg::RefreshNow);
    connect(m_reset, &QPushButton::clicked, this, &CHistoryDlg::ResetFilters);

    // The texts are set before the first refresh, which copies the current tab's text into the
    // first status pane.
    ReloadStrings();
    m_model.LoadFirstPlay(DbDateTime::Now());
    RefreshNow();
}

CHistoryDlg::~CHistoryDlg() = default;

void CHistoryDlg::ReloadStrings() {
    setWindowTitle(QString::fromStdString(m_model.Text(150, "History")));
    for (int i = 0; i < HistoryDialogModel::kIntervalEntries; ++i) {
        static const char* const fallbacks[] = {"All Time", "Years",   "Months",  "Days",
                                                "365 Days", "30 Days", "10 Days", "24 Hours"};
        // fallbacks has eight entries, so kIntervalEntries must not exceed eight.
        m_interval->setItemText(i, QString::fromStdString(m_model.Text(HistoryDialogModel::IntervalTextId(i), fallbacks[i])));
    }
    static const std::pair<int, const char*> labels[] = {
        {279, "Time Interval"}, {281, "TimeSlider"}, {283, "Active"}, {285, "Title"}, {286, "Artist"}};
    // The five labels match m_labels by index: three in the date group, two in the text group.
    for (size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setText(QString::fromStdString(m_model.Text(labels[i].first, labels[i].second)));
    m_dateGroup->setTitle(QString::fromStdString(m_model.Text(288, "Date Filter")));
    m_textGroup->setTitle(QString::fromStdString(m_model.Text(284, "Text Filters")));
    m_reset->setText(QStringLiteral("Reset Filters"));
    static const std::pair<int, const char*> tabs[] = {
        {271, "Recorded History"}, {272, "Top Songs"}, {273, "Top Artists"}};
    for (int v = 0; v < HistoryDialogModel::kViewCount; ++v)
        m_tabs->setTabText(v, QString::fromStdString(m_model.Text(tabs[v].first, tabs[v].second)));
    for (CHistListCtrl* list : m_lists)
        if (list) list->ReloadStrings();
}

// currentIndex is -1 when the bar has no tab; that maps to view 0.
int CHistoryDlg::CurrentView() const { return std::max(0, m_tabs->currentIndex()); }

// Each call restarts the timer, so the refresh runs kRefreshDelayMs after the last edit.
void CHistoryDlg::ScheduleRefresh() { m_timer.start(); }

void CHistoryDlg::RefreshNow() {
    m_timer.stop();
    // A pending delayed refresh and any log fill belong to the previous query and are dropped.
    m_logFill.stop();
    ++m_refreshes;
    QElapsedTimer& clock = m_refreshClock;
    // The clock is a member, so FillLog and CompleteLog report the time from the start of this
    // refresh, pieces included.
    clock.start();
    m_model.SetInterval(m_interval->currentIndex());
    m_model.SetPosition(m_slider->value());
    const HistoryDialogModel::WindowState w = m_model.UpdateWindow(DbDateTime::Now());
    {
        // Setting the slider is not a change by the user.
        const QSignalBlocker block(m_slider);
        m_slider->setRange(w.sliderMin, 0);
        // The model's position replaces the user's, so a value it adjusts shows on the slider.
        m_slider->setValue(w.position);
        m_slider->setEnabled(w.sliderEnabled);
    }
    m_description->setText(QString::fromStdString(w.description));
    m_model.SetTexts(m_title->text().toStdString(), m_artist->text().toStdString());
    const int view = CurrentView();
    m_model.Query(view);
    // Only the shown view is queried and reset; a hidden list keeps older rows until a tab change,
    // which also refreshes.
    for (int v = 0; v < HistoryDialogModel::kViewCount; ++v) {
        if (v == view) m_lists[v]->Reset();
        m_lists[v]->setVisible(v == view);
    }
    m_panes[0]->setText(m_tabs->tabText(view));
    m_panes[1]->setText(QString::fromStdString(m_model.RecordsText(m_model.RowCount(view))));
    m_panes[2]->setText(QString::fromStdString(m_model.TimeText(clock.elapsed())));
    // Only the recorded-plays view is filled in pieces, and only while the model has more to read.
    if (view == HistoryDialogModel::ViewLog && !m_model.LogComplete()) m_logFill.start();
}

void CHistoryDlg::FillLog() {
    constexpr int kPiece = 4000;
    const int view = HistoryDialogModel::ViewLog;
    // Stops once the user switches tabs or the log is read to its end.
    if (CurrentView() != view || m_model.LogComplete()) {
        m_logFill.stop();
        return;
    }
    // The window shows first, then its rows follow.
    if (!windowHandle() || !windowHandle()->isExposed()) {
        // Before the window is exposed, the timer waits 20 ms between checks instead of spinning
        // at 0.
        m_logFill.setInterval(20);
        return;
    }
    m_logFill.setInterval(0);
    m_lists[view]->AppendLog(m_model.ReadMoreLog(kPiece));
    m_panes[1]->setText(QString::fromStdString(m_model.RecordsText(m_model.RowCount(view))));
    // The elapsed time is shown only after the last piece, so it covers the whole fill.
    if (m_model.LogComplete()) {
        m_logFill.stop();
        m_panes[2]->setText(QString::fromStdString(m_model.TimeText(m_refreshClock.elapsed())));
    }
}

void CHistoryDlg::CompleteLog() {
    const int view = HistoryDialogModel::ViewLog;
    // Does nothing when every row is already read; otherwise the piece fill stops and the rest is
    // asked for with a count of 0.
    if (m_model.LogComplete()) return;
    m_logFill.stop();
    m_lists[view]->AppendLog(m_model.ReadMoreLog(0));
    m_panes[1]->setText(QString::fromStdString(m_model.RecordsText(m_model.RowCount(view))));
    m_panes[2]->setText(QString::fromStdString(m_model.TimeText(m_refreshClock.elapsed())));
}

void CHistoryDlg::SetTextsQuietly(const std::string& title, const std::string& artist) {
    // The blockers keep these edits from scheduling a delayed refresh; the caller refreshes once.
    const QSignalBlocker b1(m_title), b2(m_artist);
    m_title->setText(QString::fromStdString(title));
    m_artist->setText(QString::fromStdString(artist));
}

void CHistoryDlg::ShowArtistHistory(const std::string& artist, bool selectFirstTab) {
    ShowTrackHistory(std::string(), artist, selectFirstTab);
}

void CHistoryDlg::ShowTrackHistory(const std::string& title, const std::string& artist, bool selectFirstTab) {
    SetTextsQuietly(title, artist);
    if (selectFirstTab) {
        // Blocked so the tab change does not refresh before the new texts are in place.
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(HistoryDialogModel::ViewLog);
    }
    RefreshNow();
}

void CHistoryDlg::ResetFilters() {
    // Clears both texts, puts the interval on its first entry and the slider at 0, with one
    // refresh for all.
    SetTextsQuietly({}, {});
    {
        const QSignalBlocker b1(m_interval), b2(m_slider);
        m_interval->setCurrentIndex(0);
        m_slider->setValue(0);
    }
    RefreshNow();
}

// Panes outside 0..2 give an empty string.
QString CHistoryDlg::StatusText(int pane) const { return pane >= 0 && pane < 3 ? m_panes[pane]->text() : QString(); }

bool CHistoryDlg::AskExportFile(std::string& path) {
    static const char* const filter = "Xml Files (*.xml)|*.xml|All Files (*.*)|*.*||";
    // The application's file chooser is used when it exists, with its own filter format; otherwise
    // a Qt save dialog. path is written only when a file is chosen.
    if (AppUserInterface* ui = PrgAPI::GetUserInterface()) return ui->ChooseFile(true, "xml", filter, path);
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setNameFilters({QStringLiteral("Xml Files (*.xml)"), QStringLiteral("All Files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().first().toStdString();
    return true;
}

bool CHistoryDlg::RunCommand(int command) {
    const int view = CurrentView();
    const std::vector<int> rows = m_lists[view]->SelectedRows();
    // Commands the selected-row count disables do nothing and return false.
    if (!HistoryDialogModel::CommandEnabled(command, static_cast<int>(rows.size()))) return false;
    switch (command) {
    case HistoryDialogModel::CMD_Play:
    case HistoryDialogModel::CMD_Enqueue:
        // Playing, enqueuing and opening folders are refused on the top-artists view and without
        // an api.
        return m_api && view != HistoryDialogModel::ViewArtists &&
               m_model.PlayRows(*m_api, view, rows, command == HistoryDialogModel::CMD_Enqueue);
    case HistoryDialogModel::CMD_OpenFolder:
        return m_api && view != HistoryDialogModel::ViewArtists && m_model.OpenFolder(*m_api, view, rows);
    case HistoryDialogModel::CMD_ExportSelected:
    case HistoryDialogModel::CMD_ExportAll: {
        std::string path;
        // The file is asked for first, so a cancel neither reads nor exports anything.
        if (!AskExportFile(path)) return false;
        // A full export of recorded plays first reads the rows not yet filled in, so the file
        // holds every play.
        if (command == HistoryDialogModel::CMD_ExportAll && view == HistoryDialogModel::ViewLog) CompleteLog();
        const bool ok = m_model.Export(view, path, command == HistoryDialogModel::CMD_ExportAll ? nullptr : &rows);
        if (!ok && m_api) m_api->NotifyUserById(227, 0, 1);  // "Operation Failed"
        return ok;
    }
    case HistoryDialogModel::CMD_Delete: {
        if (view != HistoryDialogModel::ViewLog) return false;
        const bool ok = m_model.DeleteRows(rows);
        // The list is refreshed even when deleting fails, so it shows what the database now holds.
        RefreshNow();
        return ok;
    }
    case HistoryDialogModel::CMD_ShowHistory: {
        std::string title, artist;
        // Uses the first selected row, which is the lowest since SelectedRows sorts; the artists
        // view filters by artist alone, with the title cleared.
        if (!m_model.HistoryTarget(view, rows.front(), title, artist)) return false;
        if (view == HistoryDialogModel::ViewArtists)
            ShowArtistHistory(artist, true);
        else
            ShowTrackHistory(title, artist, true);
        return true;
    }
    default: return false;
    }
}

void CHistoryDlg::keyPressEvent(QKeyEvent* event) {
    // Enter never closes the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    // Other keys, Escape among them, keep QDialog's handling.
    QDialog::keyPressEvent(event);
}
