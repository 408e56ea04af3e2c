/*
 * Runs the player bar at the foot of the main window. The constructor builds every child widget,
 * wires the buttons and sliders straight to the MediaPlayer's engine, and starts a one-second
 * timer (time, title, position, scan and download indicators) and a 50 ms timer (output meters).
 * Geometry comes from PlayerBarModel::Arrange and ArrangeLower and is redone on resize, on the
 * equalizer switch and whenever a shown text changes width. Engine messages arrive through
 * OnMessage and are written back into the controls with their signals blocked, so they don't echo
 * into the engine. Notifications queue in the ticker, one at a time.
 */
#include "ui/CStatusBarChDlg.h"

#include <memory>

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include "collections/CollectionManager.h"
#include "core/AppMessages.h"
#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "info/InfoDownloadManager.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "ui/JumpingSliderStyle.h"
#include "ui/MenuManager.h"
#include "ui/PlayControlQMenu.h"
#include "ui/PlayerBarModel.h"
#include "ui/QtSkinColor.h"
#include "ui/UiResources.h"

namespace {
// How long one ticker message stays before the next queued one replaces it.
constexpr int kTickerShowMs = 4000;

// A rectangle with no width or height hides the widget, so the model removes a control simply by
// giving it an empty rect.
void Place(QWidget* w, const PlayerBarModel::Rect& r) {
    w->setGeometry(r.x, r.y, r.width, r.height);
    // Because this also shows a widget with a non-empty rect, callers must not Place a widget they
    // mean to keep hidden.
    w->setVisible(r.width > 0 && r.height > 0);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }


// "<s>title</s> - artist" with the names escaped: a title is never markup.
QString TitleHtml(const std::string& title, const std::string& artist) {
    return "<b>" + Q(title).toHtmlEscaped() + "</b> - " + Q(artist).toHtmlEscaped();
}

QSlider* MakeSlider(Qt::Orientation o, int max, QWidget* parent) {
    auto* s = new QSlider(o, parent);
    s->setRange(0, max);
    // The sliders never take keyboard focus, so they don't consume keys.
    s->setFocusPolicy(Qt::NoFocus);
    return s;
}

QProgressBar* MakeMeter(QWidget* parent) {
    auto* m = new QProgressBar(parent);
    m->setOrientation(Qt::Vertical);
    m->setRange(0, 100);
    m->setValue(0);
    m->setTextVisible(false);
    return m;
}

QProgressBar* MakeBusy(QWidget* parent) {
    auto* b = new QProgressBar(parent);
    b->setRange(0, 0);  // an endless animation
    b->setTextVisible(false);
    b->hide();
    return b;
}
}  // namespace

CStatusBarChDlg::CStatusBarChDlg(QWidget* parent)
    : QWidget(parent), m_colors({{"Bk", kNoColor}, {"Text", kNoColor}, {"Slider1", kNoColor}, {"Slider2", kNoColor}}) {
    setFixedHeight(kHeight);
    m_start = MakeButton(UiResources::GetAppIcon());
    m_start->setIconSize(QSize(40, 40));
    for (int i = 0; i < 5; ++i) m_transport[i] = MakeButton(TransportIcon(i));
    m_crossfade = MakeButton(QIcon());
    m_crossfade->setText(QStringLiteral("X"));
    m_crossfade->setCheckable(true);
    m_equalizer = MakeButton(QIcon());
    m_equalizer->setText(QStringLiteral("EQ"));
    m_equalizer->setCheckable(true);
    for (auto*& band : m_bands) band = MakeSlider(Qt::Vertical, 100, this);
    // The position slider counts milliseconds; its range stays 0 until a length is known.
    m_position = MakeSlider(Qt::Horizontal, 0, this);
    m_position->setObjectName(QStringLiteral("PositionSlider"));
    m_volume = MakeSlider(Qt::Horizontal, 100, this);
    m_volume->setObjectName(QStringLiteral("VolumeSlider"));
    // QWidget::setStyle doesn't take ownership of the style, so each slider is made its parent and
    // deletes it.
    for (QSlider* s : {m_position, m_volume}) {
        auto* jumping = new JumpingSliderStyle;
        jumping->setParent(s);
        s->setStyle(jumping);
    }
    // Lets eventFilter refresh the range before a press is handled.
    m_position->installEventFilter(this);
    for (auto*& meter : m_meters) meter = MakeMeter(this);
    m_stateIcon = new QLabel(this);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::RichText);
    m_title->setFont(UiResources::GetFont(3));
    m_time = new QLabel(this);
    m_time->setFont(UiResources::GetFont(3));
    m_ticker = new QLabel(QStringLiteral("Harmoria"), this);
    m_ticker->setObjectName(QStringLiteral("Ticker"));
    m_ticker->setTextFormat(Qt::PlainText);  // notifications quote file names and tags
    m_ticker->setFont(UiResources::GetFont(6));
    m_downloadLabel = new QLabel(this);
    m_downloadLabel->setTextFormat(Qt::PlainText);
    m_downloadLabel->setFont(UiResources::GetFont(6));
    m_downloadLabel->hide();
    m_downloadBusy = MakeBusy(this);
    m_scanLabel = new QLabel(this);
    m_scanLabel->setTextFormat(Qt::PlainText);
    m_scanLabel->setFont(UiResources::GetFont(6));
    m_scanLabel->hide();
    m_scanBusy = MakeBusy(this);
    // Starts with the model's text for position 0 and length 0, so Arrange has a width to measure.
    m_time->setText(Q(PlayerBarModel::TimeText(0, 0)));

    connect(m_start, &QToolButton::clicked, this, [this] { OnCommand(kStartCommand); });
    connect(m_transport[0], &QToolButton::clicked, this, [this] { if (m_player) m_player->Previous(); });
    connect(m_transport[1], &QToolButton::clicked, this, [this] { if (m_player) m_player->Start(); });
    connect(m_transport[2], &QToolButton::clicked, this, [this] { if (m_player) m_player->Pause(); });
    connect(m_transport[3], &QToolButton::clicked, this, [this] { if (m_player) m_player->Stop(); });
    connect(m_transport[4], &QToolButton::clicked, this, [this] { if (m_player) m_player->Next(); });
    connect(m_crossfade, &QToolButton::toggled, this, [this](bool on) {
        // Each switch writes its state into the engine at once as 1 or 0.
        if (m_player) m_player->GetEngine()->SetConfig(MECO_Crossfade, on ? 1 : 0);
    });
    connect(m_equalizer, &QToolButton::toggled, this, [this](bool on) {
        if (m_player) m_player->GetEngine()->SetConfig(MECO_EqualizerMode, on ? 1 : 0);
        // The bands are only visible with the equalizer on, so the layout is redone.
        Arrange();
    });
    for (int i = 0; i < 3; ++i)
        connect(m_bands[i], &QSlider::valueChanged, this, [this, i](int v) {
            // Bands are inverted: a slider at 30 stores 70 in the config at MECO_EqualizerMode + 1
            // + i, and ShowPlayerSettings applies the same 100 - x on the way back.
            if (m_player) m_player->GetEngine()->SetConfig(MECO_EqualizerMode + 1 + i, 100 - v);
        });
    // Seeking happens only on release, not on every move while dragging; a value of 83500 seeks to
    // 83.5 seconds.
    connect(m_position, &QSlider::sliderReleased, this, [this] {
        if (m_player) m_player->GetEngine()->SetMediaPos(m_position->value() / 1000.0);
    });
    connect(m_volume, &QSlider::valueChanged, this, [this](int v) {
        // Fires for every step, including those made by the keyboard or the jumping style.
        if (m_player) m_player->GetEngine()->SetVolume(v);
    });

    // The slow refresh: time, title, state icon, position and the scan and download indicators.
    m_secondTimer.setInterval(1000);
    connect(&m_secondTimer, &QTimer::timeout, this, &CStatusBarChDlg::OnSecond);
    m_secondTimer.start();
    // Meters are polled twenty times a second.
    m_meterTimer.setInterval(50);
    connect(&m_meterTimer, &QTimer::timeout, this, &CStatusBarChDlg::OnMeters);
    m_meterTimer.start();
    // Single shot: each ShowNextTickerMessage restarts it after showing a message.
    m_tickerTimer.setSingleShot(true);
    m_tickerTimer.setInterval(kTickerShowMs);
    connect(&m_tickerTimer, &QTimer::timeout, this, &CStatusBarChDlg::ShowNextTickerMessage);
    // Tool tips and accessible names must exist before the first layout.
    ReloadStrings();
    Arrange();
    // Captured before any skin colour is applied; ApplyColors always starts again from these, so a
    // colour that is later unset goes back to the style's own.
    m_barStyle = palette();
    m_sliderStyle = m_position->palette();
    // Registered last, so colours set before this point do not trigger ApplyColors.
    m_colors.SetOnChanged([this](int) { ApplyColors(); });
}

void CStatusBarChDlg::ApplyColors() {
    // The bar's children take its palette: every button, label, meter and the ticker.
    QPalette bar = m_barStyle;
    // Background and text colours are each applied only when the skin sets them; otherwise those
    // roles keep their values from m_barStyle.
    if (const CtrlColor bk = m_colors.GetCtrlColor(COL_Bk); bk != kNoColor) {
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
            bar.setColor(role, ToQColor(bk));
    }
    if (const CtrlColor text = m_colors.GetCtrlColor(COL_Text); text != kNoColor) {
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            bar.setColor(role, ToQColor(text));
    }
    // Without a background colour the bar stays unfilled and shows what lies behind it.
    setAutoFillBackground(m_colors.GetCtrlColor(COL_Bk) != kNoColor);
    setPalette(bar);
    // The style's transport symbols are dark; on a skin's own text colour they stay seen
    // on a dark bar, and faded (not gone) while disabled.
    const CtrlColor text = m_colors.GetCtrlColor(COL_Text);
    for (int i = 0; i < 5; ++i)
        m_transport[i]->setIcon(text != kNoColor ? UiResources::Tinted(TransportIcon(i), ToQColor(text))
                                                 : TransportIcon(i));
    // The position and volume sliders fill with the first slider colour over the second;
    // the equalizer bands the other way round.
    const CtrlColor s1 = m_colors.GetCtrlColor(COL_Slider1), s2 = m_colors.GetCtrlColor(COL_Slider2);
    // A missing fill colour falls back to the slider's original highlight; a missing groove colour
    // leaves the bar palette's Base.
    auto sliderPalette = [&](CtrlColor fill, CtrlColor groove) {
        QPalette p = bar;
        p.setColor(QPalette::Highlight, fill != kNoColor ? ToQColor(fill) : m_sliderStyle.color(QPalette::Highlight));
        if (groove != kNoColor) p.setColor(QPalette::Base, ToQColor(groove));
        return p;
    };
    for (QSlider* s : {m_position, m_volume}) s->setPalette(sliderPalette(s1, s2));
    // Bands swap the two colours relative to the position and volume sliders.
    for (QSlider* s : m_bands) s->setPalette(sliderPalette(s2, s1));
    update();
}

CStatusBarChDlg::~CStatusBarChDlg() {
    m_secondTimer.stop();
    m_meterTimer.stop();
    m_tickerTimer.stop();
}

QIcon CStatusBarChDlg::TransportIcon(int i) const {
    // Indexes match m_transport and the connections in the constructor: 0 previous, 1 play, 2
    // pause, 3 stop, 4 next.
    static const QStyle::StandardPixmap icons[5] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaPlay,
                                                    QStyle::SP_MediaPause, QStyle::SP_MediaStop,
                                                    QStyle::SP_MediaSkipForward};
    return style()->standardIcon(icons[i]);
}

QToolButton* CStatusBarChDlg::MakeButton(const QIcon& icon) {
    auto* b = new QToolButton(this);
    b->setIcon(icon);
    b->setAutoRaise(true);
    // Reached by Tab (a click leaves the focus where it was).
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

bool CStatusBarChDlg::eventFilter(QObject* watched, QEvent* event) {
    // Only on a fresh press, not while a drag is in progress. A track of 245.3 s gives a range of
    // 0..245300, so the press lands in the current track's scale.
    if (watched == m_position && event->type() == QEvent::MouseButtonPress && m_player && !m_position->isSliderDown()) {
        MediaPlayerEngine* engine = m_player->GetEngine();
        m_position->setRange(0, static_cast<int>(engine->GetMediaLength() * 1000));
        m_position->setValue(static_cast<int>(engine->GetMediaPos() * 1000));
    }
    // The event is never consumed here, so the slider still handles the press.
    return QWidget::eventFilter(watched, event);
}

void CStatusBarChDlg::ReloadStrings() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    // Falls back to the given English text when there is no program API or no string.
    const auto text = [api](int id, const char* fallback) { return Q(PrgAPI::StringOr(api, id, fallback)); };
    // Screen readers name every control (icons alone say nothing) and read the tool tip,
    // with its key, as the description.
    const auto name = [](QWidget* w, const QString& accessibleName, const QString& description) {
        w->setAccessibleName(accessibleName);
        w->setAccessibleDescription(description);
    };
    // These names need no translated strings, so they are set even without the API; everything
    // after the early return needs it.
    name(m_start, QStringLiteral("Start"), QStringLiteral("Opens the main menu"));
    const QString bands = text(510, "Equalizer");
    for (int i = 0; i < 3; ++i) name(m_bands[i], QStringLiteral("%1 %2").arg(bands).arg(i + 1), QString());
    name(m_meters[0], QStringLiteral("Left level"), QString());
    name(m_meters[1], QStringLiteral("Right level"), QString());
    m_ticker->setAccessibleDescription(QStringLiteral("Notifications"));
    name(m_downloadBusy, QStringLiteral("Downloading"), QString());
    name(m_scanBusy, QStringLiteral("Scanning"), QString());
    if (!api) return;
    const QString pad = QStringLiteral("numpad");
    m_crossfade->setToolTip(text(468, "Crossfade"));
    m_equalizer->setToolTip(text(510, "Equalizer"));
    name(m_crossfade, m_crossfade->toolTip(), QString());
    name(m_equalizer, m_equalizer->toolTip(), QString());
    m_volume->setToolTip(QStringLiteral("%1 (+:[%2+] / -:[%2-])").arg(text(444, "Volume"), pad));
    name(m_volume, text(444, "Volume"), m_volume->toolTip());
    const int names[5] = {171, 147, 488, 169, 170};
    const char* fallbacks[5] = {"Previous", "Play", "Pause", "Stop", "Next"};
    const char* keys[5] = {"8", "5", "5", "0", "2"};
    for (int i = 0; i < 5; ++i) {
        // For Play this gives "Play [numpad5]"; Play and Pause share key 5.
        m_transport[i]->setToolTip(QStringLiteral("%1 [%2%3]").arg(text(names[i], fallbacks[i]), pad, keys[i]));
        name(m_transport[i], text(names[i], fallbacks[i]), m_transport[i]->toolTip());
    }
    // Keys as arguments: "[%24]" would read as a placeholder of its own.
    m_position->setToolTip(QStringLiteral("%1 (<<5s : [%2%3] / >>5s : [%2%4])")
                               .arg(text(281, "TimeSlider"), pad, QStringLiteral("4"), QStringLiteral("6")));
    name(m_position, QStringLiteral("Position"), m_position->toolTip());
}

void CStatusBarChDlg::OnMessage(int msg, std::intptr_t, std::intptr_t) {
    if (!m_player) return;
    MediaPlayerEngine* engine = m_player->GetEngine();
    switch (msg) {
        // Signals are blocked so updating the slider does not call SetVolume back into the engine.
        case AMSG_VolumeChanged: {
            const QSignalBlocker block(m_volume);
            m_volume->setValue(engine->GetVolume());
            break;
        }
        case AMSG_PositionChanged:
            // No signal block is needed here: the position slider acts only on sliderReleased,
            // which setValue does not emit.
            m_position->setRange(0, static_cast<int>(engine->GetMediaLength() * 1000));
            m_position->setValue(static_cast<int>(engine->GetMediaPos() * 1000));
            break;
        case AMSG_PlayerSettingsChanged: ShowPlayerSettings(); break;
        default: break;
    }
}

// Called only from OnMessage, which has already checked m_player. All controls are filled with
// signals blocked, so nothing is written back into the engine.
void CStatusBarChDlg::ShowPlayerSettings() {
    MediaPlayerEngine* engine = m_player->GetEngine();
    const QSignalBlocker b0(m_volume), b1(m_crossfade), b2(m_equalizer);
    m_volume->setValue(engine->GetVolume());
    m_crossfade->setChecked(engine->GetConfig(MECO_Crossfade) != 0);
    m_equalizer->setChecked(engine->GetConfig(MECO_EqualizerMode) != 0);
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker block(m_bands[i]);
        m_bands[i]->setValue(100 - engine->GetConfig(MECO_EqualizerMode + 1 + i));
    }
    // The blocked toggled signal no longer runs Arrange, so it is called here for the band
    // visibility.
    Arrange();
    update();
}

int CStatusBarChDlg::ShowMessage(const std::string& text, const std::string&, int level) {
    // The model decides from the level and whether the ticker is idle; a refused message returns 0
    // and is not queued.
    if (!PlayerBarModel::TickerTakes(level, m_tickerIdle)) return 0;
    m_tickerQueue.push_back(Q(text));
    // When idle, the message is shown at once; otherwise it waits for the ticker timer.
    if (m_tickerIdle) ShowNextTickerMessage();
    return 1;
}

void CStatusBarChDlg::ShowNextTickerMessage() {
    // With the queue empty the last message stays on screen and the ticker becomes idle until the
    // next ShowMessage.
    if (m_tickerQueue.empty()) {
        m_tickerIdle = true;
        return;
    }
    m_tickerIdle = false;
    m_ticker->setText(m_tickerQueue.front());
    m_tickerQueue.pop_front();
    m_tickerTimer.start();
}

void CStatusBarChDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click on the ticker opens the user's log; anywhere else it goes to the base class.
    if (m_ticker->geometry().contains(event->pos())) {
        if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->GetActionManager()->ShowUsersLog();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CStatusBarChDlg::OnMeters() {
    if (!m_player) return;
    // The engine packs both channels in one int: the low 16 bits are the left level and the next
    // 16 bits the right, each clamped to 0..100. For example 0x00320050 gives left 80 and right
    // 50.
    const int levels = m_player->GetEngine()->GetConfig(MECO_OutputLevel);
    m_meters[0]->setValue(std::clamp(levels & 0xFFFF, 0, 100));
    m_meters[1]->setValue(std::clamp((levels >> 16) & 0xFFFF, 0, 100));
}

void CStatusBarChDlg::OnSecond() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    bool relayout = false;
    if (api && api->HasInfoDownloadManager()) {
        const int count = api->GetInfoDownloadManager()->GetUnconsumedJobCount();
        // The label is rebuilt only when the pending job count changes; a count of 0 hides it and
        // its animation.
        if (count != m_lastDownloads) {
            m_downloadLabel->setText(Q(PlayerBarModel::DownloadText(api->GetString(185), count)));
            m_downloadLabel->setVisible(count != 0);
            m_downloadBusy->setVisible(count != 0);
            m_lastDownloads = count;
            relayout = true;
        }
    }
    if (api && api->HasCollectionManager()) {
        CollectionManager* collections = api->GetCollectionManager();
        const CollectionProgress& p = collections->GetProgress();
        // m_lastDone starts at -1, so the first tick always writes the scan text, even when no
        // scan is running.
        const int stage = p.stage, done = p.done, total = p.total;
        if (stage != m_lastStage || done != m_lastDone) {
            const std::string text = PlayerBarModel::ScanText(stage, done, total, collections->GetUpdatingCount(),
                                                              api->GetString(387), api->GetString(503),
                                                              api->GetString(183));
            m_scanLabel->setText(Q(text));
            // Stage 0 hides the scan label and its animation.
            m_scanLabel->setVisible(stage != 0);
            m_scanBusy->setVisible(stage != 0);
            m_lastStage = stage;
            m_lastDone = done;
            relayout = true;
        }
    }
    // Lays out the indicators before the early return when there is no player.
    if (relayout) Arrange();
    if (!m_player) return;
    MediaPlayerEngine* engine = m_player->GetEngine();
    const double length = engine->GetMediaLength(), position = engine->GetMediaPos();
    // While the user drags, the slider is left alone so the drag isn't overwritten.
    if (!m_position->isSliderDown()) {
        m_position->setRange(0, static_cast<int>(length * 1000));
        m_position->setValue(static_cast<int>(position * 1000));
    }
    const QString time = Q(PlayerBarModel::TimeText(position, length));
    // A text that grows, such as "9:59" becoming "10:00", needs more room, so the layout is
    // redone.
    if (time.size() != m_time->text().size()) relayout = true;
    m_time->setText(time);
    MediaPlayList* list = m_player->GetPlayList();
    const int pos = list ? list->GetPos() : -1;
    // With no current item (pos -1) the title and state icon keep their last content.
    if (pos >= 0) {
        m_title->setText(TitleHtml(list->GetItemText(PLT_Title, pos), list->GetItemText(PLT_Artist, pos)));
        // The same without the markup, for screen readers.
        // (set only when it changes: each change is announced).
        const QString plain = Q(list->GetItemText(PLT_Title, pos) + " - " + list->GetItemText(PLT_Artist, pos));
        if (m_title->accessibleName() != plain) m_title->setAccessibleName(plain);
        static const QStyle::StandardPixmap stateIcons[3] = {QStyle::SP_MediaPlay, QStyle::SP_MediaPause,
                                                             QStyle::SP_MediaStop};
        // Model code 49 picks the play symbol, 6 the pause symbol, and any other code the stop
        // symbol.
        const int icon = PlayerBarModel::StateIcon(engine->GetPlayState());
        m_stateIcon->setPixmap(style()->standardIcon(stateIcons[icon == 49 ? 0 : icon == 6 ? 1 : 2]).pixmap(16, 16));
    }
    if (relayout) Arrange();
}

void CStatusBarChDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void CStatusBarChDlg::Arrange() {
    // The model lays out the upper row from the bar's size, the equalizer switch and the current
    // time text's pixel width.
    const bool eq = m_equalizer->isChecked();
    const PlayerBarModel::Layout l =
        PlayerBarModel::Arrange(width(), height(), eq, m_time->fontMetrics().horizontalAdvance(m_time->text()));
    Place(m_start, l.start);
    for (int i = 0; i < 5; ++i) Place(m_transport[i], l.buttons[i]);
    Place(m_volume, l.volume);
    Place(m_position, l.position);
    // The state icon sits at the title's left; the title keeps the rest of its room.
    Place(m_stateIcon, {l.title.x, l.title.y, 18, l.title.height});
    // With a title width of 200 the label gets 180 pixels starting 20 pixels in; a width under 20
    // becomes 0, and Place hides it.
    Place(m_title, {l.title.x + 20, l.title.y, std::max(0, l.title.width - 20), l.title.height});
    Place(m_time, l.time);
    for (int i = 0; i < 2; ++i) Place(m_meters[i], l.meters[i]);
    Place(m_crossfade, l.crossfade);
    Place(m_equalizer, l.equalizer);
    for (int i = 0; i < 3; ++i) {
        Place(m_bands[i], l.bands[i]);
        m_bands[i]->setVisible(eq);
    }
    const auto labelWidth = [](QLabel* label) {
        // A hidden label claims no width, so the lower row gives its room to the ticker; 4 pixels
        // of padding are added.
        return label->isVisibleTo(label->parentWidget()) ? label->fontMetrics().horizontalAdvance(label->text()) + 4 : 0;
    };
    const PlayerBarModel::LowerLayout lower =
        PlayerBarModel::ArrangeLower(width(), height(), labelWidth(m_downloadLabel), labelWidth(m_scanLabel));
    Place(m_ticker, lower.ticker);
    // Hidden indicators are skipped, because Place would show them again.
    if (m_downloadLabel->isVisibleTo(this)) {
        Place(m_downloadLabel, lower.downloadLabel);
        Place(m_downloadBusy, lower.downloadAnimation);
    }
    if (m_scanLabel->isVisibleTo(this)) {
        Place(m_scanLabel, lower.scanLabel);
        Place(m_scanBusy, lower.scanAnimation);
    }
}

QString CStatusBarChDlg::TickerText() const { return m_ticker->text(); }
QString CStatusBarChDlg::TitleText() const { return m_title->text(); }
QString CStatusBarChDlg::TimeText() const { return m_time->text(); }
int CStatusBarChDlg::PositionValue() const { return m_position->value(); }

// ---- The main menu ----

QMenu* CStatusBarChDlg::BuildMainMenu() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    MenuManager* menus = api ? MenuManager::Get(*api) : nullptr;
    if (!menus) return nullptr;
    // Parented to the bar, but the caller deletes it; OnCommand wraps it in a unique_ptr.
    auto* menu = new QMenu(this);
    PlayControlQMenu::Fill(*menu, menus->GetMenu(MenuManager::MENU_Main), 32);
    return menu;
}

bool CStatusBarChDlg::OnCommand(int command) {
    if (command == kStartCommand) {
        std::unique_ptr<QMenu> menu(BuildMainMenu());
        // Returns true even without a menu, since the Start command counts as handled.
        if (!menu) return true;
        // Opened upwards: its bottom left corner at the bar's top left corner.
        const QPoint at = mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height());
        QAction* chosen = menu->exec(at);
        // An action whose data is a nonzero command id is dispatched through OnCommand; data 0
        // does nothing.
        if (chosen && chosen->data().toInt() != 0) OnCommand(chosen->data().toInt());
        return true;
    }
    PrgAPI* api = PrgAPI::InstanceIfExists();
    MenuManager* menus = api ? MenuManager::Get(*api) : nullptr;
    // Any other command goes to the menu manager; false when there is no API or menu manager, or
    // it doesn't handle the command.
    return menus && menus->HandleAppCommand(command);
}
