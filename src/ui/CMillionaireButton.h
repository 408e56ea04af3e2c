#pragma once
// An answer button of the music quiz: a rounded plate on the black dialog, grey when
// plain, green when it shows the right answer, red when it shows a wrong choice.
#include <QPushButton>

class CMillionaireButton : public QPushButton {
    Q_OBJECT
public:
    enum Mark { Plain = 0, Right = 2, Wrong = 3 };
    explicit CMillionaireButton(QWidget* parent = nullptr);
    void SetMark(int mark);
    int GetMark() const { return m_mark; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_mark = Plain;
};
