#pragma once
// The music quiz's window: shows what the game says (caption, prompt, count-down bar,
// game information, the five buttons with their marks, the quiz player's visualization)
// and hands it the clicks, the game menu's choice and a tick every 25 ms.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QTimer>

class CMillionaireButton;
class QLabel;
class QProgressBar;
class QToolButton;
class QuizGame;
class VisualizationView;

class CQuizRunningDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog opens the game and closes it with itself.
    explicit CQuizRunningDlg(std::unique_ptr<QuizGame> game, QWidget* parent = nullptr);
    ~CQuizRunningDlg() override;

    // The quiz of the running program, modal. False when the program has no library.
    static bool Show(QWidget* parent);

    // Chooses a game from the menu's texts: the index chosen, or -1. By default a pop-up
    // menu under the "Select Game" button.
    std::function<int(const std::vector<std::string>&)> chooseGame;

    QuizGame& Game() { return *m_game; }
    // A click on button 0..4 (controls 1016, 1017, 1018, 1019, 1172).
    void OnButton(int button);
    // The 25 ms timer: the game's tick and the visualization's frame.
    void OnTick();

    // What is shown.
    QString CaptionText() const;
    QString PromptText() const;
    QColor PromptColour() const;
    QString InfoHtml() const;
    CMillionaireButton* Button(int button) const { return m_buttons[static_cast<size_t>(button)]; }
    const QProgressBar* Bar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void done(int result) override;

private:
    // Takes everything the game shows.
    void Refresh();
    int PopupGameMenu(const std::vector<std::string>& entries);

    std::unique_ptr<QuizGame> m_game;
    QLabel* m_caption = nullptr;
    QToolButton* m_close = nullptr;
    QLabel* m_prompt = nullptr;
    VisualizationView* m_vis = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_info = nullptr;
    std::array<CMillionaireButton*, 5> m_buttons{};
    QTimer m_timer;
    uint64_t m_shown = ~uint64_t{0};
    bool m_closed = false;
};
