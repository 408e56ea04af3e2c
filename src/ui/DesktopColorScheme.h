#pragma once
// Whether the desktop draws its windows dark, so that a first start can take a skin that
// sits well among them.
class QPalette;

namespace DesktopColorScheme {
// A palette whose window colour is darker than the middle grey is a dark one.
bool IsDark(const QPalette& palette);
// The desktop's colour-scheme hint where Qt reports one (6.5 and later), else the
// application's palette as the platform theme set it.
bool IsDark();
}  // namespace DesktopColorScheme
