#pragma once
// The options page of the web scrobbling services. ListenBrainz: on/off, the user's token
// and "Check", which asks the service whether the token is good. Last.fm: on/off, the user's
// own API key and shared secret, and the desktop authorisation: "Connect" gets a token and
// opens the browser at the page where the user allows access, "Finish" then gets the
// session. Keys and tokens are typed into password boxes and never shown; a stored one is
// kept while its box stays empty. A contact address, when given, is named to both services
// with every request, as they ask of clients. OK gives everything to the program's services,
// which write it to the settings file.
#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CScrobblingPage : public QWidget {
    Q_OBJECT
public:
    explicit CScrobblingPage(QWidget* parent = nullptr);
    // OK of the options sheet.
    void Apply();

private:
    void OnCheckToken();
    void OnConnect();
    void OnFinish();
    void ShowLastFMState();
    // Runs a blocking network call beside the window, which keeps drawing but takes no input.
    void RunAside(const std::function<void()>& work);
    // What the boxes hold, else what is stored.
    std::string Token() const;
    std::string ApiKey() const;
    std::string Secret() const;

    QCheckBox* m_lbOn;
    QLineEdit* m_lbToken;
    QPushButton* m_lbCheck;
    QLabel* m_lbStatus;
    QCheckBox* m_lfmOn;
    QLineEdit* m_lfmKey;
    QLineEdit* m_lfmSecret;
    QPushButton* m_lfmConnect;
    QPushButton* m_lfmFinish;
    QLabel* m_lfmStatus;
    QLineEdit* m_contact;
    std::string m_pendingToken;  // the Last.fm token waiting for the user's approval
};
