// harmoria-logviewer: the external log viewer. Its window takes the lines that the log of
// any program of the user sends to "QlogDebugger2" (log viewer 0 of "log.me"), from the
// moment it starts until it is closed. A second copy finds the first one's window and ends.
#include "core/CopyDataReceiver.h"
#include "core/CopyDataViewer.h"
#include "ui/CLogWindow.h"
#include "ui/LogWindowSink.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Harmoria log viewer"));
    const std::string socket = CopyDataViewer::DefaultSocketPath();
    auto sink = std::make_shared<LogWindowSink>();
    CopyDataReceiver receiver([sink](const std::string& line) { sink->AppendLine(line); });
    if (!receiver.Listen(socket)) {
        fprintf(stderr, "harmoria-logviewer: a log viewer already runs, or %s cannot be made\n", socket.c_str());
        return 1;
    }
    auto* window = new CLogWindow(QString::fromLatin1(CopyDataViewer::kWindowName));
    window->setAttribute(Qt::WA_QuitOnClose, true);  // this program is its window
    window->resize(720, 480);
    sink->SetWindow(window);
    window->show();
    // The senders wait for each line's answer: the socket is served often.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&receiver] { receiver.Poll(0); });
    poll.start(20);
    return app.exec();
}
