/*
 * Provides a single non-modal search window, reused across calls through a static guarded pointer.
 * It has five tab pages whose fields together form a SearchDialogModel::Request. Search runs the
 * request against the SQL manager and fills either the main list or the full-text list, showing
 * only the list that fits the tab. It then writes the tab name, result count and elapsed time into
 * the three status panes. Layout is by hand in Arrange, rerun on every resize. Returning to a tab
 * that was visited before searches it again.
 */
#include "ui/CSearchDlg.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/PrgAPI.h"
#include "ui/CFullTextListCtrl.h"
#include "ui/CMainListCtrl.h"
#include "ui/UiResources.h"

namespace {

// QPointer becomes null once the dialog is destroyed, so Show then builds a new one.
QPointer<CSearchDlg>& TheWindow() {
    static QPointer<CSearchDlg> window;
    return window;
}

QDate ToQDate(const DbDateTime& d) { return QDate(d.year, d.month, d.day); }

DbDateTime FromQDate(const QDate& d) {
    DbDateTime t;
    t.year = static_cast<uint16_t>(d.year());
    t.month = static_cast<uint16_t>(d.month());
    t.day = static_cast<uint16_t>(d.day());
    // QDate counts Monday as 1 through Sunday as 7, and the modulo maps Sunday to 0. For example,
    // Saturday 6 stays 6 and Sunday 7 becomes 0.
    t.dayOfWeek = static_cast<uint16_t>(d.dayOfWeek() % 7);
    return t;
}

// The sheet is 150 pixels high: the pages' layouts keep their margins small.
template <class L>
L* Compact(L* layout, int vertical = 4) {
    layout->setContentsMargins(6, vertical, 6, vertical);
    layout->setSpacing(4);
    return layout;
}

// Every text box is capped at the model's maximum text length.
QLineEdit* NewEdit(QWidget* parent, const char* id) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(id));
    e->setMaxLength(SearchDialogModel::kMaxText);
    return e;
}

}  // namespace

// Returns false only when no program API exists. The window is centred on the parent's top-level
// frame only when it is first created; later calls keep its position.
bool CSearchDlg::Show(QWidget* parent) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api) return false;
    QPointer<CSearchDlg>& window = TheWindow();
    if (!window) {
        window = new CSearchDlg(api, parent);
        if (parent) {
            const QRect host = parent->window()->frameGeometry();
            window->move(host.center() - QPoint(window->width() / 2, window->height() / 2));
        }
    }
    // A minimized window has to be restored before it can be raised.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
    return true;
}

CSearchDlg* CSearchDlg::Existing() { return TheWindow().data(); }

// The api pointer may be null; every use below checks it.
CSearchDlg::CSearchDlg(PrgAPI* api, QWidget* parent) : QDialog(parent), m_api(api) {
    setObjectName(QStringLiteral("172"));
    setModal(false);
    setSizeGripEnabled(true);
    setMinimumSize(700, 250);
    resize(760, 520);
    setWindowIcon(UiResources::GetAppIcon());
    setFont(UiResources::GetFont(0));

    // The pages are built before the lists, and ReloadStrings runs only after both lists exist,
    // because it also reloads the full-text list's strings.
    m_sheet = new QTabWidget(this);
    BuildPages();

    m_list = new CMainListCtrl(api ? api->GetSQLManager() : nullptr, api, api ? api->GetAppSettings() : nullptr,
                               "SEARCHLIST", this);
    m_fullList = new CFullTextListCtrl(api, this);
    m_fullList->hide();

    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_panes[i] = new QLabel(m_status);
        m_panes[i]->setFixedWidth(200);
        m_status->addWidget(m_panes[i]);
    }

    // The dialog opens on "All", ten days back and the first page.
    m_media[SearchDialogModel::MediaAll]->setChecked(true);
    m_info[SearchDialogModel::InfoLyrics]->setChecked(true);
    m_since->setDate(ToQDate(SearchDialogModel::DefaultSince(DbDateTime::Now())));
    m_sheet->setCurrentIndex(0);
    // The first tab counts as already visited, so coming back to it searches.
    m_activated[0] = true;
    // Connected after setCurrentIndex, so the opening tab choice does not trigger OnTabChanged.
    connect(m_sheet, &QTabWidget::currentChanged, this, &CSearchDlg::OnTabChanged);
    ReloadStrings();
    m_panes[0]->setText(QString::fromStdString(Str(126, "Idle")));
    m_panes[1]->setText(QString::fromStdString(Str(127, "Records")));
    m_panes[2]->setText(QString::fromStdString(Str(128, "")));
    // Geometry is set by hand, so the first layout has to be done here.
    Arrange();
}

CSearchDlg::~CSearchDlg() = default;

std::string CSearchDlg::Str(int id, const char* fallback) const { return PrgAPI::StringOr(m_api, id, fallback); }

void CSearchDlg::BuildPages() {
    // Each page gets a search button and a word-wrapped info label, stored under its tab index.
    auto page = [this](int tab) {
        auto* w = new QWidget(m_sheet);
        m_buttons[tab] = new QPushButton(w);
        m_buttons[tab]->setObjectName(QStringLiteral("1012"));
        // Enter is the window's to handle (it searches from any page).
        m_buttons[tab]->setAutoDefault(false);
        connect(m_buttons[tab], &QPushButton::clicked, this, &CSearchDlg::Search);
        m_infoTexts[tab] = new QLabel(w);
        m_infoTexts[tab]->setWordWrap(true);
        return w;
    };

    // 0: quick search with the media choice.
    QWidget* quick = page(0);
    m_quickText = NewEdit(quick, "1017");
    m_mediaGroup = new QGroupBox(quick);
    auto* mediaRow = Compact(new QHBoxLayout(m_mediaGroup), 0);
    const char* mediaIds[] = {"1082", "1083", "1084"};
    for (int i = 0; i < 3; ++i) {
        m_media[i] = new QRadioButton(m_mediaGroup);
        m_media[i]->setObjectName(QString::fromLatin1(mediaIds[i]));
        mediaRow->addWidget(m_media[i]);
    }
    m_infoTexts[0]->setObjectName(QStringLiteral("1057"));
    {
        auto* g = Compact(new QGridLayout(quick));
        g->addWidget(m_quickText, 0, 0);
        g->addWidget(m_buttons[0], 0, 1);
        g->addWidget(m_mediaGroup, 1, 0, 1, 2);
        g->addWidget(m_infoTexts[0], 2, 0, 1, 2);
        g->setColumnStretch(0, 1);
    }
    m_sheet->addTab(quick, QString());

    // 1: by field.
    QWidget* fields = page(1);
    {
        auto* g = Compact(new QGridLayout(fields));
        const char* ids[] = {"Artist", "Album", "Title", "Location"};
        for (int i = 0; i < 4; ++i) {
            m_fieldLabels[i] = new QLabel(fields);
            m_fields[i] = NewEdit(fields, ids[i]);
            // Two field pairs per row: i=3 goes to row 1, with its label in column 2 and its edit
            // in column 3.
            g->addWidget(m_fieldLabels[i], i / 2, (i % 2) * 2);
            g->addWidget(m_fields[i], i / 2, (i % 2) * 2 + 1);
        }
        g->addWidget(m_buttons[1], 2, 3, Qt::AlignRight);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
        // This info label is hidden, and ReloadStrings never sets its text.
        m_infoTexts[1]->hide();
    }
    m_sheet->addTab(fields, QString());

    // 2: latest additions.
    QWidget* latest = page(2);
    m_since = new QDateEdit(latest);
    m_since->setObjectName(QStringLiteral("1016"));
    m_since->setCalendarPopup(true);
    m_sinceLabel = new QLabel(latest);
    {
        auto* g = Compact(new QGridLayout(latest));
        g->addWidget(m_sinceLabel, 0, 0);
        g->addWidget(m_since, 0, 1);
        g->addWidget(m_buttons[2], 0, 3);
        g->addWidget(m_infoTexts[2], 1, 0, 1, 4);
        g->setColumnStretch(2, 1);
    }
    m_sheet->addTab(latest, QString());

    // 3: best / worst rated.
    QWidget* rating = page(3);
    m_rating = new QSlider(Qt::Horizontal, rating);
    m_rating->setObjectName(QStringLiteral("1271"));
    m_rating->setRange(SearchDialogModel::kRatingMin, SearchDialogModel::kRatingMax);
    m_rating->setValue(SearchDialogModel::kRatingDefault);
    m_rating->setTickPosition(QSlider::TicksBelow);
    m_rating->setTickInterval(1);
    m_rating->setPageStep(1);
    m_ratingLabel = new QLabel(rating);
    m_ratingLabel->setMinimumWidth(160);
    // The label follows the slider. Without an API the string lookup returns empty text.
    connect(m_rating, &QSlider::valueChanged, this, [this](int v) {
        m_ratingLabel->setText(QString::fromStdString(SearchDialogModel::RatingDescription(
            v, [this](int id) { return m_api ? m_api->GetString(id) : std::string(); })));
    });
    {
        auto* g = Compact(new QGridLayout(rating));
        g->addWidget(m_rating, 0, 0);
        g->addWidget(m_ratingLabel, 0, 1);
        g->addWidget(m_buttons[3], 0, 2);
        g->addWidget(m_infoTexts[3], 1, 0, 1, 3);
        g->setColumnStretch(0, 1);
    }
    m_sheet->addTab(rating, QString());

    // 4: full text in stored texts.
    QWidget* full = page(4);
    m_fullText = NewEdit(full, "FullText");
    m_infoGroup = new QGroupBox(full);
    auto* infoRow = Compact(new QHBoxLayout(m_infoGroup), 0);
    const char* infoIds[] = {"1101", "1102", "1103"};
    for (int i = 0; i < 3; ++i) {
        m_info[i] = new QRadioButton(m_infoGroup);
        m_info[i]->setObjectName(QString::fromLatin1(infoIds[i]));
        infoRow->addWidget(m_info[i]);
    }
    {
        auto* g = Compact(new QGridLayout(full));
        g->addWidget(m_fullText, 0, 0);
        g->addWidget(m_buttons[4], 0, 1);
        g->addWidget(m_infoGroup, 1, 0, 1, 2);
        g->addWidget(m_infoTexts[4], 2, 0, 1, 2);
        g->setColumnStretch(0, 1);
    }
    m_sheet->addTab(full, QString());
}

// tabs holds five entries, one for each page that BuildPages adds.
void CSearchDlg::ReloadStrings() {
    setWindowTitle(QString::fromStdString(Str(146, "Search")));
    const std::pair<int, const char*> tabs[] = {
        {146, "Search"}, {149, "Advanced Search"}, {239, "Latest Additions"}, {213, "Best/Worst"}, {238, "Lyrics etc."}};
    for (int i = 0; i < SearchDialogModel::kTabCount; ++i) {
        m_sheet->setTabText(i, QString::fromStdString(Str(tabs[i].first, tabs[i].second)));
        m_buttons[i]->setText(QString::fromStdString(Str(146, "Search")));
    }
    const std::pair<int, const char*> media[] = {{162, "All"}, {163, "Audio"}, {164, "Video"}};
    for (int i = 0; i < 3; ++i) m_media[i]->setText(QString::fromStdString(Str(media[i].first, media[i].second)));
    m_mediaGroup->setTitle(QString::fromStdString(Str(240, "File Type Filter")));
    const std::pair<int, const char*> fields[] = {{286, "Artist"}, {103, "Album"}, {285, "Title"}, {106, "Location"}};
    for (int i = 0; i < 4; ++i) m_fieldLabels[i]->setText(QString::fromStdString(Str(fields[i].first, fields[i].second)));
    m_sinceLabel->setText(QString::fromStdString(Str(242, "Since")));
    const std::pair<int, const char*> info[] = {{228, "Lyrics"}, {232, "Comments"}, {233, "Personal"}};
    for (int i = 0; i < 3; ++i) m_info[i]->setText(QString::fromStdString(Str(info[i].first, info[i].second)));
    m_infoGroup->setTitle(QString::fromStdString(Str(246, "Information Type")));
    m_infoTexts[0]->setText(QString::fromStdString(
        Str(237, "It will search in Artist, Album, Track and Path Fields.Select also the target media type.")));
    m_infoTexts[2]->setText(
        QString::fromStdString(Str(241, "Returns the latest files that have been added in you collection.")));
    m_infoTexts[3]->setText(
        QString::fromStdString(Str(243, "Find the best or the worse tracks (based on the rating).")));
    m_infoTexts[4]->setText(QString::fromStdString(
        Str(245, "It will do a full-text search in various large text information fields.Select the type of text to "
                 "be searched. Please enter at least 4 characters.")));
    // Refreshes the rating label for the slider's current value, since the slider's valueChanged
    // handler does not run on a language change.
    m_ratingLabel->setText(QString::fromStdString(SearchDialogModel::RatingDescription(
        m_rating->value(), [this](int id) { return m_api ? m_api->GetString(id) : std::string(); })));
    m_fullList->ReloadStrings();
}

// Reads every page whatever tab is current; the model decides which fields count. When no media or
// information button is checked, the request falls back to All and Lyrics.
SearchDialogModel::Request CSearchDlg::CurrentRequest() const {
    SearchDialogModel::Request r;
    r.tab = m_sheet->currentIndex();
    r.quickText = m_quickText->text().toStdString();
    r.media = m_media[SearchDialogModel::MediaAudio]->isChecked()   ? SearchDialogModel::MediaAudio
              : m_media[SearchDialogModel::MediaVideo]->isChecked() ? SearchDialogModel::MediaVideo
                                                                      : SearchDialogModel::MediaAll;
    r.artist = m_fields[0]->text().toStdString();
    r.album = m_fields[1]->text().toStdString();
    r.title = m_fields[2]->text().toStdString();
    r.location = m_fields[3]->text().toStdString();
    r.since = FromQDate(m_since->date());
    r.ratingPosition = m_rating->value();
    r.fullText = m_fullText->text().toStdString();
    r.infoChoice = m_info[SearchDialogModel::InfoComments]->isChecked()   ? SearchDialogModel::InfoComments
                   : m_info[SearchDialogModel::InfoPersonal]->isChecked() ? SearchDialogModel::InfoPersonal
                                                                            : SearchDialogModel::InfoLyrics;
    return r;
}

void CSearchDlg::Search() {
    // The elapsed time covers the query and the filling of the list.
    QElapsedTimer clock;
    clock.start();
    m_panes[0]->setText(QString::fromStdString(Str(247, "Please wait...")));
    const SearchDialogModel::Request request = CurrentRequest();
    const bool fullText = request.tab == SearchDialogModel::TabFullText;
    m_fullList->setVisible(fullText);
    m_list->setVisible(!fullText);

    SearchDialogModel::Outcome out = SearchDialogModel::Run(m_api ? m_api->GetSQLManager() : nullptr, request);
    int count = 0;
    if (out.fullText) {
        // Results replace the full-text list only when the model ran. Otherwise the list keeps its
        // earlier rows, and the count reflects those.
        if (out.ran) m_fullList->SetResults(out.records, SearchDialogModel::CutText(request.fullText), out.infoKind);
        count = m_fullList->GetItemCount();
    } else {
        // The main list takes its mode, filter and search text from the query before the records
        // are moved in.
        m_list->SetMode(out.query.mode);
        m_list->SetFilter(out.query.filter);
        m_list->SetSearchText(out.query.searchText);
        m_list->SetRecords(std::move(out.records));
        count = m_list->GetItemCount();
    }
    const auto texts = [this](int id) { return m_api ? m_api->GetString(id) : std::string(); };
    // Replaces "Please wait..." with the name of the tab that was searched.
    m_panes[0]->setText(m_sheet->tabText(m_sheet->currentIndex()));
    m_panes[1]->setText(QString::fromStdString(SearchDialogModel::CountText(count, texts)));
    m_panes[2]->setText(QString::fromStdString(SearchDialogModel::TimeText(clock.elapsed(), texts)));
}

// The first visit to a tab only marks it, and later visits search again. For example, after
// opening on tab 0, a first switch to tab 2 does nothing, while going back to tab 0 runs a search.
void CSearchDlg::OnTabChanged(int tab) {
    if (tab < 0 || tab >= SearchDialogModel::kTabCount) return;
    if (m_activated[tab]) {
        Search();
        return;
    }
    m_activated[tab] = true;
}

QString CSearchDlg::StatusText(int pane) const {
    // Any pane outside 0 to 2 gives an empty string.
    return pane >= 0 && pane < 3 ? m_panes[pane]->text() : QString();
}

void CSearchDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // Hiding rather than closing keeps the window and its inputs for the next Show.
    case Qt::Key_Escape: hide(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter searches from a page; anywhere else in the window it does nothing.
        QWidget* focus = focusWidget();
        if (focus && m_sheet->isAncestorOf(focus)) Search();
        return;
    }
    default: QDialog::keyPressEvent(event);
    }
}

void CSearchDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    Arrange();
}

// The sheet is 150 pixels tall from y 5. The lists start at y 160 and end 25 pixels above the
// bottom, and the status bar takes the last 20. With h=520, the lists span 160 to 495 and the
// status bar 500 to 520. Both lists share one rectangle, and Search shows only one of them.
void CSearchDlg::Arrange() {
    const int w = width(), h = height();
    m_sheet->setGeometry(5, 5, w - 10, 150);
    m_list->setGeometry(5, 160, w - 10, h - 185);
    m_fullList->setGeometry(5, 160, w - 10, h - 185);
    m_status->setGeometry(0, h - 20, w, 20);
}
