#pragma once
// The modeless progress window: a title, a line of text, a bar and a cancel button.
// Shown without taking the focus; the wait cursor is on while it is visible.
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class CProgressWnd : public QWidget {
    Q_OBJECT
public:
    explicit CProgressWnd(QWidget* parent);
    ~CProgressWnd() override;
    void Show(const QString& title, const QString& text, float fraction, std::function<void()> onCancel);
    void HideProgress();

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    std::function<void()> m_onCancel;
    bool m_waitCursor = false;
};
