#pragma once
// The rating of a property sheet as 0 to 5 stars. A stored rating between two stars is
// kept as it is unless the user picks another entry.
#include <QComboBox>

class CRatingCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CRatingCombo(QWidget* parent = nullptr);
    void SetRating(int rating);
    int Rating() const;

private:
    int m_rating = 0;
    int m_shownIndex = 0;
};
