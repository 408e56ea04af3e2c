/*
 * Star combo box over a rating where entry n stands for n×50. A rating that falls between two
 * steps is returned unchanged while its rounded entry stays selected.
 */
#include "ui/CRatingCombo.h"

#include "app/PrgAPI.h"

CRatingCombo::CRatingCombo(QWidget* parent) : QComboBox(parent) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    for (int stars = 0; stars <= 5; ++stars) {
        std::string label = api ? api->GetStringForStars(stars) : std::string();
        // A missing or bracketed text falls back to a label such as "3 *".
        if (label.empty() || label[0] == '[') label = std::to_string(stars) + " *";
        addItem(QString::fromStdString(label));
    }
}

void CRatingCombo::SetRating(int rating) {
    m_rating = rating;
    // Rounds to the nearest star: 130 gives 155/50 = 3; values out of range clamp to 0 or 5.
    m_shownIndex = qBound(0, (rating + 25) / 50, 5);
    setCurrentIndex(m_shownIndex);
}

// With 130 left on entry 3, this returns 130; choosing entry 4 returns 200.
int CRatingCombo::Rating() const { return currentIndex() == m_shownIndex ? m_rating : currentIndex() * 50; }
