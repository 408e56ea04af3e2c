#pragma once
// The music quiz without its window: the game kinds, the questions drawn from the library,
// the count-down, scoring, the best scores in the settings and the quiz's own player (the
// main player is never touched). The dialog shows what the getters say, forwards its
// buttons to OnButton and the game menu to ChooseGame, calls Tick every 25 ms and draws
// the visualization.
//
// Buttons are numbered 0..4 (dialog controls 1016, 1017, 1018, 1019, 1172). Colours are
// 0xBBGGRR. Texts are rendered when asked for, so a language change only needs a redraw.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/QuizClock.h"
#include "app/QuizGameKinds.h"
#include "app/QuizResult.h"
#include "app/QuizTrackSource.h"
#include "library/TracksFilter.h"

class AppSettings;
class MediaPlayer;
class NativeVisualization;
class PrgAPI;

class QuizGame {
public:
    enum State { ST_Ready = 0, ST_Running = 1, ST_AnswerShown = 2, ST_GameOver = 3 };
    // What the dialog must do after a button.
    enum Command { CMD_None = 0, CMD_ShowGameMenu, CMD_Close };
    // Button marks as the answer buttons draw them.
    enum Mark { MK_Plain = 0, MK_Right = 2, MK_Wrong = 3 };

    static constexpr int kButtons = 5;
    static constexpr int kDontKnow = 4;  // the "I don't know" button, also the timeout's answer
    static constexpr std::array<int, kButtons> kButtonIds{1016, 1017, 1018, 1019, 1172};
    static constexpr int kTickMs = 25;        // the count-down timer's period
    static constexpr int kPauseMs = 3000;     // the pause after an answer
    static constexpr int kAttempts = 5;       // tries to present one question
    static constexpr int kMinTracks = 4;      // eligible tracks needed for a game
    static constexpr int kMinLength = 20;     // seconds a question's track must last
    static constexpr int kMinDuration = 30;   // seconds in the library for a question's track
    static constexpr uint32_t kGrey = 0xC8C8C8;
    static constexpr uint32_t kGreen = 0x32FA32;
    static constexpr uint32_t kRed = 0x3232FA;
    static constexpr const char* kSection = "QUIZ";

    struct Services {
        AppSettings* settings = nullptr;                      // not owned; null: nothing stored
        std::unique_ptr<QuizTrackSource> tracks;              // null: no tracks
        std::unique_ptr<QuizClock> clock;                     // null: the system clock
        std::function<std::string(int)> strings;              // empty: the built-in texts
        std::function<int()> random;                          // 0..32767; empty: a seeded generator
        std::function<std::string(std::time_t)> formatDate;   // empty: FormatLongDate
        std::function<void(const QuizResult&)> submit;        // "Submit Results"; empty: logged only
    };

    struct Button {
        bool visible = true;
        bool enabled = true;
        std::string text;
        int mark = MK_Plain;
    };

    // `player` null: the quiz builds its own (CreatePlayer).
    QuizGame(Services services, std::unique_ptr<MediaPlayer> player = nullptr);
    ~QuizGame();
    QuizGame(const QuizGame&) = delete;
    QuizGame& operator=(const QuizGame&) = delete;

    // The quiz as the program opens it: the application's settings, texts, library and
    // action manager.
    static std::unique_ptr<QuizGame> CreateForApp(PrgAPI& api);
    // A player of its own: the audio engine alone, a list of paths and the built-in
    // visualization; it tells nobody about its tracks.
    static std::unique_ptr<MediaPlayer> CreatePlayer();

    // Opening the dialog: starts the visualization, counts the eligible tracks and chooses
    // the last game played.
    void Open();
    // Closing the dialog: remembers the game kind and silences the player.
    void Close();

    // A game kind from the menu (only in the ready state; Open uses it too).
    void ChooseGame(int index);
    // A click on button 0..4; hidden or disabled buttons do nothing.
    Command OnButton(int button);
    // Every kTickMs: drives the player and the timers. True when something shown changed.
    bool Tick();

    // ---- What the dialog shows ----
    State GetState() const { return m_state; }
    int GetGameIndex() const { return m_game; }
    const QuizGameKind& GetGameKind() const { return QuizGameKinds::Get(m_game); }
    // "Music Quiz - Normal".
    std::string GetCaption() const;
    std::string GetPrompt() const;
    uint32_t GetPromptColour() const { return m_promptColour; }
    // The HTML text: the game information in the ready state, the statistics after.
    std::string GetHtml() const;
    Button GetButton(int button) const;
    bool IsBarVisible() const { return m_barVisible; }
    int GetBarMax() const { return GetGameKind().total; }
    // Within 0..GetBarMax().
    int GetBarValue() const;
    // The nine entries of the "Select Game" menu; entry i chooses game i.
    std::vector<std::string> GetGameMenu() const;
    // Incremented whenever something shown changes.
    uint64_t GetRevision() const { return m_revision; }

    // ---- The game ----
    int GetScore() const { return m_score; }
    int GetQuestions() const { return m_questions; }
    int GetTimeUsed() const { return m_timeUsed; }
    int GetLastReaction() const { return m_lastReaction; }
    int GetRightPosition() const { return m_rightPos; }
    const std::string& GetAnswerLocation() const { return m_answerLocation; }
    int GetBestScore() const { return m_best; }
    const std::string& GetBestDate() const { return m_bestDate; }
    int GetEligibleCount() const { return m_eligible; }
    int GetLevel() const { return LevelFor(m_eligible); }
    std::time_t GetEndTime() const { return m_endTime; }
    // What "Submit Results" hands over.
    QuizResult GetResult() const;
    MediaPlayer* GetPlayer() const { return m_player.get(); }
    // The quiz's visualization (null when the player has another kind).
    NativeVisualization* GetVisualization() const;

    // ---- Helpers ----
    // 0 for no tracks, else the number of decimal digits of the count.
    static int LevelFor(int count);
    // The filter of a question's tracks: at least kMinDuration seconds long.
    static TracksFilter QuestionFilter();
    // The two parts of the eligible tracks, which together are the tracks QuestionFilter
    // matches: part 0 the audio kinds, part 1 the others (video).
    static TracksFilter EligibleFilter(int part);
    // Today's date in the user's long form (from the C library's locale).
    static std::string FormatLongDate(std::time_t when);

private:
    enum HtmlKind { HK_GameInfo, HK_Statistics };
    struct ButtonState {
        bool visible = true;
        bool enabled = true;
        int textId = 0;         // a text by number, or
        std::string literal;    // an answer's text
        int mark = MK_Plain;
    };

    std::string S(int id) const;
    int Random();
    void Changed() { ++m_revision; }
    void SetPrompt(int textId, uint32_t colour);
    void SetButton(int button, bool visible, int textId);
    void EnterReady();
    void Start();
    void PresentWithRetries();
    bool PresentQuestion();
    void Answer(int position);
    void GameOver();
    void Submit();
    void ShowStatistics() { m_html = HK_Statistics; }
    std::string ProjectionText() const;

    Services m_s;
    std::unique_ptr<MediaPlayer> m_player;

    int m_game = QuizGameKinds::kDefault;
    State m_state = ST_Ready;
    int m_timeUsed = 0;
    int m_score = 0;
    int m_questions = 0;
    int m_rightPos = 0;
    std::string m_answerLocation;
    int m_lastReaction = 0;
    int64_t m_excerptStart = 0;
    int m_best = 0;
    std::string m_bestDate;
    int m_eligible = 0;
    std::time_t m_endTime = 0;

    bool m_countdownTimer = false;  // every kTickMs while a question runs
    bool m_pauseTimer = false;      // once, kPauseMs after an answer
    int64_t m_pauseStart = 0;

    int m_promptId = 0;
    uint32_t m_promptColour = kGrey;
    HtmlKind m_html = HK_GameInfo;
    std::array<ButtonState, kButtons> m_buttons;
    bool m_barVisible = false;
    int m_barValue = 0;
    uint64_t m_revision = 0;
};
