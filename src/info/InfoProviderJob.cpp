/*
 * Runs one step of a provider on a worker thread and copies its result into the job, so that the
 * user-interface thread can read it after the queue hands the job back.
 */
#include "info/InfoProviderJob.h"

#include "info/WebInfoProvider.h"

InfoProviderJob::InfoProviderJob(std::unique_ptr<IInfoProvider> provider, int recordID, int storedKind)
    : m_provider(std::move(provider)), m_recordID(recordID), m_storedKind(storedKind) {}

void InfoProviderJob::Execute() {
    // All result fields are cleared at the start, so a run after Reset or a plain rerun never
    // shows an older candidate.
    m_status.store(ST_Running);
    m_abort.store(false);
    m_success = false;
    m_resultText.clear();
    m_resultProvider.clear();
    if (m_provider) {
        // Web providers stop their downloads when the job is aborted.
        if (auto* web = dynamic_cast<WebInfoProvider*>(m_provider.get())) web->SetAbortFlag(&m_abort);
        InfoResult result;
        m_success = m_provider->GetNextResult(result);
        if (m_success) {
            // The provider's texts live only until its next call: keep copies.
            m_resultKind = result.kind;
            m_resultText = result.text ? result.text : "";
            m_resultProvider = result.providerName ? result.providerName : "";
        }
    }
    // An abort raised during the run marks the job Aborted even when a result was copied.
    m_status.store(m_abort.load() ? ST_Aborted : ST_Finished);
}

void InfoProviderJob::Reset() {
    m_status.store(ST_New);
    m_abort.store(false);
    m_success = false;
    m_resultKind = 0;
    m_resultText.clear();
    m_resultProvider.clear();
}
