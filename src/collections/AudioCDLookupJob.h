#pragma once
// The slow half of adding an audio CD: reading its table of contents and asking the CD
// database for its names. Runs on the collection manager's queue so that neither the
// drive nor the two web requests hold up the window; the manager takes the finished job
// from its finished list and adds the tracks on its own thread.
#include <atomic>
#include <string>

#include "collections/AudioCDInfo.h"
#include "core/Job.h"
#include "library/DataRecords.h"

class InternetSession;

class AudioCDLookupJob : public Job {
public:
    enum State { JS_New = 0, JS_Running = 1, JS_Aborted = 2, JS_Done = 3 };

    // `net` null: no look-up, the tracks come unnamed. `server` empty: the default one.
    AudioCDLookupJob(const CollectionRecord& collection, InternetSession* net, std::string server);

    int GetStatus() const override { return m_state.load(); }
    void Execute() override;
    void Abort() override { m_abort = true; }

    // Read these only once the job is finished (taken from the queue's finished list).
    CollectionRecord& GetCollection() { return m_collection; }
    int GetCollectionID() const { return m_collection.ID; }
    // The table of contents could be read; the disc carries the database's names when the
    // look-up found them.
    bool DiscRead() const { return m_discRead; }
    const AudioCDInfo& GetDisc() const { return m_disc; }

private:
    CollectionRecord m_collection;
    InternetSession* m_net;
    std::string m_server;
    AudioCDInfo m_disc;
    bool m_discRead = false;
    std::atomic<int> m_state{JS_New};
    std::atomic<bool> m_abort{false};
};
