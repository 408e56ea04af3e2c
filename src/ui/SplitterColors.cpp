/*
 * Builds a style sheet for the splitter's handles from the three skin colours, and reapplies it
 * each time a colour changes.
 */
#include "ui/SplitterColors.h"

#include "appearance/SkinColor.h"

SplitterColors::SplitterColors(QSplitter* splitter)
    : m_splitter(splitter),
      m_colors({{"Normal", kNoColor}, {"Disabled", kNoColor}, {"Tracking", kNoColor}}) {
    m_colors.SetOnChanged([this](int) { Apply(); });
}

QString SplitterColors::StyleSheet() const {
    // Unset colours are left out so those states keep the style's own look.
    static const char* const kStates[] = {"", ":disabled", ":pressed"};
    QString sheet;
    // The colour index is also the index into kStates. For example, COL_Tracking (2) gives
    // ":pressed", and COL_Normal gives a rule without a state.
    for (int i = COL_Normal; i <= COL_Tracking; ++i) {
        const CtrlColor c = m_colors.GetCtrlColor(i);
        if (c == kNoColor) continue;
        sheet += QStringLiteral("QSplitter::handle%1 { background-color: %2; }\n")
                     .arg(QLatin1String(kStates[i]), QString::fromStdString(SkinColor::Format(c)));
    }
    return sheet;
}

void SplitterColors::Apply() {
    if (m_splitter) m_splitter->setStyleSheet(StyleSheet());
}
