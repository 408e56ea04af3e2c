/*
 * Holds the store's lifetime, its locking and its transaction bookkeeping, plus two static text
 * helpers that take no lock. The public members that touch the connection or the settings take the
 * recursive lock first, so batches and transactions can be opened from inside other locked
 * operations. m_batchDepth counts the batches opened here, while the connection counts its own
 * transaction nesting. ClearLookupCaches runs whenever a commit fails or work is rolled back,
 * because the one-entry name caches could otherwise hand out keys of rows that are gone.
 */
#include "library/SQLManager.h"

#include "core/Qlog.h"
#include "core/TextEncoding.h"
#include "core/Utf8Text.h"
#include "library/ADODatabase.h"
#include "library/ADORecordset.h"

const char* const SQLManager::DefaultDatabasePassword = "LeaveAloneThis";

SQLManager::SQLManager() = default;

SQLManager::~SQLManager() {
    auto lock = Lock();
    if (m_pDB) {
        while (m_pDB->TransactionDepth() > 0) m_pDB->CommitTransaction();
        m_pDB->Close();
    }
    m_pDB.reset();
}

void SQLManager::SetDatabasePassword(const std::string& password) {
    auto lock = Lock();
    m_password = password;
}

void SQLManager::SetNotifier(Notifier notifier) {
    auto lock = Lock();
    m_notifier = std::move(notifier);
}

bool SQLManager::IsInitialized() const {
    auto lock = Lock();
    return m_initialized;
}

void SQLManager::Notify(const std::string& text, const std::string& caption) {
    TRACE("@1 SQLManager::Notify. %s: %s\r\n", caption.c_str(), text.c_str());
    if (m_notifier) m_notifier(text, caption);
}

bool SQLManager::BeginBatch() {
    auto lock = Lock();
    if (!m_initialized || !m_pDB) return false;
    // The counter only goes up once the transaction has really begun, so every true BeginBatch is
    // matched by one EndBatch.
    if (!m_pDB->BeginTransaction()) return false;
    ++m_batchDepth;
    return true;
}

bool SQLManager::EndBatch() {
    auto lock = Lock();
    // With no batch open this returns false without touching the connection, so an extra EndBatch
    // cannot commit a transaction it did not open.
    if (!m_pDB || m_batchDepth == 0) return false;
    // The count drops even when the commit fails.
    --m_batchDepth;
    if (m_pDB->CommitTransaction()) return true;
    ClearLookupCaches();
    return false;
}

bool SQLManager::CommitBatch() {
    auto lock = Lock();
    if (!m_pDB || m_batchDepth == 0) return false;
    // Only the outermost batch can really commit; inner ones just go on.
    if (m_pDB->TransactionDepth() != 1) return true;
    if (!m_pDB->CommitTransaction()) {
        // The failed commit rolled the batch back, with rows the caches may name.
        ClearLookupCaches();
        --m_batchDepth;
        return false;
    }
    // Reopens a transaction so that the batch's later EndBatch still has one to commit. If it
    // cannot be reopened, no transaction is open any more, so the count drops.
    if (!m_pDB->BeginTransaction()) {
        --m_batchDepth;
        return false;
    }
    return true;
}

bool SQLManager::InTransaction(const std::function<bool()>& fn) {
    auto lock = Lock();
    if (!m_pDB || !m_pDB->BeginTransaction()) return false;
    bool ok = false;
    try {
        // An exception thrown by fn counts as failure and goes no further than here.
        ok = fn();
    } catch (...) {
        ok = false;
    }
    if (ok && m_pDB->CommitTransaction()) return true;
    if (!ok) m_pDB->RollbackTransaction();
    // Rows of the rolled-back work may sit in the caches.
    ClearLookupCaches();
    return false;
}

void SQLManager::ClearLookupCaches() {
    m_genreCache = GenreRecord();
    m_artistCache = ArtistRecord();
    m_albumCache = AlbumRecord();
    m_genreCacheKey.clear();
    m_artistCacheKey.clear();
    m_albumCacheKey.clear();
}

std::string SQLManager::LastErrorCause() const {
    auto lock = Lock();
    return m_pDB ? m_pDB->LastErrorCause() : std::string();
}

bool SQLManager::LastErrorIsWriteFault() const {
    auto lock = Lock();
    return m_pDB && m_pDB->LastErrorIsWriteFault();
}

std::string SQLManager::CutText(const std::string& text, int maxChars) {
    // A size of 0 or less means no cut at all: the text comes back as given.
    if (maxChars <= 0) return text;
    return Utf8Text::Cut(text, static_cast<size_t>(maxChars));
}

std::string SQLManager::TrimTagText(const std::string& raw) {
    // The library holds display texts: always valid UTF-8, whatever a tag or name held.
    const std::string text = TextEncoding::ToValidUtf8(raw);
    static const char* blanks = " \t\r\n";
    size_t b = text.find_first_not_of(blanks);
    if (b == std::string::npos) return std::string();
    size_t e = text.find_last_not_of(blanks);
    // For example, "  Rock\r\n" gives "Rock", and an all-blank text gives "".
    return text.substr(b, e - b + 1);
}
