#include "ui/CHarmoriaPane.h"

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
    m_caption = new QLabel(title, caption);
    m_caption->setFont(UiResources::GetFont(1));
    m_collapse = new QToolButton(caption);
    m_collapse->setAutoRaise(true);
    m_collapse->setFixedSize(16, 16);
    m_collapse->setIcon(style()->standardIcon(QStyle::SP_TitleBarShadeButton));
    m_collapse->setFocusPolicy(Qt::NoFocus);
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
    m_caption->setText(texts[m_turn % texts.size()]);
    ++m_turn;
}

QString CHarmoriaPane::CaptionText() const { return m_caption->text(); }
