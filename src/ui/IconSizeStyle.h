#pragma once
// The application's style with menu icons of another size.
#include <QProxyStyle>

class IconSizeStyle : public QProxyStyle {
public:
    explicit IconSizeStyle(int size) : m_size(size) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;

private:
    int m_size;
};
