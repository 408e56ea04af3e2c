/*
 * Runs the music quiz as a state machine behind a dialog. Open counts the eligible library tracks
 * and picks the stored game kind; OnButton then moves the game through ready, running,
 * answer-shown and game-over; Tick advances the count-down and the pause after each answer by
 * polling the injected clock. Each question draws four random tracks and plays one of them from a
 * random position on the quiz's own player. Each click is scored against the kind's total time
 * budget. Every change to what is shown bumps m_revision, which Tick reports so the dialog knows
 * when to redraw, and the best scores and the last game live in the settings section kSection.
 */
#include "app/QuizGame.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <random>

#include "appearance/BuiltInStrings.h"
#include "core/AppSettings.h"
#include "core/Qlog.h"
#include "core/TextFormat.h"
#include "app/PrgAPI.h"
#include "app/QuizLibraryTrackSource.h"
#include "app/QuizSystemClock.h"
#include "playback/BassEngine.h"
#include "playback/HarmoriaPlayer.h"
#include "playback/MediaPlayList.h"
#include "playback/MediaPlayer.h"
#include "playback/MultiEngine.h"
#include "playback/NativeVisualization.h"
#include "playback/VectorPlayList.h"

namespace {

// Texts by number.
enum : int {
    IDS_Recognize = 139,
    IDS_Exit = 142,
    IDS_Tracks = 219,
    IDS_Start = 358,
    IDS_Score = 362,
    IDS_Submit = 363,
    IDS_Best = 365,
    IDS_Correct = 371,
    IDS_Mistake = 372,
    IDS_MusicQuiz = 373,
    IDS_NotEnough = 403,
    IDS_New = 447,
    IDS_Penalty = 460,
    IDS_Bonus = 461,
    IDS_GameOver = 462,
    IDS_TotalTime = 463,
    IDS_GameInfo = 464,
    IDS_DontKnow = 465,
    IDS_Level = 466,
    IDS_SelectGame = 467,
};

// Both EligibleFilter parts split on this value, so between them they cover every media kind.
constexpr int kAudioKindsEnd = 100;  // media kinds below are audio, 100 and up video

}  // namespace

// Clock, random and formatDate are filled with defaults when empty, so the rest of the class calls
// them without checks. Settings, tracks, strings and submit stay optional and are checked at each
// use.
QuizGame::QuizGame(Services services, std::unique_ptr<MediaPlayer> player)
    : m_s(std::move(services)), m_player(std::move(player)) {
    if (!m_player) m_player = CreatePlayer();
    if (!m_s.clock) m_s.clock = std::make_unique<QuizSystemClock>();
    if (!m_s.random) {
        // The generator is held in a shared_ptr so that copies of the std::function share one
        // sequence instead of each copying the generator state.
        auto rng = std::make_shared<std::mt19937>(std::random_device{}());
        m_s.random = [rng] { return std::uniform_int_distribution<int>(0, 32767)(*rng); };
    }
    if (!m_s.formatDate) m_s.formatDate = &QuizGame::FormatLongDate;
}

QuizGame::~QuizGame() = default;

// The strings lambda keeps a reference to api, so the PrgAPI must outlive the returned game.
// Without an SQL manager the source gets no action manager either and yields no tracks, which
// leaves the game below kMinTracks.
std::unique_ptr<QuizGame> QuizGame::CreateForApp(PrgAPI& api) {
    Services s;
    s.settings = api.GetAppSettings();
    SQLManager* sql = api.GetSQLManager();
    s.tracks = std::make_unique<QuizLibraryTrackSource>(sql, sql ? api.GetActionManager() : nullptr);
    s.strings = [&api](int id) { return api.GetString(id); };
    return std::make_unique<QuizGame>(std::move(s));
}

std::unique_ptr<MediaPlayer> QuizGame::CreatePlayer() {
    // No bus: the quiz's tracks must not reach the trackers or the main window.
    auto player = std::make_unique<HarmoriaPlayer>(nullptr);
    auto engines = std::make_unique<MultiEngine>();
    // The plain engine: a new question cuts the last excerpt off instead of fading it
    // under the next one.
    engines->AddEngine(std::make_unique<BassEngine>());
    player->SetEngine(std::move(engines));
    player->SetPlayList(std::make_unique<VectorPlayList>());
    player->SetVisualization(std::make_unique<NativeVisualization>());
    return player;
}

// ---- Opening and closing ----

void QuizGame::Open() {
    TRACEST("@3 QuizGame::Open.");
    if (MediaVisualization* vis = m_player->GetVisualization()) vis->Start();
    m_eligible = 0;
    if (m_s.tracks)
        for (int part = 0; part < 2; ++part) m_eligible += std::max(0, m_s.tracks->CountTracks(EligibleFilter(part)));
    int last = QuizGameKinds::kDefault;
    if (m_s.settings) m_s.settings->ReadInt(kSection, "LastGame", last, QuizGameKinds::kDefault);
    // Setting -1 lets ChooseGame pass its ready-state check whatever state was left behind.
    m_game = -1;
    ChooseGame(last);
}

void QuizGame::Close() {
    // Clearing both timer flags stops a later Tick from presenting a question or ending the game
    // once the dialog is closed.
    m_countdownTimer = m_pauseTimer = false;
    if (m_s.settings) m_s.settings->WriteInt(kSection, "LastGame", m_game);
    if (MediaVisualization* vis = m_player->GetVisualization()) vis->Stop();
    m_player->Stop();
}

void QuizGame::ChooseGame(int index) {
    // Opening chooses with m_game = -1; afterwards only the ready state may change games.
    if (m_game >= 0 && m_state != ST_Ready) return;
    // Unknown indices such as 9 or -1 become 1. The best score and its date are then read under
    // keys built from the kind's name, such as "Normal.best".
    m_game = QuizGameKinds::Normalize(index);
    const QuizGameKind& kind = GetGameKind();
    m_best = 0;
    m_bestDate.clear();
    if (m_s.settings) {
        m_s.settings->ReadInt(kSection, std::string(kind.name) + ".best", m_best, 0);
        m_s.settings->ReadString(kSection, std::string(kind.name) + ".bestdate", m_bestDate, "");
    }
    EnterReady();
}

// ---- States ----

void QuizGame::EnterReady() {
    m_state = ST_Ready;
    m_countdownTimer = m_pauseTimer = false;
    // Resetting these counters is what makes a new game after game over start from zero.
    m_timeUsed = m_score = m_questions = m_lastReaction = 0;
    SetButton(0, true, IDS_Start);
    SetButton(1, true, IDS_SelectGame);
    SetButton(2, false, 0);
    SetButton(3, false, 0);
    SetButton(kDontKnow, true, IDS_Exit);
    SetPrompt(IDS_Recognize, kGrey);
    m_html = HK_GameInfo;
    m_barVisible = false;
    m_barValue = 0;
    // With fewer than four eligible tracks no question can be filled. The four top buttons are
    // hidden, and only the exit button at kDontKnow stays usable.
    if (m_eligible < kMinTracks) {
        for (int b = 0; b < 4; ++b) m_buttons[b].visible = false;
        SetPrompt(IDS_NotEnough, kGrey);
    }
    Changed();
}

void QuizGame::Start() {
    TRACEST("@3 QuizGame::Start.");
    m_barVisible = true;
    m_barValue = 0;
    Changed();
    PresentWithRetries();
}

void QuizGame::PresentWithRetries() {
    // A question fails when fewer than four tracks come back, when the file will not play or when
    // it is too short. After kAttempts such failures in a row the game ends instead of waiting.
    for (int attempt = 0; attempt < kAttempts; ++attempt)
        if (PresentQuestion()) return;
    GameOver();
}

bool QuizGame::PresentQuestion() {
    ShowStatistics();
    Changed();
    FullTrackRecordCollection tracks;
    if (m_s.tracks) m_s.tracks->GetRandomTracks(tracks, QuestionFilter(), 4);
    if (tracks.size() < 4) {
        TRACE("@1CQuizRunningDlg::DisplayNextQuestion. Not enough random tracks: %d\r\n",
              static_cast<int>(tracks.size()));
        return false;
    }
    // Random() is in 0..32767, so the right answer's position is 0..3, and the other three buttons
    // show the remaining tracks as decoys.
    m_rightPos = Random() % 4;
    for (int k = 0; k < 4; ++k) {
        ButtonState& b = m_buttons[k];
        b.textId = 0;
        b.literal = tracks[k]->artist.name + " - " + tracks[k]->track.name;
    }
    m_answerLocation = tracks[m_rightPos]->track.location;
    m_buttons[kDontKnow].textId = IDS_DontKnow;
    m_buttons[kDontKnow].literal.clear();
    for (ButtonState& b : m_buttons) {
        b.mark = MK_Plain;
        b.visible = b.enabled = true;
    }
    // The prompt keeps the previous answer's colour until the excerpt really plays; only then does
    // m_promptColour drop back to grey.
    SetPrompt(IDS_Recognize, m_promptColour);

    if (!m_player->Play(m_answerLocation)) {
        TRACE("@1CQuizRunningDlg::DisplayNextQuestion. Cannot play the file '%s'\r\n", m_answerLocation.c_str());
        return false;
    }
    MediaPlayerEngine* engine = m_player->GetEngine();
    const double length = engine->GetMediaLength();
    // A negative or absurdly large length counts as 0, so the minimum-length check rejects the
    // track.
    const int seconds = length >= 0 && length < 1e9 ? static_cast<int>(length) : 0;
    if (seconds < kMinLength) {
        TRACE("@1CQuizRunningDlg::DisplayNextQuestion. trackLength is %d '%s'\r\n", seconds, m_answerLocation.c_str());
        return false;
    }
    m_promptColour = kGrey;
    // Somewhere from 20 s in to 20 s before the end; tracks under 40 s start earlier.
    const int64_t start = static_cast<int64_t>(Random()) * (seconds - 40) / 32767 + 20;
    engine->SetVolume(95);
    engine->SetMediaPos(static_cast<double>(start));
    // Both the reaction time and the running bar are measured from this tick, which is taken after
    // the seek.
    m_excerptStart = m_s.clock->TickMs();
    m_countdownTimer = true;
    m_state = ST_Running;
    Changed();
    return true;
}

void QuizGame::Answer(int position) {
    if (m_state != ST_Running) return;
    const int64_t now = m_s.clock->TickMs();
    const int reaction = static_cast<int>(now - m_excerptStart);
    m_lastReaction = reaction;
    m_countdownTimer = m_pauseTimer = false;
    // The excerpt keeps playing, quieter, through the pause after the answer.
    m_player->GetEngine()->SetVolume(40);
    ++m_questions;
    m_buttons[m_rightPos].mark = MK_Right;
    // The same artist and title on two buttons (one song in two files) are both right.
    const bool right = position == m_rightPos ||
                       (position >= 0 && position < 4 && m_buttons[position].literal == m_buttons[m_rightPos].literal);
    const QuizGameKind& kind = GetGameKind();
    if (right) {
        // In the Normal kind (penalty 3000 ms) a wrong answer after 2500 ms adds 5500 ms to the
        // time used. In a bonus kind a quick right answer can lower the time used, even below
        // zero, and GetBarValue clamps that.
        m_timeUsed -= kind.bonus;
        ++m_score;
        SetPrompt(IDS_Correct, kGreen);
    } else {
        m_timeUsed += kind.penalty;
        // A timeout also marks the don't-know button wrong, since kDontKnow is below kButtons.
        if (position >= 0 && position < kButtons) m_buttons[position].mark = MK_Wrong;
        SetPrompt(IDS_Mistake, kRed);
    }
    m_timeUsed += reaction;
    m_barValue = m_timeUsed;
    m_state = ST_AnswerShown;
    m_barVisible = true;
    // With every button disabled, OnButton ignores clicks until the pause timer presents the next
    // question.
    for (ButtonState& b : m_buttons) b.enabled = false;
    ShowStatistics();
    m_pauseTimer = true;
    m_pauseStart = now;
    Changed();
}

void QuizGame::GameOver() {
    TRACEST("@3 QuizGame::GameOver.");
    m_countdownTimer = m_pauseTimer = false;
    m_barVisible = false;
    m_state = ST_GameOver;
    m_endTime = m_s.clock->Now();
    // Only a strictly higher score replaces the stored best, so equalling it keeps the older date.
    if (m_score > m_best) {
        const std::string name = GetGameKind().name;
        m_best = m_score;
        m_bestDate = m_s.formatDate(m_endTime);
        if (m_s.settings) {
            m_s.settings->WriteInt(kSection, name + ".best", m_best);
            m_s.settings->WriteString(kSection, name + ".bestdate", m_bestDate);
        }
    }
    ShowStatistics();
    SetButton(0, true, IDS_New);
    SetButton(1, true, IDS_Submit);
    SetButton(2, false, 0);
    SetButton(3, false, 0);
    SetButton(kDontKnow, true, IDS_Exit);
    SetPrompt(IDS_GameOver, kGrey);
    Changed();
}

void QuizGame::Submit() {
    const QuizResult r = GetResult();
    TRACE("@3 QuizGame::Submit. %s score: %d tracks: %d\r\n", r.identifier.c_str(), r.score, r.trackCount);
    if (m_s.submit) m_s.submit(r);
}

QuizResult QuizGame::GetResult() const {
    const QuizGameKind& kind = GetGameKind();
    QuizResult r;
    // The bonus, not the penalty a second time: otherwise "Short" and "Bonus (short)"
    // would share one identifier.
    r.identifier = TextFormat::Printf("QUIZ|%d:%d:%d", kind.total, kind.penalty, kind.bonus);
    r.score = m_score;
    r.trackCount = m_eligible;
    r.endTime = m_endTime;
    return r;
}

// ---- Events ----

QuizGame::Command QuizGame::OnButton(int button) {
    // Hidden or disabled buttons are refused first, so the state switch only sees clicks on live
    // buttons.
    if (button < 0 || button >= kButtons || !m_buttons[button].visible || !m_buttons[button].enabled) return CMD_None;
    switch (m_state) {
        case ST_Ready:
            if (button == 0) Start();
            else if (button == 1) return CMD_ShowGameMenu;
            else if (button == kDontKnow) return CMD_Close;
            break;
        // While a question runs, any of the four answers or kDontKnow counts as an answer.
        case ST_Running: Answer(button); break;
        case ST_AnswerShown: break;
        case ST_GameOver:
            if (button == 0) EnterReady();
            else if (button == 1) Submit();
            else if (button == kDontKnow) return CMD_Close;
            break;
    }
    return CMD_None;
}

// The player is driven on each call when it supports EngineTickable. Comparing m_revision before
// and after means only calls that changed something shown ask for a redraw.
bool QuizGame::Tick() {
    const uint64_t before = m_revision;
    if (auto* tickable = dynamic_cast<EngineTickable*>(m_player.get())) tickable->Tick();
    if (m_countdownTimer && m_state == ST_Running) {
        // The bar shows the time already used plus the current excerpt's running time. Once that
        // passes the kind's total, the question is answered as kDontKnow.
        const int64_t elapsed = m_timeUsed + (m_s.clock->TickMs() - m_excerptStart);
        if (elapsed > GetGameKind().total) {
            Answer(kDontKnow);
        } else if (m_barValue != elapsed) {
            m_barValue = static_cast<int>(elapsed);
            Changed();
        }
    }
    // After kPauseMs the game goes on only while some of the budget remains. An answer that pushes
    // m_timeUsed to the total or beyond ends the game.
    if (m_pauseTimer && m_s.clock->TickMs() - m_pauseStart >= kPauseMs) {
        m_pauseTimer = false;
        if (m_timeUsed < GetGameKind().total) PresentWithRetries();
        else GameOver();
    }
    return m_revision != before;
}

// ---- What is shown ----

std::string QuizGame::S(int id) const {
    // Injected texts win; otherwise the built-in table is used, and an unknown id yields an empty
    // string.
    if (m_s.strings) return m_s.strings(id);
    const char* s = BuiltInStrings::Get(id);
    return s ? s : "";
}

// The clamp keeps an injected generator within the 0..32767 range that the modulo and the
// start-position formula assume.
int QuizGame::Random() { return std::clamp(m_s.random(), 0, 32767); }

void QuizGame::SetPrompt(int textId, uint32_t colour) {
    m_promptId = textId;
    m_promptColour = colour;
}

// Every call also re-enables the button and clears any answer text and mark left over from a
// question.
void QuizGame::SetButton(int button, bool visible, int textId) {
    ButtonState& b = m_buttons[button];
    b.visible = visible;
    b.enabled = true;
    b.textId = textId;
    b.literal.clear();
    b.mark = MK_Plain;
}

std::string QuizGame::GetCaption() const { return S(IDS_MusicQuiz) + " - " + GetGameKind().name; }

std::string QuizGame::GetPrompt() const { return S(m_promptId); }

QuizGame::Button QuizGame::GetButton(int button) const {
    Button out;
    // An out-of-range index gets a default Button: visible, enabled, with no text.
    if (button < 0 || button >= kButtons) return out;
    const ButtonState& b = m_buttons[button];
    out.visible = b.visible;
    out.enabled = b.enabled;
    // A text id wins over the literal, so SetButton and PresentQuestion each clear the other's
    // field.
    out.text = b.textId ? S(b.textId) : b.literal;
    out.mark = b.mark;
    return out;
}

int QuizGame::GetBarValue() const { return std::clamp(m_barValue, 0, GetBarMax()); }

std::vector<std::string> QuizGame::GetGameMenu() const {
    std::vector<std::string> items;
    for (int i = 0; i < QuizGameKinds::kCount; ++i) items.push_back(QuizGameKinds::MenuText(i));
    return items;
}

std::string QuizGame::ProjectionText() const {
    // Before any time is used there is nothing to project from. Otherwise the score is scaled to
    // the full budget; for example, 5 right in 40000 ms of a 60000 ms game projects 7.5.
    if (m_timeUsed <= 0) return "...";
    return TextFormat::Printf("%0.1f", static_cast<double>(m_score) * GetGameKind().total / m_timeUsed);
}

std::string QuizGame::GetHtml() const {
    const QuizGameKind& kind = GetGameKind();
    if (m_html == HK_GameInfo) {
        return TextFormat::Printf(
            "<b>%s</b>:<br>%s: <b>%0.1f</b>s - %s: <b>%0.1f</b>s - %s: <b>%0.1f</b>s<br><b>%s</b>: %d ( %s )"
            "<br><b>%s</b>: %d (%d %s)",
            TextFormat::HtmlEscaped(S(IDS_GameInfo)).c_str(), TextFormat::HtmlEscaped(S(IDS_TotalTime)).c_str(),
            kind.total / 1000.0, TextFormat::HtmlEscaped(S(IDS_Penalty)).c_str(), kind.penalty / 1000.0,
            TextFormat::HtmlEscaped(S(IDS_Bonus)).c_str(), kind.bonus / 1000.0,
            TextFormat::HtmlEscaped(S(IDS_Best)).c_str(), m_best, TextFormat::HtmlEscaped(m_bestDate).c_str(),
            TextFormat::HtmlEscaped(S(IDS_Level)).c_str(), GetLevel(), m_eligible,
            TextFormat::HtmlEscaped(S(IDS_Tracks)).c_str());
    }
    // The format brings its own colon after the score's label.
    std::string score = S(IDS_Score);
    // A label "Score:" becomes "Score", so the output shows a single colon.
    if (!score.empty() && score.back() == ':') score.pop_back();
    return TextFormat::Printf("<b>%s:</b> %d (<b>prj</b>: %s <b>lrt</b>: %dms)<br><b>%s</b>: %d ( %s )",
                              TextFormat::HtmlEscaped(score).c_str(), m_score, ProjectionText().c_str(), m_lastReaction,
                              TextFormat::HtmlEscaped(S(IDS_Best)).c_str(), m_best,
                              TextFormat::HtmlEscaped(m_bestDate).c_str());
}

NativeVisualization* QuizGame::GetVisualization() const {
    return dynamic_cast<NativeVisualization*>(m_player->GetVisualization());
}

// ---- Helpers ----

int QuizGame::LevelFor(int count) {
    // Counts decimal digits: 1234 tracks give level 4, 9 give 1, and 0 or fewer give 0.
    int level = 0;
    for (; count > 0; count /= 10) ++level;
    return level;
}

TracksFilter QuizGame::QuestionFilter() {
    TracksFilter f;
    f.duration.Set(kMinDuration, 2);  // ">="
    return f;
}

TracksFilter QuizGame::EligibleFilter(int part) {
    TracksFilter f = QuestionFilter();
    // Part 0 takes the kinds below kAudioKindsEnd and part 1 the rest, so Open's sum counts each
    // track once.
    if (part == 0) {
        f.pair28.Set(1, 1);
        f.type.Set(kAudioKindsEnd, 3);  // "<"
    } else {
        f.pair28.Set(3, 1);
        f.type.Set(kAudioKindsEnd, 2);  // ">="
    }
    return f;
}

std::string QuizGame::FormatLongDate(std::time_t when) {
    std::tm tm{};
    // A failed conversion yields an empty date. strftime returns 0 when the text does not fit,
    // which also gives an empty string.
    if (!localtime_r(&when, &tm)) return "";
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, "%A, %-d %B %Y", &tm);
    return std::string(buf, n);
}
