#pragma once
// One information request at work: a provider instance (owned) pulled for its next candidate
// on a job-queue worker. The download manager reads the result on the user-interface thread
// once the queue hands the job back, and may run the same job again for the next candidate.
#include <atomic>
#include <memory>
#include <string>

#include "core/Job.h"
#include "info/IInfoProvider.h"

class InfoProviderJob : public Job {
public:
    enum Status { ST_New = 0, ST_Running = 1, ST_Aborted = 2, ST_Finished = 3 };

    // recordID: the artist, album or track the request is about; storedKind: the kind of
    // information the result is stored under.
    InfoProviderJob(std::unique_ptr<IInfoProvider> provider, int recordID, int storedKind);

    int GetStatus() const override { return m_status.load(); }
    void Execute() override;
    void Abort() override { m_abort.store(true); }

    // Ready to run again for the provider's next candidate (the last result is forgotten).
    void Reset();

    IInfoProvider* GetProvider() const { return m_provider.get(); }
    int GetRecordID() const { return m_recordID; }
    int GetStoredKind() const { return m_storedKind; }
    // Set once the job finished; the texts are copies, valid while the job lives.
    bool HasResult() const { return m_success; }
    int GetResultKind() const { return m_resultKind; }
    const std::string& GetResultText() const { return m_resultText; }
    const std::string& GetResultProvider() const { return m_resultProvider; }

private:
    std::unique_ptr<IInfoProvider> m_provider;
    int m_recordID;
    int m_storedKind;
    std::atomic<int> m_status{ST_New};
    std::atomic<bool> m_abort{false};
    bool m_success = false;
    int m_resultKind = 0;
    std::string m_resultText;
    std::string m_resultProvider;
};
