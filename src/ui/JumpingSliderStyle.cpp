/*
 * A left click in the groove sets the slider's position directly; every other hint comes from the
 * wrapped style.
 */
#include "ui/JumpingSliderStyle.h"

int JumpingSliderStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* ret) const {
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
    return QProxyStyle::styleHint(hint, option, widget, ret);
}
