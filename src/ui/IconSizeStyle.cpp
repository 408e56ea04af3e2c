/*
 * Menus take their icon size from the small-icon metric, so that metric answers with the size
 * given at construction and every other metric passes through.
 */
#include "ui/IconSizeStyle.h"

int IconSizeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_SmallIconSize) return m_size;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
