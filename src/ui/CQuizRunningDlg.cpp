/*
 * Frameless dialog that displays a quiz game object and feeds it input. The constructor opens the
 * game, and a timer calls OnTick, which ticks the game, advances the visualization and refreshes
 * the view. Clicks go through OnButton, which may open the game menu or close the dialog. Refresh
 * copies the game's display only when its revision number has changed. The game is closed once: in
 * done, or in the destructor if the dialog never finished.
 */
#include "ui/CQuizRunningDlg.h"

#include "core/Qlog.h"
#include "app/PrgAPI.h"
#include "app/QuizGame.h"
#include "ui/CMillionaireButton.h"
#include "ui/VisualizationView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The game's colours are 0xBBGGRR.
QColor FromBgr(uint32_t c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CQuizRunningDlg::CQuizRunningDlg(std::unique_ptr<QuizGame> game, QWidget* parent)
    : QDialog(parent), m_game(std::move(game)) {
    // With no frame, the dialog supplies its own close button and paints its own border.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAutoFillBackground(false);
    resize(390, 420);
    // The shared style for light-grey text on the black background.
    const QString grey = QStringLiteral("color: #c8c8c8; background: transparent;");

    m_caption = new QLabel(this);
    m_caption->setStyleSheet(grey + QStringLiteral("font-weight: bold;"));
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("X"));
    m_close->setAutoRaise(true);
    m_close->setStyleSheet(grey);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    auto* top = new QHBoxLayout;
    top->addWidget(m_caption, 1);
    top->addWidget(m_close);

    m_prompt = new QLabel(this);
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->setWordWrap(true);
    m_vis = new VisualizationView(this);
    m_vis->setMinimumHeight(90);
    m_vis->SetVisualization(m_game->GetVisualization());
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setMaximumHeight(8);
    m_info = new QLabel(this);
    m_info->setTextFormat(Qt::RichText);
    m_info->setWordWrap(true);
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setStyleSheet(grey);

    auto* answers = new QGridLayout;
    for (int i = 0; i < QuizGame::kButtons; ++i) {
        auto* b = new CMillionaireButton(this);
        m_buttons[static_cast<size_t>(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { OnButton(i); });
        // Buttons 0..3 fill a 2×2 grid (button 2 lands at row 1, column 0); any further button
        // spans both columns of row 2.
        if (i < 4) answers->addWidget(b, i / 2, i % 2);
        else answers->addWidget(b, 2, 0, 1, 2);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 10);
    layout->addLayout(top);
    layout->addWidget(m_prompt);
    layout->addWidget(m_vis, 1);
    layout->addWidget(m_bar);
    layout->addWidget(m_info);
    layout->addLayout(answers);

    // The default chooser; the member is public, so it can be replaced before a button opens the
    // game menu.
    chooseGame = [this](const std::vector<std::string>& entries) { return PopupGameMenu(entries); };
    // The game is opened before the first Refresh and before the timer starts, so the first
    // display and the first tick both see an open game.
    m_game->Open();
    Refresh();
    connect(&m_timer, &QTimer::timeout, this, &CQuizRunningDlg::OnTick);
    m_timer.start(QuizGame::kTickMs);
}

CQuizRunningDlg::~CQuizRunningDlg() {
    m_timer.stop();
    if (!m_closed && m_game) m_game->Close();
}

bool CQuizRunningDlg::Show(QWidget* parent) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    // With no program or no SQL manager, no dialog is shown and false is returned.
    if (!api || !api->GetSQLManager()) return false;
    TRACEST("@3 CQuizRunningDlg::Show.");
    // The dialog runs modally on the stack, owns the game, and closes it when destroyed on return.
    CQuizRunningDlg dlg(QuizGame::CreateForApp(*api), parent);
    dlg.exec();
    return true;
}

void CQuizRunningDlg::OnButton(int button) {
    switch (m_game->OnButton(button)) {
        case QuizGame::CMD_ShowGameMenu: {
            // With no chooser, or when the menu is dismissed, no game is chosen, but the view is
            // still refreshed.
            const int chosen = chooseGame ? chooseGame(m_game->GetGameMenu()) : -1;
            if (chosen >= 0) m_game->ChooseGame(chosen);
            break;
        }
        // Returns without Refresh, because accept has already ended in done, which closed the
        // game.
        case QuizGame::CMD_Close: accept(); return;
        case QuizGame::CMD_None: break;
    }
    Refresh();
}

void CQuizRunningDlg::OnTick() {
    m_game->Tick();
    m_vis->Frame();
    Refresh();
}

int CQuizRunningDlg::PopupGameMenu(const std::vector<std::string>& entries) {
    QMenu menu(this);
    for (size_t i = 0; i < entries.size(); ++i) menu.addAction(Q(entries[i]))->setData(static_cast<int>(i));
    // The menu is anchored at the bottom-left corner of button 1.
    const QWidget* under = m_buttons[1];
    QAction* chosen = menu.exec(under->mapToGlobal(QPoint(0, under->height())));
    // Each action's data holds its entry's index.
    return chosen ? chosen->data().toInt() : -1;
}

void CQuizRunningDlg::Refresh() {
    // m_shown starts with all bits set, so the first call draws unless the game reports that same
    // revision.
    if (m_game->GetRevision() == m_shown) return;
    m_shown = m_game->GetRevision();
    m_caption->setText(Q(m_game->GetCaption()));
    setWindowTitle(m_caption->text());
    m_prompt->setText(Q(m_game->GetPrompt()));
    m_prompt->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12pt;")
                                .arg(PromptColour().name()));
    m_info->setText(Q(m_game->GetHtml()));
    m_bar->setVisible(m_game->IsBarVisible());
    // The maximum is kept at 1 or more, because a 0..0 range makes QProgressBar show a busy
    // indicator.
    m_bar->setRange(0, std::max(1, m_game->GetBarMax()));
    m_bar->setValue(m_game->GetBarValue());
    for (int i = 0; i < QuizGame::kButtons; ++i) {
        const QuizGame::Button b = m_game->GetButton(i);
        CMillionaireButton* w = m_buttons[static_cast<size_t>(i)];
        w->setText(Q(b.text));
        w->setVisible(b.visible);
        w->setEnabled(b.enabled);
        w->SetMark(b.mark);
    }
}

QString CQuizRunningDlg::CaptionText() const { return m_caption->text(); }
QString CQuizRunningDlg::PromptText() const { return m_prompt->text(); }
QColor CQuizRunningDlg::PromptColour() const { return FromBgr(m_game->GetPromptColour()); }
QString CQuizRunningDlg::InfoHtml() const { return m_info->text(); }

void CQuizRunningDlg::paintEvent(QPaintEvent*) {
    // Black with a 3-D frame: light on the top and left, dark on the bottom and right.
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // Shrunk by one pixel so the right and bottom lines fall inside the widget: for 390×420, the
    // rectangle ends at (389, 419).
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(FromBgr(0xC8C8C8));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(FromBgr(0x646464));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// accept and reject both end here, so the close button, Escape and CMD_Close all stop the timer
// and close the game.
void CQuizRunningDlg::done(int result) {
    m_timer.stop();
    if (!m_closed) {
        m_closed = true;
        m_game->Close();
    }
    QDialog::done(result);
}
