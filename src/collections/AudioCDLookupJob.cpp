/*
 * Runs the CD job: it reads the table of contents unless aborted, then, given a session, queries
 * the CD database and reads the first match's names into the disc. The abort flag is checked
 * between steps, passed to the lookup, and decides the final state.
 */
#include "collections/AudioCDLookupJob.h"

#include <vector>

#include "collections/FreeDB.h"

AudioCDLookupJob::AudioCDLookupJob(const CollectionRecord& collection, InternetSession* net, std::string server)
    : m_collection(collection), m_net(net), m_server(std::move(server)) {}

void AudioCDLookupJob::Execute() {
    m_state = JS_Running;
    m_discRead = !m_abort && AudioCDInfo::ReadDisc(m_collection.location, m_disc);
    if (m_discRead && m_net && !m_abort) {
        FreeDB cddb("Harmoria", "0.9", m_net);
        cddb.SetAbort(&m_abort);
        std::vector<FreeDB::Match> matches;
        if (cddb.Query(matches, m_disc, m_server) && !matches.empty() && !m_abort)
            cddb.Read(matches.front(), m_disc, m_server);
    }
    m_state = m_abort ? JS_Aborted : JS_Done;
}
