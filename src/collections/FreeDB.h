#pragma once
// The CD database, over the CDDB protocol carried by HTTP (protocol level 5): which discs
// match a table of contents, and the names of one of them.
#include <atomic>
#include <string>
#include <vector>

#include "collections/AudioCDInfo.h"

class InternetSession;

class FreeDB {
public:
    struct Match {
        std::string category;
        std::string discID;
        std::string title;
    };

    // The CGI endpoint asked when no server is given.
    static const char* const DefaultServer;

    // `client` and `version` introduce the program in every request; `net` is the
    // application's internet session (not owned).
    FreeDB(std::string client, std::string version, InternetSession* net);
    // A flag set by another thread to stop the running request (not owned; null: none).
    void SetAbort(const std::atomic<bool>* abort) { m_abort = abort; }

    // Appends the matches of the disc's table of contents. `server` empty: DefaultServer.
    bool Query(std::vector<Match>& matches, const AudioCDInfo& disc, const std::string& server = "");
    // Fills the disc's title, genre, year and track titles from one match.
    bool Read(const Match& match, AudioCDInfo& disc, const std::string& server = "");

    // "user+Unknown+client+version&proto=5", each part form-encoded.
    std::string Hello() const;
    // The request of a query: "cddb+query+<id>+<tracks>+<offsets>+<seconds>".
    static std::string QueryCommand(const AudioCDInfo& disc);
    // The answers of the service (texts already in UTF-8). False on an error status.
    static bool ParseQueryAnswer(const std::string& answer, std::vector<Match>& matches);
    static bool ParseReadAnswer(const std::string& answer, AudioCDInfo& disc);

private:
    bool Fetch(const std::string& server, const std::string& command, std::string& answer);

    std::string m_client;
    std::string m_version;
    InternetSession* m_net;
    const std::atomic<bool>* m_abort = nullptr;
};
