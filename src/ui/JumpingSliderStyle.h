#pragma once
// A click in a slider's groove moves the handle there at once (and may drag on), rather
// than stepping a page towards it: the position slider seeks where the user clicked.
#include <QProxyStyle>

class JumpingSliderStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override;
};
