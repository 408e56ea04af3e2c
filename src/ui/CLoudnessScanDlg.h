#pragma once
// Measures the loudness of tracks and tags their files with ReplayGain gains, on a worker
// thread while a progress dialog shows how far it got and offers to cancel. Tracks are
// measured as given, or album by album (each album's gain from all its tracks in the
// library, every file decoded once). When done the dialog says how many files were
// tagged and stays until closed.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QProgressDialog>

#include "library/DataRecords.h"

class LoudnessScanner;
class PrgAPI;
class QTimer;

class CLoudnessScanDlg : public QProgressDialog {
    Q_OBJECT
public:
    // Each group is scanned on its own; in album mode each is one album.
    CLoudnessScanDlg(std::vector<std::vector<std::string>> groups, bool albums, QWidget* parent = nullptr);
    ~CLoudnessScanDlg() override;  // cancels and waits for the worker

    // The files to scan for the selected tracks: each track alone, or (albums) every
    // library track of each selected track's album, one group an album.
    static std::vector<std::vector<std::string>> Groups(PrgAPI& api, const FullTrackRecordCollection& tracks,
                                                        bool albums);
    // Opens the dialog (not modal to the rest of the program) and starts; it deletes
    // itself when closed.
    static CLoudnessScanDlg* Show(PrgAPI& api, const FullTrackRecordCollection& tracks, bool albums,
                                  QWidget* parent);

    void Start();
    bool IsFinished() const { return m_finished; }
    size_t Written() const { return m_written; }
    size_t Failed() const { return m_failed; }

signals:
    void scanFinished();

private:
    void Work();
    void Poll();

    std::vector<std::vector<std::string>> m_groups;
    bool m_albums;
    size_t m_total = 0;
    std::thread m_worker;
    std::mutex m_lock;                 // guards m_current
    LoudnessScanner* m_current = nullptr;
    std::atomic<size_t> m_doneBefore{0};  // files of the groups already finished
    std::atomic<size_t> m_written{0};
    std::atomic<size_t> m_failed{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_workDone{false};
    bool m_finished = false;
    QTimer* m_timer = nullptr;
};
