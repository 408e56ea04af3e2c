#pragma once
// The one QApplication of the widget tests (they share an executable, so whichever test
// runs first makes it).
#include <QApplication>

namespace uitest {
inline QApplication* App() {
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    return app;
}
}  // namespace uitest
