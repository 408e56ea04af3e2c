#pragma once
// The picture page of the artist and album sheets: the cached pictures as thumbnails; the
// user adds picture files, pastes a picture, deletes pictures and picks the main one.
// Nothing is written here: the marks go back in the page's data and the sheet's command
// applies them on OK.
#include <QWidget>

#include "app/PropertyPicturePage.h"

class QListWidget;
class QPushButton;

class CPropertyPicturePage : public QWidget {
    Q_OBJECT
public:
    CPropertyPicturePage(const PropertyPicturePage& page, QWidget* parent = nullptr);
    void Apply(PropertyPicturePage& page) const { page = m_page; }

    // The commands of the buttons (the list's rows are the pictures not deleted).
    void AddPicture(const std::string& path, bool temporary);
    // The clipboard's picture saved as a temporary file; false when it holds none.
    bool PasteFromClipboard();
    void DeleteRow(int row);
    void SetMainRow(int row);
    QListWidget* List() const { return m_list; }

private:
    void Reload();
    // Index into m_page.pictures of a list row, -1 when none.
    int PictureOfRow(int row) const;

    PropertyPicturePage m_page;
    QListWidget* m_list;
};
