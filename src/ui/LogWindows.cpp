#include "ui/LogWindows.h"

#include "core/AutoWindowViewer.h"
#include "core/Qlog.h"
#include "core/WindowViewer.h"
#include "ui/CLogWindow.h"
#include "ui/LogWindowSink.h"

#include <QApplication>
#include <QList>
#include <QPointer>

namespace {

QPointer<CLogWindow>& MenuWindowRef() {
    static QPointer<CLogWindow> window;
    return window;
}

QList<QPointer<CLogWindow>>& AutoWindows() {
    static QList<QPointer<CLogWindow>> windows;
    return windows;
}

}  // namespace

void LogWindows::InstallAutoWindowFactory() {
    AutoWindowViewer::SetWindowFactory([]() -> std::shared_ptr<ILogWindow> {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return nullptr;
        auto sink = std::make_shared<LogWindowSink>();
        // The first line may come from any thread: the window is made on the user-interface
        // thread, and the lines wait in the sink until it is there.
        QMetaObject::invokeMethod(
            app,
            [sink] {
                auto* window = new CLogWindow(QString::fromLatin1(kAutoWindowTitle));
                window->setWindowFlag(Qt::WindowStaysOnTopHint);
                window->setGeometry(30, 30, 300, 600);
                window->show();
                AutoWindows().append(window);
                sink->SetWindow(window);
            },
            Qt::QueuedConnection);
        return sink;
    });
}

CLogWindow* LogWindows::ShowLogWindow() {
    QPointer<CLogWindow>& open = MenuWindowRef();
    if (!open) {
        auto* window = new CLogWindow(QString::fromLatin1(kMenuWindowTitle));
        window->resize(720, 420);
        auto sink = std::make_shared<LogWindowSink>();
        sink->SetWindow(window);
        open = window;
        window->show();
        // The first viewer of a silent log writes the start banner into the window.
        Qlog::Instance()->AddViewer(new WindowViewer(sink));
        TRACE("@2 LogWindows::ShowLogWindow. Log window opened\r\n");
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

CLogWindow* LogWindows::MenuWindow() { return MenuWindowRef(); }

void LogWindows::CloseAll() {
    AutoWindowViewer::SetWindowFactory({});
    if (QPointer<CLogWindow>& open = MenuWindowRef()) delete open.data();
    for (const QPointer<CLogWindow>& w : AutoWindows()) delete w.data();
    AutoWindows().clear();
}
