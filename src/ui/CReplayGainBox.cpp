/*
 * Builds the options group for the ReplayGain mode and pre-amp, starting from the player engine's
 * live values when a media player exists and from the stored settings otherwise. The values it
 * starts with are remembered, so Apply writes nothing unless the user changed something. When
 * something did change, Apply pushes it to the engine at once and also writes it to the "Player"
 * settings section.
 */
#include "ui/CReplayGainBox.h"

#include <algorithm>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/PrgAPI.h"
#include "core/AppSettings.h"
#include "playback/MediaPlayer.h"
#include "playback/MediaPlayerEngine.h"
#include "playback/ReplayGain.h"

namespace {
QString Text(const PrgAPI& api, int id, const char* fallback) { return QString::fromStdString(api.StringOr(id, fallback)); }

// The value is in tenths of a dB. The sign is added only for positive values, because negative
// ones carry their own: 25 gives "+2.5 dB", -15 gives "-1.5 dB" and 0 gives "0.0 dB".
QString PreampText(int tenths) { return QStringLiteral("%1%2 dB").arg(tenths > 0 ? "+" : "").arg(tenths / 10.0, 0, 'f', 1); }
}  // namespace

CReplayGainBox::CReplayGainBox(PrgAPI& api, QWidget* parent)
    : QGroupBox(Text(api, 570, "ReplayGain"), parent), m_api(api) {
    setObjectName(QStringLiteral("replayGain"));
    int mode = RGM_Off, preamp = 0;
    if (api.HasMediaPlayer()) {
        MediaPlayerEngine* engine = api.GetMediaPlayer()->GetEngine();
        mode = engine->GetConfig(MECO_ReplayGainMode);
        preamp = engine->GetConfig(MECO_ReplayGainPreamp);
    } else if (AppSettings* settings = api.GetAppSettings()) {
        settings->ReadInt("Player", ReplayGain::kModeKey, mode, RGM_Off);
        settings->ReadInt("Player", ReplayGain::kPreampKey, preamp, 0);
    }
    m_startMode = mode;
    m_startPreamp = preamp;
    auto* box = new QVBoxLayout(this);
    auto* modes = new QHBoxLayout;
    m_modes = new QButtonGroup(this);
    // The names are indexed by the mode value. This relies on RGM_Off, the track mode and
    // RGM_Album being consecutive and starting at 0.
    const std::pair<int, const char*> names[] = {{571, "Off"}, {572, "Track gain"}, {573, "Album gain"}};
    for (int m = RGM_Off; m <= RGM_Album; ++m) {
        auto* radio = new QRadioButton(Text(api, names[m].first, names[m].second));
        radio->setObjectName(QStringLiteral("replayGain%1").arg(m));
        radio->setChecked(m == mode);
        m_modes->addButton(radio, m);
        modes->addWidget(radio);
    }
    modes->addStretch();
    box->addLayout(modes);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Pre-amp"));
    label->setTextFormat(Qt::PlainText);
    row->addWidget(label);
    m_preamp = new QSlider(Qt::Horizontal);
    m_preamp->setObjectName(QStringLiteral("replayGainPreamp"));
    m_preamp->setRange(-ReplayGain::kPreampLimit, ReplayGain::kPreampLimit);
    // In tenths of a dB, an arrow key moves the slider 0.5 dB and a page step moves it 1 dB.
    m_preamp->setSingleStep(5);
    m_preamp->setPageStep(10);
    m_preamp->setValue(preamp);
    auto* value = new QLabel(PreampText(preamp));
    // Reserves the width of a wide reading, so the slider does not shift as the text length
    // changes.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("+15.0 dB")));
    connect(m_preamp, &QSlider::valueChanged, value, [value](int v) { value->setText(PreampText(v)); });
    row->addWidget(m_preamp, 1);
    row->addWidget(value);
    box->addLayout(row);
    auto* note = new QLabel(QStringLiteral("Files without gains play as they are; a file's peak never goes past full scale."));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    box->addWidget(note);
}

// checkedId() is -1 when no button is checked; the max turns that case into RGM_Off.
int CReplayGainBox::Mode() const { return std::max(static_cast<int>(RGM_Off), m_modes->checkedId()); }

int CReplayGainBox::Preamp() const { return m_preamp->value(); }

void CReplayGainBox::Apply() {
    if (Mode() == m_startMode && Preamp() == m_startPreamp) return;  // nothing changed: nothing written
    // The start values are updated first, so calling Apply again with the same choice writes
    // nothing.
    m_startMode = Mode();
    m_startPreamp = Preamp();
    AppSettings* settings = m_api.GetAppSettings();
    if (m_api.HasMediaPlayer()) {
        MediaPlayerEngine* engine = m_api.GetMediaPlayer()->GetEngine();
        engine->SetConfig(MECO_ReplayGainMode, Mode());
        engine->SetConfig(MECO_ReplayGainPreamp, Preamp());
    }
    if (settings) {
        settings->WriteInt("Player", ReplayGain::kModeKey, Mode());
        settings->WriteInt("Player", ReplayGain::kPreampKey, Preamp());
    }
}
