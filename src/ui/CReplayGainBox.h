#pragma once
// The options' ReplayGain group: the gain mode (off, track, album) and the pre-amp. It
// starts from what the player plays with; Apply gives the choice to the player at once
// and keeps it in the settings.
#include <QGroupBox>

class PrgAPI;
class QButtonGroup;
class QSlider;

class CReplayGainBox : public QGroupBox {
public:
    explicit CReplayGainBox(PrgAPI& api, QWidget* parent = nullptr);
    void Apply();
    int Mode() const;
    int Preamp() const;  // tenths of a dB

private:
    PrgAPI& m_api;
    QButtonGroup* m_modes;
    QSlider* m_preamp;
    int m_startMode = 0, m_startPreamp = 0;
};
