/*
 * Runs the loudness scan off the GUI thread: Start launches Work on a thread and a 100 ms timer
 * that calls Poll. Work makes one LoudnessScanner per group and publishes it in m_current under
 * m_lock, so Poll can add its live Done count and a cancel can reach it; finished groups add to
 * atomic counters. Once m_workDone is set, Poll joins the thread and either closes the dialog or
 * shows a summary with an OK button.
 */
#include "ui/CLoudnessScanDlg.h"

#include <set>

#include <QPushButton>
#include <QTimer>

#include "app/PrgAPI.h"
#include "library/SQLManager.h"
#include "library/TracksFilter.h"
#include "tagging/LoudnessScanner.h"

namespace {
// Looks up translated text by id, falling back to the given English when no program instance
// exists.
QString Text(int id, const char* fallback) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    return QString::fromStdString(api ? api->StringOr(id, fallback) : std::string(fallback));
}

// A printf-style text's "%d" fields filled in order (a translation keeps them).
QString Fill(QString text, std::initializer_list<size_t> numbers) {
    // Each number replaces the first "%d" still left, and numbers beyond the last field are
    // dropped, so "%d of %d" with {3, 5} reads "3 of 5".
    for (size_t n : numbers) {
        const qsizetype at = text.indexOf(QStringLiteral("%d"));
        if (at < 0) break;
        text.replace(at, 2, QString::number(n));
    }
    return text;
}
}  // namespace

CLoudnessScanDlg::CLoudnessScanDlg(std::vector<std::vector<std::string>> groups, bool albums, QWidget* parent)
    : QProgressDialog(parent), m_groups(std::move(groups)), m_albums(albums) {
    setObjectName(QStringLiteral("loudnessScan"));
    setWindowTitle(Text(570, "ReplayGain"));
    setLabelText(Text(577, "Measuring loudness..."));
    for (const auto& g : m_groups) m_total += g.size();
    setRange(0, static_cast<int>(m_total));
    // With these off, reaching the maximum leaves the dialog and its final label on screen.
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    // The flag stops Work before the next group, and Cancel on the current scanner stops the group
    // in progress; the lock keeps Work from clearing m_current meanwhile.
    connect(this, &QProgressDialog::canceled, this, [this] {
        m_cancel = true;
        std::lock_guard<std::mutex> l(m_lock);
        if (m_current) m_current->Cancel();
    });
}

CLoudnessScanDlg::~CLoudnessScanDlg() {
    m_cancel = true;
    {
        std::lock_guard<std::mutex> l(m_lock);
        if (m_current) m_current->Cancel();
    }
    // Joined after cancelling, so the thread never outlives the members it reads.
    if (m_worker.joinable()) m_worker.join();
}

std::vector<std::vector<std::string>> CLoudnessScanDlg::Groups(PrgAPI& api, const FullTrackRecordCollection& tracks,
                                                               bool albums) {
    std::vector<std::vector<std::string>> groups;
    std::set<int> albumsSeen;
    std::set<std::string> filesSeen;
    SQLManager* sql = albums ? api.GetSQLManager() : nullptr;
    for (const FullTrackRecordSP& t : tracks) {
        if (!t || t->track.location.empty()) continue;
        // Tracks without an album name share the artist's "[Unknown]" album: not an album.
        const int album = t->album.name.empty() || t->album.name == "[Unknown]" ? 0 : t->track.albID;
        // In album mode only the first selected track of an album queries its library tracks, and
        // later tracks of that album are skipped. The selected track is appended if the query
        // missed it, and filesSeen keeps each file in one group only.
        if (sql && album > 0) {
            if (!albumsSeen.insert(album).second) continue;
            TracksFilter filter;
            filter.albID.Set(album, 1);
            FullTrackRecordCollection members;
            std::vector<std::string> group;
            if (sql->GetFullTrackRecordCollection(members, filter))
                for (const FullTrackRecordSP& m : members)
                    if (m && !m->track.location.empty() && filesSeen.insert(m->track.location).second)
                        group.push_back(m->track.location);
            if (filesSeen.insert(t->track.location).second) group.push_back(t->track.location);
            if (!group.empty()) groups.push_back(std::move(group));
        } else if (filesSeen.insert(t->track.location).second) {
            // Outside album mode every file goes into one shared group; in album mode each track
            // without an album gets a group of its own.
            if (albums || groups.empty()) groups.emplace_back();
            groups.back().push_back(t->track.location);
        }
    }
    return groups;
}

CLoudnessScanDlg* CLoudnessScanDlg::Show(PrgAPI& api, const FullTrackRecordCollection& tracks, bool albums,
                                         QWidget* parent) {
    auto* dlg = new CLoudnessScanDlg(Groups(api, tracks, albums), albums, parent);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    dlg->Start();
    return dlg;
}

void CLoudnessScanDlg::Start() {
    if (m_worker.joinable() || m_finished) return;
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CLoudnessScanDlg::Poll);
    m_timer->start(100);
    m_worker = std::thread([this] { Work(); });
}

void CLoudnessScanDlg::Work() {
    for (const auto& group : m_groups) {
        if (m_cancel) break;
        // Checked again after publishing the scanner, because a cancel that came before m_current
        // was set found nothing to cancel.
        auto scanner = std::make_unique<LoudnessScanner>(group, m_albums);
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_current = scanner.get();
        }
        if (m_cancel) scanner->Cancel();
        scanner->Run();
        const size_t written = scanner->WriteTags();
        size_t failed = 0;
        for (const LoudnessTrack& t : scanner->Tracks()) failed += !t.error.empty();
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_current = nullptr;
        }
        m_written += written;
        m_failed += failed;
        m_doneBefore += group.size();
    }
    m_workDone = true;
}

void CLoudnessScanDlg::Poll() {
    size_t done = m_doneBefore;
    {
        std::lock_guard<std::mutex> l(m_lock);
        if (m_current) done += m_current->Done();
    }
    if (!m_workDone) {
        // A cancelled dialog is hidden; setting a value would show it again.
        if (!wasCanceled()) setValue(static_cast<int>(std::min(done, m_total)));
        else if (!m_cancel) emit canceled();  // cancelled through the slot, not the button
        return;
    }
    // Work sets m_workDone as its last step, so this join returns at once.
    m_timer->stop();
    if (m_worker.joinable()) m_worker.join();
    m_finished = true;
    if (wasCanceled()) {
        // Cancelled: already hidden; nothing more to show.
        emit scanFinished();
        close();
        return;
    }
    setValue(static_cast<int>(m_total));
    // For example, 40 files with 38 written shows "38 of 40 files tagged.".
    setLabelText(Fill(Text(578, "%d of %d files tagged."), {m_written.load(), m_total}));
    // The button now only closes the dialog.
    auto* close = new QPushButton(Text(514, "OK"));
    close->setObjectName(QStringLiteral("loudnessScanClose"));
    setCancelButton(close);
    // Replaces the handler that set m_cancel; from here on a canceled signal only closes the
    // dialog.
    disconnect(this, &QProgressDialog::canceled, nullptr, nullptr);
    connect(this, &QProgressDialog::canceled, this, &QWidget::close);
    emit scanFinished();
}
