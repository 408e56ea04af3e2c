#pragma once
// One of the main window's four panes: a caption (title and hint texts that take turns
// every 3 s, and a collapse button) over the pane's content.
#include <functional>
#include <vector>

#include <QPalette>
#include <QTimer>
#include <QWidget>

#include "appearance/CtrlColorSet.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

class CHarmoriaPane : public QWidget, public ICtrlColors {
    Q_OBJECT
public:
    static constexpr int kCaptionHeight = 20;

    explicit CHarmoriaPane(const QString& title, QWidget* parent = nullptr);
    // The pane's content (owned by the pane from then on); replaces the one before.
    void SetContent(QWidget* content);
    QWidget* GetContent() const { return m_content; }
    // The texts the caption shows in turn; asked afresh at every turn.
    void SetCaptionTexts(std::function<std::vector<QString>()> texts);
    // The caption's whole text (the label shows it cut to its width, the tool tip whole).
    QString CaptionText() const;
    void NextCaption();
    // The caption's current text asked afresh (after a language change), without a turn.
    void RefreshCaption();

    // Skin colours; a colour left unset keeps the style's own.
    enum ColorIndex { COL_Bk, COL_CaptionBk, COL_CaptionText };
    void SetCtrlColor(int index, CtrlColor color) override { m_colors.SetCtrlColor(index, color); }
    CtrlColor GetCtrlColor(int index) const override { return m_colors.GetCtrlColor(index); }
    const char* GetCtrlColorName(int index) const override { return m_colors.GetCtrlColorName(index); }

signals:
    void collapseClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyColors();
    void SetCaption(const QString& text);
    void ElideCaption();

    CtrlColorSet m_colors;
    QPalette m_paneStyle, m_captionBarStyle, m_captionStyle;  // the looks before any skin
    QWidget* m_captionBar = nullptr;
    QLabel* m_caption = nullptr;
    QToolButton* m_collapse = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_content = nullptr;
    QString m_title;
    QString m_fullCaption;
    std::function<std::vector<QString>()> m_texts;
    size_t m_turn = 0;
    QTimer m_cycle;
};
