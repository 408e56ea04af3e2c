/*
 * Holds the queued plays in a vector guarded by m_lock. Every Add, and every Remove that drops
 * something, is mirrored to a JSON file with a version and a plays array, written through
 * AtomicFile. The constructor loads that file once, giving the loaded plays ids from 1 and the
 * resent flag. Ids keep rising for plays added in this run, and callers use them to name plays.
 * MarkResent changes memory only, since neither the id nor the resent flag is written to the file.
 */
#include "tracking/ScrobbleQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <nlohmann/json.hpp>

#include "core/AtomicFile.h"
#include "core/Qlog.h"

namespace {
constexpr int kFileVersion = 1;

// Appends the file to out in 64 KiB chunks until fread returns 0. Returns false when the file
// cannot be opened or a read error occurred.
bool ReadWholeFile(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}
}  // namespace

ScrobbleQueue::ScrobbleQueue(std::string path, std::size_t capacity)
    : m_path(std::move(path)), m_capacity(std::max<std::size_t>(capacity, 1)) {
    Load();
}

void ScrobbleQueue::Load() {
    if (m_path.empty()) return;
    std::string text;
    if (!ReadWholeFile(m_path, text)) {
        // A missing file (ENOENT) is the normal case when nothing was saved, and is not logged.
        if (errno != ENOENT) TRACE("@1 ScrobbleQueue::Load. Cannot read '%s': %s\r\n", m_path.c_str(), std::strerror(errno));
        return;
    }
    try {
        const nlohmann::json doc = nlohmann::json::parse(text);
        // at() throws for a missing plays array or a missing required field, and get throws for a
        // wrong type; either sends the whole file to the catch. Optional fields fall back to empty
        // or 0.
        for (const auto& p : doc.at("plays")) {
            ScrobblePlay play;
            play.artist = p.at("artist").get<std::string>();
            play.album = p.value("album", std::string());
            play.title = p.at("title").get<std::string>();
            play.startTime = p.at("start").get<std::uint32_t>();
            play.duration = p.value("duration", 0u);
            play.trackNumber = p.value("track", 0);
            play.id = m_nextId++;
            // Plays from the file were saved by an earlier run, so they count as resent.
            play.resent = true;
            m_plays.push_back(std::move(play));
        }
    } catch (const std::exception& e) {
        // Kept aside rather than overwritten by the next save: the plays may still be read by hand.
        m_plays.clear();
        const std::string aside = m_path + ".bad";
        std::rename(m_path.c_str(), aside.c_str());
        TRACE("@1 ScrobbleQueue::Load. '%s' is not a queue (%s); moved to '%s'\r\n", m_path.c_str(), e.what(),
              aside.c_str());
        return;
    }
    // Keeps the newest plays: e.g. 10 005 loaded with capacity 10 000 drops the first five. The
    // file is not rewritten here.
    if (m_plays.size() > m_capacity) m_plays.erase(m_plays.begin(), m_plays.end() - static_cast<long>(m_capacity));
    if (!m_plays.empty()) TRACE("@2 ScrobbleQueue::Load. %zu plays waiting in '%s'\r\n", m_plays.size(), m_path.c_str());
}

// The caller must hold m_lock. With an empty path nothing is written. Fields that are 0 or empty
// are left out, and Load's defaults bring them back.
void ScrobbleQueue::SaveLocked() const {
    if (m_path.empty()) return;
    nlohmann::json plays = nlohmann::json::array();
    for (const ScrobblePlay& p : m_plays) {
        nlohmann::json j = {{"artist", p.artist}, {"title", p.title}, {"start", p.startTime}};
        if (!p.album.empty()) j["album"] = p.album;
        if (p.duration) j["duration"] = p.duration;
        if (p.trackNumber) j["track"] = p.trackNumber;
        plays.push_back(std::move(j));
    }
    const nlohmann::json doc = {{"version", kFileVersion}, {"plays", std::move(plays)}};
    int error = 0;
    // Texts that are not valid UTF-8 are written with replacement characters, never refused.
    const std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    // Mode 0600 keeps the file to its owner. A failed write is only logged, and the play stays in
    // memory.
    if (!AtomicFile::Write(m_path, text, 0600, &error))
        TRACE("@0 ScrobbleQueue::Save. Cannot write '%s': %s\r\n", m_path.c_str(), std::strerror(error));
}

void ScrobbleQueue::Add(ScrobblePlay play) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Exactly one oldest play gives way, so the new play always goes in.
    if (m_plays.size() >= m_capacity) {
        TRACE("@1 ScrobbleQueue::Add. Queue full (%zu plays): the oldest is dropped\r\n", m_plays.size());
        m_plays.erase(m_plays.begin());
    }
    play.id = m_nextId++;
    play.resent = false;
    m_plays.push_back(std::move(play));
    SaveLocked();
}

std::vector<ScrobblePlay> ScrobbleQueue::Peek(std::size_t max) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const std::size_t n = std::min(max, m_plays.size());
    // Copies, so the sending thread works on its own plays while Add and Remove go on.
    return std::vector<ScrobblePlay>(m_plays.begin(), m_plays.begin() + static_cast<long>(n));
}

void ScrobbleQueue::Remove(const std::vector<std::uint64_t>& ids) {
    std::lock_guard<std::mutex> lock(m_lock);
    const auto before = m_plays.size();
    // Ids no longer in the queue, for example dropped for capacity, are ignored. The file is
    // rewritten only when something actually left.
    std::erase_if(m_plays, [&ids](const ScrobblePlay& p) {
        return std::find(ids.begin(), ids.end(), p.id) != ids.end();
    });
    if (m_plays.size() != before) SaveLocked();
}

void ScrobbleQueue::MarkResent(const std::vector<std::uint64_t>& ids) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (ScrobblePlay& p : m_plays)
        if (std::find(ids.begin(), ids.end(), p.id) != ids.end()) p.resent = true;
}

std::size_t ScrobbleQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_plays.size();
}
