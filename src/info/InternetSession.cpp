/*
 * Picks the user agent for the shared internet session from the settings and builds the session.
 * Without settings, or with impersonation off, the default agent is sent.
 */
#include "info/InternetSession.h"

#include "core/AppSettings.h"
#include "core/Qlog.h"

const char* const InternetSession::DefaultAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.9) Gecko/2008052906 Firefox/3.0";

std::string InternetSession::AgentFromSettings(AppSettings& settings) {
    int impersonate = 0;
    settings.ReadInt("General", "ImpersonateAgent", impersonate, 0);
    if (impersonate == 0) return DefaultAgent;
    std::string agent;
    // An absent name gives an empty agent, not the default one.
    settings.ReadString("General", "FalseAgentName", agent, "");
    return agent;
}

InternetSession* InternetSession::Create(AppSettings* settings) {
    std::string agent = settings ? AgentFromSettings(*settings) : std::string(DefaultAgent);
    TRACE("@2{Internet Handle Created}\n");
    return new InternetSession(std::move(agent));
}

InternetSession::InternetSession(std::string userAgent) : m_userAgent(std::move(userAgent)) {}
