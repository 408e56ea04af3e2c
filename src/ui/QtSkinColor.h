#pragma once
// A skin colour as Qt draws it.
#include <QColor>

#include "appearance/SkinColor.h"

inline QColor ToQColor(CtrlColor c) { return QColor(SkinColor::Red(c), SkinColor::Green(c), SkinColor::Blue(c)); }
