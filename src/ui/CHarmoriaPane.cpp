#include "ui/CHarmoriaPane.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/QtSkinColor.h"
#include "ui/UiResources.h"

CHarmoriaPane::CHarmoriaPane(const QString& title, QWidget* parent)
    : QWidget(parent),
      m_colors({{"Bk", kNoColor}, {"CaptionBk", kNoColor}, {"CaptionText", kNoColor}}),
      m_title(title) {
    // A pane folds down to its caption; its content may shrink to nothing.
    setMinimumHeight(kCaptionHeight);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* caption = m_captionBar = new QWidget(this);
    caption->setFixedHeight(kCaptionHeight);
    caption->setAutoFillBackground(true);
    caption->setBackgroundRole(QPalette::Mid);
    auto* row = new QHBoxLayout(caption);
    row->setContentsMargins(4, 0, 0, 0);
    m_caption = new QLabel(caption);
    m_caption->setObjectName(QStringLiteral("PaneCaption"));
    m_caption->setFont(UiResources::GetFont(1));
    m_caption->setTextFormat(Qt::PlainText);
    // A long caption ("Current: <path>") is cut with an ellipsis: it must never widen the
    // pane, or the splitter's column jumps each time the texts take turns.
    m_caption->setMinimumWidth(0);
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_caption->installEventFilter(this);
    SetCaption(title);
    m_collapse = new QToolButton(caption);
    m_collapse->setObjectName(QStringLiteral("PaneCollapse"));
    m_collapse->setAutoRaise(true);
    m_collapse->setFixedSize(16, 16);
    m_collapse->setIcon(style()->standardIcon(QStyle::SP_TitleBarShadeButton));
    // Reached by Tab; a click leaves the focus in the content.
    m_collapse->setFocusPolicy(Qt::TabFocus);
    // Screen readers: the pane by its title (the caption's texts take turns every 3 s and
    // would be announced at each turn), the icon-only button by what it does.
    setAccessibleName(title);
    m_caption->setAccessibleName(title);
    m_collapse->setAccessibleName(QStringLiteral("Collapse"));
    m_collapse->setAccessibleDescription(QStringLiteral("Folds the %1 pane to its caption, or unfolds it").arg(title));
    m_collapse->setToolTip(QStringLiteral("Collapse / expand"));
    row->addWidget(m_caption, 1);
    row->addWidget(m_collapse);
    m_layout->addWidget(caption);
    m_layout->addStretch(1);  // until there is content: the caption stays on top
    connect(m_collapse, &QToolButton::clicked, this, &CHarmoriaPane::collapseClicked);
    m_cycle.setInterval(3000);
    connect(&m_cycle, &QTimer::timeout, this, &CHarmoriaPane::NextCaption);
    m_cycle.start();
    m_paneStyle = palette();
    m_captionBarStyle = caption->palette();
    m_captionStyle = m_caption->palette();
    m_colors.SetOnChanged([this](int) { ApplyColors(); });
}

void CHarmoriaPane::ApplyColors() {
    QPalette pane = m_paneStyle, bar = m_captionBarStyle, text = m_captionStyle;
    const CtrlColor bk = m_colors.GetCtrlColor(COL_Bk);
    const CtrlColor captionBk = m_colors.GetCtrlColor(COL_CaptionBk);
    const CtrlColor captionText = m_colors.GetCtrlColor(COL_CaptionText);
    if (bk != kNoColor) pane.setColor(QPalette::Window, ToQColor(bk));
    if (captionBk != kNoColor) bar.setColor(QPalette::Mid, ToQColor(captionBk));
    if (captionText != kNoColor) text.setColor(QPalette::WindowText, ToQColor(captionText));
    // The pane's own background shows only where no content covers it.
    setAutoFillBackground(bk != kNoColor);
    setPalette(pane);
    m_captionBar->setPalette(bar);
    m_caption->setPalette(text);
    update();
}

void CHarmoriaPane::SetContent(QWidget* content) {
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    } else if (m_layout->count() > 1) {
        delete m_layout->takeAt(1);  // the stretch
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        m_layout->addWidget(content, 1);
    }
}

void CHarmoriaPane::SetCaptionTexts(std::function<std::vector<QString>()> texts) {
    m_texts = std::move(texts);
    m_turn = 0;
    NextCaption();
}

void CHarmoriaPane::NextCaption() {
    std::vector<QString> texts = m_texts ? m_texts() : std::vector<QString>();
    if (texts.empty()) texts.push_back(m_title);
    SetCaption(texts[m_turn % texts.size()]);
    ++m_turn;
}

void CHarmoriaPane::RefreshCaption() {
    std::vector<QString> texts = m_texts ? m_texts() : std::vector<QString>();
    if (texts.empty()) texts.push_back(m_title);
    const size_t shown = m_turn == 0 ? 0 : m_turn - 1;
    SetCaption(texts[shown % texts.size()]);
}

QString CHarmoriaPane::CaptionText() const { return m_fullCaption; }

void CHarmoriaPane::SetCaption(const QString& text) {
    m_fullCaption = text;
    m_caption->setToolTip(text);
    ElideCaption();
}

void CHarmoriaPane::ElideCaption() {
    const int room = m_caption->contentsRect().width();
    m_caption->setText(room > 0 ? m_caption->fontMetrics().elidedText(m_fullCaption, Qt::ElideRight, room) : m_fullCaption);
}

bool CHarmoriaPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_caption && event->type() == QEvent::Resize) ElideCaption();
    return QWidget::eventFilter(watched, event);
}
