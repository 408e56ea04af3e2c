/*
 * Builds the mini player's child widgets and keeps them in step with MiniPlayerModel. The
 * one-second m_tick calls OnTick, which asks the model for the current item and time; ShowLine
 * then sizes the information label, and paintEvent draws the rounded background, the label's plate
 * and the model's icons after the label. Button clicks and menu choices go through OnCommand to
 * the player, the menu manager or the appCommandRequested signal. A wheel step replaces the title
 * by a volume text until the single-shot m_volumeTimer restores it. The window position is read
 * from and written to the MINIPLR settings.
 */
#include "ui/CMiniPlayerDlg.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include "core/AppMessages.h"
#include "core/AppSettings.h"
#include "app/ActionManager.h"
#include "app/PrgAPI.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "ui/MenuManager.h"
#include "ui/PlayControlQMenu.h"
#include "ui/QtSkinColor.h"
#include "ui/UiResources.h"

namespace {
constexpr int kGrey = 0x808080;
constexpr int kMargin = 3;
// Icons sit side by side at this size right of the label; IconRect, ShowLine and paintEvent all
// use it, so hit tests, layout and drawing agree.
constexpr int kIconSize = 16;
const char* const kToolTipStyle =
    "body {font-size: 10pt; color:black; font-family:Tahoma}h1 {font-size: 20pt; color:#1010a0; "
    "font-family:Tahoma; font-weight:bold}h2 {font-size: 14pt; color:black; font-family:Tahoma; font-weight:bold}";


// Wraps a tool tip body in a full HTML page with the shared stylesheet, so QToolTip shows it as
// rich text.
QString Html(const std::string& body) {
    return QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>")
        .arg(QLatin1String(kToolTipStyle), QString::fromStdString(body));
}

// The model's "<s>...</s>" marks the emphasised part (its texts are escaped already).
QString LineHtml(const std::string& text) {
    QString s = QString::fromStdString(text);
    // Every pair is swapped, so several emphasised parts each become bold.
    s.replace(QLatin1String("<s>"), QLatin1String("<b>")).replace(QLatin1String("</s>"), QLatin1String("</b>"));
    return s;
}

QRect ToQRect(const MiniPlayerModel::Rect& r) { return QRect(r.x, r.y, r.width, r.height); }
}  // namespace

CMiniPlayerDlg::CMiniPlayerDlg(MediaPlayer* player, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_player(player),
      m_colors({{"Bk", 0x000000}, {"Text", 0x508cf0}}) {
    // A translucent background lets paintEvent clear the window to transparent and draw only the
    // rounded shapes.
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("MiniPlayer"));
    // Used when the resource icon of a button is missing; the order matches button index 0 to 4.
    static const QStyle::StandardPixmap fallback[5] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaPlay,
                                                       QStyle::SP_MediaPause, QStyle::SP_MediaStop,
                                                       QStyle::SP_MediaSkipForward};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(this);
        b->setGeometry(ToQRect(MiniPlayerModel::ButtonRect(i)));
        b->setIcon(UiResources::GetIcon(4 + i));
        if (b->icon().isNull()) b->setIcon(style()->standardIcon(fallback[i]));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        // Button i sends command 200 + i, which OnCommand maps to previous, play, pause, stop and
        // next.
        connect(b, &QToolButton::clicked, this, [this, i] { OnCommand(200 + i); });
        m_buttons[i] = b;
    }
    m_time = new QLabel(this);
    m_time->setGeometry(ToQRect(MiniPlayerModel::TimeRect()));
    m_time->setFont(UiResources::GetFont(0));
    m_time->setMargin(kMargin);
    m_time->setAlignment(Qt::AlignCenter);
    m_info = new QLabel(this);
    m_info->setFont(UiResources::GetFont(0));
    m_info->setTextFormat(Qt::RichText);
    m_info->setMargin(kMargin);
    m_info->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_info->hide();
    // Every later colour change repaints the labels and buttons through ApplyColors.
    m_colors.SetOnChanged([this](int) { ApplyColors(); });
    ApplyColors();

    // When no PrgAPI instance exists these defaults (400, 0) stay; ReadInt is given the same
    // values as its defaults.
    int left = 400, top = 0;
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) {
        AppSettings* settings = api->GetAppSettings();
        settings->ReadInt("MINIPLR", "LEFT", left, 400);
        settings->ReadInt("MINIPLR", "TOP", top, 0);
    }
    move(left, top);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &CMiniPlayerDlg::OnTick);
    m_tick.start();
    m_volumeTimer.setSingleShot(true);
    m_volumeTimer.setInterval(5000);
    connect(&m_volumeTimer, &QTimer::timeout, this, &CMiniPlayerDlg::OnVolumeTimeout);
    // Fixes the window size and lays the line out once; the first OnTick then fills it without
    // waiting a second.
    SetMaximumSize(m_model.maximumSize);
    OnTick();
}

CMiniPlayerDlg::~CMiniPlayerDlg() {
    // Stops both timers, then stores the current position through SaveSettings.
    m_tick.stop();
    m_volumeTimer.stop();
    SaveSettings();
}

void CMiniPlayerDlg::SaveSettings() {
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) {
        api->GetAppSettings()->WriteInt("MINIPLR", "LEFT", x());
        api->GetAppSettings()->WriteInt("MINIPLR", "TOP", y());
    }
}

void CMiniPlayerDlg::ApplyColors() {
    // Labels get the text and background colours; buttons get only the background colour.
    const QColor bk = ToQColor(m_colors.GetCtrlColor(COL_Bk)), text = ToQColor(m_colors.GetCtrlColor(COL_Text));
    for (QLabel* label : {m_time, m_info}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, text);
        p.setColor(QPalette::Window, bk);
        label->setPalette(p);
    }
    for (QToolButton* b : m_buttons) {
        QPalette p = b->palette();
        p.setColor(QPalette::Button, bk);
        p.setColor(QPalette::Window, bk);
        b->setPalette(p);
    }
    update();
}

void CMiniPlayerDlg::SetTransparency(int alpha) {
    // Clamped to 0..255 and mapped to window opacity: 128 gives about 0.5. m_alphaApplied makes
    // the first call apply even when the value equals the default 128.
    alpha = std::clamp(alpha, 0, 255);
    if (m_alphaApplied && alpha == m_alpha) return;
    m_alpha = alpha;
    m_alphaApplied = true;
    setWindowOpacity(alpha / 255.0);
}

void CMiniPlayerDlg::SetMaximumSize(int size) {
    // At least 2; the width comes from the model's WindowWidth for that size, and the height is
    // always kHeight.
    m_model.maximumSize = std::max(size, 2);
    setFixedSize(MiniPlayerModel::WindowWidth(m_model.maximumSize), MiniPlayerModel::kHeight);
    ShowLine();
}

QRect CMiniPlayerDlg::InfoArea() const { return ToQRect(MiniPlayerModel::InfoRect(m_model.maximumSize)); }

QRect CMiniPlayerDlg::IconRect(int i) const {
    // Icons start just right of the label: a label ending at x 99 puts icon 0 at 100 and icon 1 at
    // 116, both centred vertically.
    const int x = m_info->geometry().right() + 1 + i * kIconSize;
    return QRect(x, (MiniPlayerModel::kHeight - kIconSize) / 2, kIconSize, kIconSize);
}

void CMiniPlayerDlg::ReloadStrings() {
    // Makes the model compose the line again, so the next tick builds it in the new language.
    m_model.InvalidateLine();
    OnTick();
}

void CMiniPlayerDlg::OnTick() {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    // Without the application or a player nothing changes and the last line stays.
    if (!api || !m_player) return;
    const MiniPlayerModel::TickResult r = m_model.Tick(*api, *m_player);
    // No current item: the label hides and the time clears, so the repaint draws only the button
    // background.
    if (!r.hasItem) {
        m_infoShown = false;
        m_info->hide();
        m_time->clear();
        update();
        return;
    }
    m_infoShown = true;
    ShowLine();
    m_time->setText(QString::fromStdString(r.time));
}

// The information label: the title (or the volume for a while), then the icons.
void CMiniPlayerDlg::ShowLine() {
    // Returns while the label does not exist yet.
    if (!m_info) return;
    const QRect area = InfoArea();
    // While the volume is shown, the label keeps the volume text set by OnWheel.
    if (!m_model.volumeShown) m_info->setText(LineHtml(m_model.TitleText()));
    const int iconsWidth = static_cast<int>(m_model.Icons().size()) * kIconSize;
    // Preferred width, capped so the icons and the margin still fit and never negative: an area
    // 300 wide with 3 icons (48) leaves at most 249.
    const int textWidth = std::min(m_info->sizeHint().width(), std::max(0, area.width() - iconsWidth - kMargin));
    m_info->setGeometry(area.x(), area.y(), textWidth, area.height());
    m_info->setVisible(m_infoShown);
    update();
}

void CMiniPlayerDlg::OnCommand(int command) {
    if (!m_player) return;
    switch (command) {
        case 200: m_player->Previous(); return;
        case 201: m_player->Start(); return;
        case 202: m_player->Pause(); return;
        case 203: m_player->Stop(); return;
        case 204: m_player->Next(); return;
        default: break;
    }
    PrgAPI* api = PrgAPI::InstanceIfExists();
    MediaPlayList* list = m_player->GetPlayList();
    // -1 when the player has no playlist.
    const int pos = list ? list->GetPos() : -1;
    MenuManager* menus = api ? MenuManager::Get(*api) : nullptr;
    // Other commands go first to the player handling, then to the application handling; only when
    // neither takes one, or no menu manager exists, does the signal carry it out.
    if (!menus || !(menus->HandlePlayerCommand(m_player, command, pos) || menus->HandleAppCommand(command)))
        emit appCommandRequested(command);
    // After any command that is not a transport button, the line is composed again on the next
    // tick.
    m_model.InvalidateLine();
}

void CMiniPlayerDlg::OnWheel(bool awayFromUser) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    MediaPlayerEngine* engine = m_player ? m_player->GetEngine() : nullptr;
    if (!api || !engine) return;
    // The model derives the new volume from the current one and the wheel direction.
    const int volume = MiniPlayerModel::WheelVolume(engine->GetVolume(), awayFromUser);
    engine->SetVolume(volume);
    api->SendMessage(AMSG_VolumeChanged, 0, 0);
    // The label is the language string 444, followed by the volume in percent.
    m_info->setText(QStringLiteral("%1: %2%").arg(QString::fromStdString(api->GetString(444))).arg(volume));
    // volumeShown stops ShowLine from replacing this text by the title until OnVolumeTimeout;
    // restarting the timer on each step keeps the text 5 s after the last step.
    m_model.volumeShown = true;
    m_infoShown = true;
    ShowLine();
    m_volumeTimer.start();
}

void CMiniPlayerDlg::OnVolumeTimeout() {
    m_volumeTimer.stop();
    m_model.volumeShown = false;
    ShowLine();
}

QString CMiniPlayerDlg::ToolTipAt(const QPoint& pos) const {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    // No tip when tips are off, without the application, or without a playlist.
    if (!api || !m_model.tooltipsOn || !m_player || !m_player->GetPlayList()) return {};
    MediaPlayList* list = m_player->GetPlayList();
    const int current = list->GetPos();
    // Only inside the information area, and only while an item is current.
    if (current < 0 || !InfoArea().contains(pos)) return {};
    const auto& icons = m_model.Icons();
    // Icons are tested first; an icon with an empty tip gives no tip instead of falling back to
    // the track's tip.
    for (int i = 0; i < static_cast<int>(icons.size()); ++i)
        if (IconRect(i).contains(pos)) return icons[i].tooltip.empty() ? QString() : Html(icons[i].tooltip);
    std::string text;
    // Otherwise the tip is the action manager's text for the current item's location; failure
    // gives none.
    if (!api->GetActionManager()->GetToolTipText(list->GetLocation(current), text)) return {};
    return Html(text);
}

QString CMiniPlayerDlg::InfoText() const { return m_info->text(); }
QString CMiniPlayerDlg::TimeText() const { return m_time->text(); }
bool CMiniPlayerDlg::InfoVisible() const { return m_infoShown; }

void CMiniPlayerDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Source mode writes the transparent pixels themselves, clearing whatever was there;
    // SourceOver is restored for the shapes.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(rect(), Qt::transparent);  // where the colour key would be: invisible
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QColor bk = ToQColor(m_colors.GetCtrlColor(COL_Bk));
    p.setPen(QPen(QColor(QRgb(kGrey)), 1));
    p.setBrush(bk);
    // The background covers only kFixedWidth, the button part; half-pixel offsets put the 1-pixel
    // border on whole pixels.
    p.drawRoundedRect(QRectF(0.5, 0.5, MiniPlayerModel::kFixedWidth - 1, height() - 1), 5, 5);
    if (!m_infoShown) return;
    const QRect area = InfoArea();
    const int iconCount = static_cast<int>(m_model.Icons().size());
    // The plate covers the label, the icons and the margin, capped at the area width: a label 120
    // wide with 2 icons gives 120 + 32 + 3 = 155.
    const int used = m_info->width() + iconCount * kIconSize + kMargin;
    p.drawRoundedRect(QRectF(area.x() + 0.5, area.y() + 0.5, std::min(area.width(), used) - 1, area.height() - 1), 5, 5);
    // No icons while the volume is shown.
    if (m_model.volumeShown) return;
    for (int i = 0; i < iconCount; ++i) {
        const QRect r = IconRect(i);
        // Stops at the first icon that would stick out of the area.
        if (r.right() > area.right()) break;
        UiResources::GetIcon(m_model.Icons()[i].icon).paint(&p, r);
    }
}

void CMiniPlayerDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_dragging = true;
    // The press point is in widget coordinates; grabMouse keeps move events coming when the
    // pointer leaves the window.
    m_dragStart = event->position().toPoint();
    grabMouse();
}

void CMiniPlayerDlg::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return;
    const QPoint p = event->position().toPoint();
    // Moves by the pointer's offset from the press point: press at (10, 5), pointer now at (30, 5)
    // moves the window 20 right. The window follows, so the offset stays relative.
    int nx = x() + (p.x() - m_dragStart.x());
    int ny = y() + (p.y() - m_dragStart.y());
    const QRect buttons(nx, ny, MiniPlayerModel::kFixedWidth, height());
    // The screen is chosen by the centre of the button part, falling back to the widget's own
    // screen; Snap then adjusts nx and ny against that screen's available area.
    QScreen* screen = QGuiApplication::screenAt(buttons.center());
    if (!screen) screen = this->screen();
    if (screen) {
        const QRect wa = screen->availableGeometry();
        MiniPlayerModel::Snap(nx, ny, {wa.x(), wa.y(), wa.width(), wa.height()}, screen->virtualGeometry().width(),
                              height());
    }
    move(nx, ny);
}

void CMiniPlayerDlg::mouseReleaseEvent(QMouseEvent*) {
    if (!m_dragging) return;
    m_dragging = false;
    releaseMouse();
}

void CMiniPlayerDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->SendMessage(AMSG_ShowMainWindow, 0, 0);
}

void CMiniPlayerDlg::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A positive vertical delta means away from the user; a delta of 0, as from a purely
    // horizontal wheel, is ignored.
    if (delta != 0) OnWheel(delta > 0);
}

void CMiniPlayerDlg::contextMenuEvent(QContextMenuEvent* event) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    if (!api) return;
    MenuManager* menus = MenuManager::Get(*api);
    if (!menus) return;
    MenuEntries& menu = menus->GetMenu(MenuManager::MENU_MiniPlayer);
    // The menu is prepared for this player before it is shown; a result of 0 means nothing was
    // chosen.
    menus->PrepareMenu(menu, m_player);
    const int command = PlayControlQMenu::Exec(menu, event->globalPos(), this);
    if (command != 0) OnCommand(command);
}

bool CMiniPlayerDlg::event(QEvent* event) {
    // Tool tips are worked out here for the exact point; an empty tip hides any shown tip, and the
    // event is taken either way.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = ToolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}
