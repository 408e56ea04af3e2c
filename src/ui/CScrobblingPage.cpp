/*
 * Builds the options page for ListenBrainz and Last.fm from the services' current state and runs
 * their network checks off the UI thread. Network calls go through RunAside, which disables the
 * page until the call returns, and the results are shown as plain text. Last.fm needs Connect
 * first: it stores a pending token and enables Finish. Finish then trades that token for a session
 * and saves the account at once. Every other choice waits for Apply, where an empty secret box
 * keeps the stored value.
 */
#include "ui/CScrobblingPage.h"

#include "app/PrgAPI.h"
#include "core/AppSettings.h"
#include "tracking/LastFMScrobbler.h"
#include "tracking/ListenBrainzService.h"
#include "ui/AsideWork.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>


namespace {
// The box always starts empty, so a stored secret is never put into a widget. The placeholder only
// tells the user whether one exists.
QLineEdit* SecretBox(const QString& name, bool stored, const QString& what) {
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    box->setPlaceholderText(stored ? QStringLiteral("A %1 is stored: type to replace it").arg(what)
                                   : QStringLiteral("Your %1").arg(what));
    return box;
}

// Plain text keeps messages that come back from the services from being read as rich text.
QLabel* StatusLabel(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
}  // namespace

CScrobblingPage::CScrobblingPage(QWidget* parent) : QWidget(parent) {
    PrgAPI& api = *PrgAPI::Instance();
    ListenBrainzService* lb = api.GetListenBrainzService();
    LastFMScrobbler* lfm = api.GetLastFMScrobbler();
    auto* layout = new QVBoxLayout(this);

    auto* lbGroup = new QGroupBox(QStringLiteral("ListenBrainz"));
    auto* lbLayout = new QVBoxLayout(lbGroup);
    m_lbOn = new QCheckBox(QStringLiteral("Send what I play to ListenBrainz"));
    m_lbOn->setObjectName(QStringLiteral("listenBrainzOn"));
    m_lbOn->setChecked(lb->IsEnabled());
    lbLayout->addWidget(m_lbOn);
    auto* lbForm = new QFormLayout;
    m_lbToken = SecretBox(QStringLiteral("listenBrainzToken"), !lb->GetToken().empty(), QStringLiteral("user token"));
    auto* tokenRow = new QHBoxLayout;
    tokenRow->addWidget(m_lbToken, 1);
    m_lbCheck = new QPushButton(QStringLiteral("Check"));
    m_lbCheck->setObjectName(QStringLiteral("listenBrainzCheck"));
    tokenRow->addWidget(m_lbCheck);
    lbForm->addRow(QStringLiteral("User token"), tokenRow);
    lbLayout->addLayout(lbForm);
    m_lbStatus = StatusLabel(QStringLiteral("listenBrainzStatus"));
    if (lb->NeedsAuthentication()) m_lbStatus->setText(QStringLiteral("ListenBrainz refused the token: enter a new one."));
    lbLayout->addWidget(m_lbStatus);
    layout->addWidget(lbGroup);

    auto* lfmGroup = new QGroupBox(QStringLiteral("Last.fm"));
    auto* lfmLayout = new QVBoxLayout(lfmGroup);
    m_lfmOn = new QCheckBox(QStringLiteral("Send what I play to Last.fm"));
    m_lfmOn->setObjectName(QStringLiteral("lastFMApiOn"));
    m_lfmOn->setChecked(lfm->IsEnabled());
    lfmLayout->addWidget(m_lfmOn);
    const LastFMScrobbler::Account account = lfm->GetAccount();
    auto* lfmForm = new QFormLayout;
    m_lfmKey = SecretBox(QStringLiteral("lastFMApiKey"), !account.apiKey.empty(), QStringLiteral("API key"));
    m_lfmSecret = SecretBox(QStringLiteral("lastFMApiSecret"), !account.secret.empty(), QStringLiteral("shared secret"));
    lfmForm->addRow(QStringLiteral("API key"), m_lfmKey);
    lfmForm->addRow(QStringLiteral("Shared secret"), m_lfmSecret);
    lfmLayout->addLayout(lfmForm);
    auto* buttons = new QHBoxLayout;
    m_lfmConnect = new QPushButton(QStringLiteral("Connect..."));
    m_lfmConnect->setObjectName(QStringLiteral("lastFMConnect"));
    m_lfmFinish = new QPushButton(QStringLiteral("Finish"));
    m_lfmFinish->setObjectName(QStringLiteral("lastFMFinish"));
    m_lfmFinish->setEnabled(false);
    buttons->addWidget(m_lfmConnect);
    buttons->addWidget(m_lfmFinish);
    buttons->addStretch();
    lfmLayout->addLayout(buttons);
    m_lfmStatus = StatusLabel(QStringLiteral("lastFMStatus"));
    lfmLayout->addWidget(m_lfmStatus);
    layout->addWidget(lfmGroup);

    auto* contactForm = new QFormLayout;
    // Takes ListenBrainz's contact when it has one and falls back to Last.fm's. Apply later writes
    // the same value to both.
    m_contact = new QLineEdit(QString::fromStdString(lb->GetContact().empty() ? lfm->GetContact() : lb->GetContact()));
    m_contact->setObjectName(QStringLiteral("scrobblingContact"));
    m_contact->setPlaceholderText(QStringLiteral("An e-mail or web address the services may reach you at (optional)"));
    contactForm->addRow(QStringLiteral("Contact"), m_contact);
    layout->addLayout(contactForm);

    auto* note = StatusLabel(QString());
    note->setText(QStringLiteral(
        "Plays that cannot be sent now wait on this computer and are sent later. A play counts once most of "
        "the track was heard (at least half of it, or four minutes)."));
    layout->addWidget(note);
    layout->addStretch();
    // Fills the Last.fm status line before any button is used.
    ShowLastFMState();

    connect(m_lbCheck, &QPushButton::clicked, this, &CScrobblingPage::OnCheckToken);
    connect(m_lfmConnect, &QPushButton::clicked, this, &CScrobblingPage::OnConnect);
    connect(m_lfmFinish, &QPushButton::clicked, this, &CScrobblingPage::OnFinish);
}

// Trimmed typed text wins, and an empty or blank box falls back to the stored value. For example,
// "  " returns the stored token.
std::string CScrobblingPage::Token() const {
    const std::string typed = m_lbToken->text().trimmed().toStdString();
    return typed.empty() ? PrgAPI::Instance()->GetListenBrainzService()->GetToken() : typed;
}

std::string CScrobblingPage::ApiKey() const {
    const std::string typed = m_lfmKey->text().trimmed().toStdString();
    return typed.empty() ? PrgAPI::Instance()->GetLastFMScrobbler()->GetAccount().apiKey : typed;
}

std::string CScrobblingPage::Secret() const {
    const std::string typed = m_lfmSecret->text().trimmed().toStdString();
    return typed.empty() ? PrgAPI::Instance()->GetLastFMScrobbler()->GetAccount().secret : typed;
}

// There are three states: refused by the service, no session yet, or connected. Refusal is tested
// first, so it is reported even when a session key is still stored.
void CScrobblingPage::ShowLastFMState() {
    LastFMScrobbler* lfm = PrgAPI::Instance()->GetLastFMScrobbler();
    if (lfm->NeedsAuthentication() || lfm->GetSessionKey().empty()) {
        m_lfmStatus->setText(lfm->NeedsAuthentication()
                                 ? QStringLiteral("Last.fm no longer accepts this computer: connect again.")
                                 : QStringLiteral("Not connected. Enter your API key and secret, then Connect."));
    } else {
        m_lfmStatus->setText(QStringLiteral("Connected as %1.").arg(QString::fromStdString(lfm->GetUserName())));
    }
}

// Disabling the whole page blocks a second click while a call is running. The callers read
// variables captured by reference right after this, so they rely on Run returning only once the
// work has finished.
void CScrobblingPage::RunAside(const std::function<void()>& work) {
    setEnabled(false);
    AsideWork::Run(work);
    setEnabled(true);
}

// Checking only reports on the token; nothing is stored here. A typed token is kept only by Apply.
void CScrobblingPage::OnCheckToken() {
    PrgAPI& api = *PrgAPI::Instance();
    const std::string token = Token();
    if (token.empty()) {
        m_lbStatus->setText(QStringLiteral("Enter the user token of your ListenBrainz account first."));
        return;
    }
    ListenBrainzService* lb = api.GetListenBrainzService();
    InternetSession* net = api.GetInternetHandle();
    // The worker lambda touches only these local copies and the session handle, never the widgets
    // or the service.
    const std::string url = lb->GetApiUrl(), agent = lb->GetUserAgent();
    ListenBrainzService::TokenCheck result = ListenBrainzService::TC_NoAnswer;
    std::string user;
    m_lbStatus->setText(QStringLiteral("Asking ListenBrainz..."));
    RunAside([&] { result = ListenBrainzService::ValidateToken(net, url, token, agent, &user); });
    switch (result) {
    case ListenBrainzService::TC_Valid:
        m_lbStatus->setText(QStringLiteral("The token is valid: account %1.").arg(QString::fromStdString(user)));
        break;
    case ListenBrainzService::TC_Invalid:
        m_lbStatus->setText(QStringLiteral("ListenBrainz does not know this token."));
        break;
    // Covers TC_NoAnswer, which stays the value if the call never sets result, and any other
    // outcome.
    default:
        m_lbStatus->setText(QStringLiteral("ListenBrainz did not answer; try again later."));
        break;
    }
}

void CScrobblingPage::OnConnect() {
    PrgAPI& api = *PrgAPI::Instance();
    // Starts from the stored account and swaps in the typed-or-stored key and secret. Nothing is
    // saved here.
    LastFMScrobbler::Account account = api.GetLastFMScrobbler()->GetAccount();
    account.apiKey = ApiKey();
    account.secret = Secret();
    if (account.apiKey.empty() || account.secret.empty()) {
        m_lfmStatus->setText(QStringLiteral("Enter the API key and the shared secret of your Last.fm API account first."));
        return;
    }
    InternetSession* net = api.GetInternetHandle();
    LastFMScrobbler::AuthStep step = LastFMScrobbler::AS_Failed;
    std::string token, message;
    m_lfmStatus->setText(QStringLiteral("Asking Last.fm..."));
    RunAside([&] { step = LastFMScrobbler::GetToken(net, account, token, message); });
    if (step != LastFMScrobbler::AS_Done) {
        m_lfmStatus->setText(QStringLiteral("Last.fm refused: %1").arg(QString::fromStdString(message)));
        return;
    }
    // Kept for Finish, which needs this same token to ask for the session.
    m_pendingToken = token;
    m_lfmFinish->setEnabled(true);
    // The page carries the key: it goes to the browser only, never to the screen or the log.
    const QUrl page(QString::fromStdString(LastFMScrobbler::AuthPageUrl(account, token)));
    // Only http and https addresses go to the desktop. Any other scheme, or a failed open, falls
    // through to the message that no browser could be opened.
    const bool web = page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http");
    if (web && QDesktopServices::openUrl(page))
        m_lfmStatus->setText(QStringLiteral("Allow Harmoria in the browser page that opened, then press Finish."));
    else
        m_lfmStatus->setText(QStringLiteral("No web browser could be opened for Last.fm's page. Press Finish once "
                                            "access was allowed."));
}

// Reads the key and secret again from the boxes as they are now, then trades the pending token for
// a session key and user name.
void CScrobblingPage::OnFinish() {
    PrgAPI& api = *PrgAPI::Instance();
    LastFMScrobbler* lfm = api.GetLastFMScrobbler();
    LastFMScrobbler::Account account = lfm->GetAccount();
    account.apiKey = ApiKey();
    account.secret = Secret();
    InternetSession* net = api.GetInternetHandle();
    LastFMScrobbler::AuthStep step = LastFMScrobbler::AS_Failed;
    std::string sessionKey, user, message;
    const std::string token = m_pendingToken;
    RunAside([&] { step = LastFMScrobbler::GetSession(net, account, token, sessionKey, user, message); });
    switch (step) {
    case LastFMScrobbler::AS_Done:
        // The session belongs to this key: both are kept at once, as the service gave them.
        lfm->SetApiAccount(account.apiKey, account.secret);
        lfm->SetSession(sessionKey, user);
        // Unlike the other choices, the new account and session are saved right away, not on
        // Apply.
        if (AppSettings* settings = api.GetAppSettings()) lfm->SaveSettings(*settings);
        // Emptying the boxes makes Apply see nothing typed, so it keeps the values that were just
        // stored.
        m_lfmKey->clear();
        m_lfmSecret->clear();
        m_lfmKey->setPlaceholderText(QStringLiteral("An API key is stored: type to replace it"));
        m_lfmSecret->setPlaceholderText(QStringLiteral("A shared secret is stored: type to replace it"));
        m_pendingToken.clear();
        m_lfmFinish->setEnabled(false);
        ShowLastFMState();
        break;
    // The pending token is kept, so the user can press Finish again after allowing access.
    case LastFMScrobbler::AS_NotYet:
        m_lfmStatus->setText(QStringLiteral("Access has not been allowed yet: allow it in the browser, then press Finish."));
        break;
    // The token is no longer usable, so it is dropped and Finish is disabled until Connect gets a
    // new one.
    case LastFMScrobbler::AS_StartOver:
        m_pendingToken.clear();
        m_lfmFinish->setEnabled(false);
        m_lfmStatus->setText(QStringLiteral("The authorisation expired: press Connect again."));
        break;
    default:
        m_lfmStatus->setText(QStringLiteral("Last.fm refused: %1").arg(QString::fromStdString(message)));
        break;
    }
}

// Copies the page's choices into the services and saves them when settings exist. Without
// settings, the services still hold the changes.
void CScrobblingPage::Apply() {
    PrgAPI& api = *PrgAPI::Instance();
    ListenBrainzService* lb = api.GetListenBrainzService();
    LastFMScrobbler* lfm = api.GetLastFMScrobbler();
    const std::string token = m_lbToken->text().trimmed().toStdString();
    // An empty box leaves the stored token as it is.
    if (!token.empty()) lb->SetToken(token);
    lb->SetEnabled(m_lbOn->isChecked());
    const std::string key = m_lfmKey->text().trimmed().toStdString();
    const std::string secret = m_lfmSecret->text().trimmed().toStdString();
    // Both values are set through ApiKey() and Secret(), so a box left empty keeps its stored
    // value. Typing only a new key, for example, keeps the stored secret.
    if (!key.empty() || !secret.empty()) lfm->SetApiAccount(ApiKey(), Secret());
    lfm->SetEnabled(m_lfmOn->isChecked());
    const std::string contact = m_contact->text().trimmed().toStdString();
    // The same trimmed contact, possibly empty, goes to both services.
    lb->SetContact(contact);
    lfm->SetContact(contact);
    if (AppSettings* settings = api.GetAppSettings()) {
        lb->SaveSettings(*settings);
        lfm->SaveSettings(*settings);
    }
}
