#pragma once
// The sheet of one track (and of a new virtual track): the track page and the text pages.
// OK writes the edits into the sheet's data.
#include <vector>

#include <QDialog>

#include "app/TrackProperties.h"

class CPropertyTextPage;
class QLineEdit;
class QSpinBox;
class QTabWidget;

class CTrackPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    CTrackPropertiesDlg(TrackProperties& props, QWidget* parent = nullptr);
    // Modal; true (and the data edited) on OK.
    static bool Edit(QWidget* parent, TrackProperties& props);
    void accept() override;
    QTabWidget* Tabs() const { return m_tabs; }

private:
    TrackProperties& m_props;
    QTabWidget* m_tabs;
    QLineEdit *m_title, *m_album, *m_artist, *m_genre;
    QSpinBox *m_trackNo, *m_year;
    std::vector<CPropertyTextPage*> m_texts;
};
