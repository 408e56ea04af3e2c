// The options page of the web scrobblers against services of our own on 127.0.0.1: stored
// tokens and keys are never shown, a token is checked with the service, Last.fm's desktop
// authorisation ends with a session, and OK keeps what was typed (the contact named to the
// services too) in the 0600 settings file.
#include "UiTestSupport.h"
#include "app/PrgAPI.h"
#include "core/IniAppSettings.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "tracking/LastFMScrobbler.h"
#include "tracking/ListenBrainzService.h"
#include "ui/CScrobblingPage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

namespace {

// A query value with its percent escapes undone.
std::string Decoded(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
            out += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += raw[i] == '+' ? ' ' : raw[i];
        }
    }
    return out;
}

HttpResponse Answer(const HttpRequest& r) {
    HttpResponse reply;
    const std::string method = Decoded(r.Query("method"));
    if (r.Path() == "/1/validate-token") {
        reply.body = r.Header("Authorization") == "Token stored-token"
                         ? R"({"code":200,"message":"Token valid.","valid":true,"user_name":"listener"})"
                         : R"({"code":200,"message":"Token invalid.","valid":false})";
    } else if (method == "auth.getToken") {
        reply.body = R"(<lfm status="ok"><token>tok-42</token></lfm>)";
    } else if (method == "auth.getSession" && Decoded(r.Query("token")) == "tok-42") {
        reply.body = R"(<lfm status="ok"><session><name>MyName</name><key>session-77</key><subscriber>0</subscriber></session></lfm>)";
    } else {
        reply.status = 404;
        reply.reason = "Not Found";
    }
    return reply;
}

class ScrobblingPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::App();
        IniAppSettings settings;
        ASSERT_TRUE(settings.Open(home.file("harmoria.ini")));
        settings.WriteString("ListenBrainz", "Token", "stored-token");
        settings.WriteString("ListenBrainz", "ApiUrl", server.Url(""));
        settings.WriteString("LastFMApi", "ApiUrl", server.Url("/2.0/"));
        // No browser in a test: the page is not a web address, so none is opened.
        settings.WriteString("LastFMApi", "AuthUrl", "none:");
        ASSERT_TRUE(settings.Save());
        PrgAPI::SetHomeFolder(home.path());
        api = PrgAPI::Instance();
    }
    void TearDown() override { PrgAPI::DeleteInstance(); }
    template <class T>
    T* Child(CScrobblingPage& page, const char* name) {
        T* child = page.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    testsupport::TempDir home;
    LocalHttpServer server{Answer};
    PrgAPI* api = nullptr;
};

}  // namespace

TEST_F(ScrobblingPageTest, SecretsStayHiddenTokensAreCheckedAndLastFMIsConnected) {
    CScrobblingPage page;
    page.show();
    auto* token = Child<QLineEdit>(page, "listenBrainzToken");
    auto* key = Child<QLineEdit>(page, "lastFMApiKey");
    auto* secret = Child<QLineEdit>(page, "lastFMApiSecret");
    ASSERT_TRUE(token && key && secret);
    for (QLineEdit* box : {token, key, secret}) {
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(box->text().isEmpty()) << "a stored secret is never put back into a box";
    }
    EXPECT_TRUE(token->placeholderText().contains("stored"));
    EXPECT_FALSE(Child<QCheckBox>(page, "listenBrainzOn")->isChecked()) << "off until the user switches it on";

    // The stored token is checked when the box is left empty; a typed one replaces it.
    auto* status = Child<QLabel>(page, "listenBrainzStatus");
    QTest::mouseClick(Child<QPushButton>(page, "listenBrainzCheck"), Qt::LeftButton);
    EXPECT_EQ(status->text(), "The token is valid: account listener.");
    QTest::keyClicks(token, "typo-token");
    QTest::mouseClick(Child<QPushButton>(page, "listenBrainzCheck"), Qt::LeftButton);
    EXPECT_EQ(status->text(), "ListenBrainz does not know this token.");

    // Last.fm: Connect gets a token for the browser page, Finish the session.
    QTest::keyClicks(key, "key-1");
    QTest::keyClicks(secret, "secret-1");
    auto* finish = Child<QPushButton>(page, "lastFMFinish");
    EXPECT_FALSE(finish->isEnabled());
    QTest::mouseClick(Child<QPushButton>(page, "lastFMConnect"), Qt::LeftButton);
    ASSERT_TRUE(finish->isEnabled()) << Child<QLabel>(page, "lastFMStatus")->text().toStdString();
    QTest::mouseClick(finish, Qt::LeftButton);
    EXPECT_EQ(Child<QLabel>(page, "lastFMStatus")->text(), "Connected as MyName.");
    EXPECT_TRUE(key->text().isEmpty() && secret->text().isEmpty()) << "kept, and out of sight";
    for (const QLabel* label : page.findChildren<QLabel*>())
        for (const char* hidden : {"stored-token", "typo-token", "key-1", "secret-1", "session-77"})
            EXPECT_FALSE(label->text().contains(hidden)) << hidden;

    // OK: both switched on; what was typed lands in the settings file, readable by the user only.
    Child<QCheckBox>(page, "listenBrainzOn")->setChecked(true);
    Child<QCheckBox>(page, "lastFMApiOn")->setChecked(true);
    QTest::keyClicks(Child<QLineEdit>(page, "scrobblingContact"), "me@example.org");
    page.Apply();
    ListenBrainzService* lb = api->GetListenBrainzService();
    LastFMScrobbler* lfm = api->GetLastFMScrobbler();
    EXPECT_TRUE(lb->IsEnabled());
    EXPECT_EQ(lb->GetToken(), "typo-token");
    EXPECT_TRUE(lfm->IsEnabled());
    EXPECT_EQ(lfm->GetAccount().apiKey, "key-1");
    EXPECT_EQ(lfm->GetAccount().secret, "secret-1");
    EXPECT_EQ(lfm->GetSessionKey(), "session-77");
    EXPECT_EQ(lb->GetUserAgent().rfind("Harmoria/", 0), 0u);
    EXPECT_NE(lb->GetUserAgent().find("( me@example.org )"), std::string::npos) << "named from now on";
    EXPECT_NE(lfm->GetAccount().userAgent.find("( me@example.org )"), std::string::npos);
    api->SaveOptions();
    IniAppSettings saved;
    ASSERT_TRUE(saved.Open(home.file("harmoria.ini")));
    std::string value;
    saved.ReadString("LastFMApi", "SessionKey", value, "");
    EXPECT_EQ(value, "session-77");
    saved.ReadString("ListenBrainz", "Token", value, "");
    EXPECT_EQ(value, "typo-token");
    saved.ReadString("LastFMApi", "Contact", value, "");
    EXPECT_EQ(value, "me@example.org");
    struct stat st {};
    ASSERT_EQ(stat(home.file("harmoria.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
