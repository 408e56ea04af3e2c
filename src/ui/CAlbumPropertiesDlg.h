#pragma once
// The sheet of an album: name, artist (shown), year and rating; the review; the
// pictures. OK writes the edits into the sheet's data.
#include <QDialog>

#include "app/AlbumProperties.h"

class CPropertyPicturePage;
class CPropertyTextPage;
class CRatingCombo;
class QLineEdit;
class QSpinBox;
class QTabWidget;

class CAlbumPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    CAlbumPropertiesDlg(AlbumProperties& props, QWidget* parent = nullptr);
    static bool Edit(QWidget* parent, AlbumProperties& props);
    void accept() override;
    QTabWidget* Tabs() const { return m_tabs; }
    CPropertyPicturePage* Pictures() const { return m_pictures; }

private:
    AlbumProperties& m_props;
    QTabWidget* m_tabs;
    QLineEdit* m_name;
    QSpinBox* m_year;
    CRatingCombo* m_rating;
    CPropertyTextPage* m_review;
    CPropertyPicturePage* m_pictures;
};
