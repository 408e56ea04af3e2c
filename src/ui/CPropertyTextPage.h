#pragma once
// A text page of the property sheets: one stored text, edited as plain text.
#include <QWidget>

#include "app/PropertyTextPage.h"

class QPlainTextEdit;

class CPropertyTextPage : public QWidget {
    Q_OBJECT
public:
    CPropertyTextPage(const PropertyTextPage& page, QWidget* parent = nullptr);
    // The edited text into the page's data.
    void Apply(PropertyTextPage& page) const;
    QPlainTextEdit* Editor() const { return m_edit; }

private:
    QPlainTextEdit* m_edit;
};
