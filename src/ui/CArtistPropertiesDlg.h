#pragma once
// The sheet of an artist: name, genre and rating; the biography; the pictures; the
// similar artists (shown only). OK writes the edits into the sheet's data.
#include <QDialog>

#include "app/ArtistProperties.h"

class CPropertyPicturePage;
class CPropertyTextPage;
class CRatingCombo;
class QLineEdit;
class QTabWidget;

class CArtistPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    CArtistPropertiesDlg(ArtistProperties& props, QWidget* parent = nullptr);
    static bool Edit(QWidget* parent, ArtistProperties& props);
    void accept() override;
    QTabWidget* Tabs() const { return m_tabs; }
    CPropertyPicturePage* Pictures() const { return m_pictures; }

private:
    ArtistProperties& m_props;
    QTabWidget* m_tabs;
    QLineEdit *m_name, *m_genre;
    CRatingCombo* m_rating;
    CPropertyTextPage* m_biography;
    CPropertyPicturePage* m_pictures;
};
