#include "ui/CMessageDlg.h"

#include "app/PrgAPI.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CMessageDlg::CMessageDlg(QWidget* parent, const QString& text, const QString& caption, bool yesNo)
    : QDialog(parent), m_result(PrgAPI::IDCANCEL) {
    PrgAPI* api = PrgAPI::InstanceIfExists();
    const auto str = [api](int id, const char* fallback) {
        return api ? QString::fromStdString(api->GetString(id)) : QString::fromUtf8(fallback);
    };
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Harmoria") : caption);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(320);
    layout->addWidget(label);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    const auto add = [this, buttons](const QString& title, int result, bool isDefault) {
        auto* b = new QPushButton(title, this);
        b->setDefault(isDefault);
        connect(b, &QPushButton::clicked, this, [this, result] {
            m_result = result;
            accept();
        });
        buttons->addWidget(b);
    };
    if (yesNo) {
        add(str(253, "Yes"), PrgAPI::IDYES, true);
        add(str(254, "No"), PrgAPI::IDNO, false);
    } else {
        add(str(514, "OK"), PrgAPI::IDOK, true);
    }
    layout->addLayout(buttons);
}

int CMessageDlg::Run() {
    m_result = PrgAPI::IDCANCEL;
    exec();
    return m_result;
}
