#pragma once
// The sheet of several tracks: album, artist, genre, year and comment. A field shows the
// value all the tracks share; OK writes the fields back into the sheet's data.
#include <QDialog>

#include "app/MultipleTrackProperties.h"

class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

class CMultipleTrackPropertiesDlg : public QDialog {
    Q_OBJECT
public:
    CMultipleTrackPropertiesDlg(MultipleTrackProperties& props, QWidget* parent = nullptr);
    static bool Edit(QWidget* parent, MultipleTrackProperties& props);
    void accept() override;

private:
    MultipleTrackProperties& m_props;
    QLineEdit *m_album, *m_artist, *m_genre;
    QSpinBox* m_year;
    QPlainTextEdit* m_comment;
};
