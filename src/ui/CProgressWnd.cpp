/*
 * A tool window, kept on top, that reports a long task's progress. Show may be called repeatedly
 * to update the text and bar, and HideProgress ends the display. The wait cursor is pushed once on
 * the first Show and popped once, by HideProgress or the destructor, so the application's
 * override-cursor stack stays balanced.
 */
#include "ui/CProgressWnd.h"

#include "app/PrgAPI.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CProgressWnd::CProgressWnd(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setMinimumWidth(300);
    m_bar = new QProgressBar(this);
    // The bar runs 0..1000, so a fraction of 0.25 shows as 250.
    m_bar->setRange(0, 1000);
    m_cancel = new QPushButton(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel) m_onCancel();
    });
}

CProgressWnd::~CProgressWnd() {
    if (m_waitCursor) QApplication::restoreOverrideCursor();
}

void CProgressWnd::Show(const QString& title, const QString& text, float fraction, std::function<void()> onCancel) {
    if (!m_waitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
    }
    PrgAPI* api = PrgAPI::InstanceIfExists();
    m_cancel->setText(api ? QString::fromStdString(api->GetString(458)) : QStringLiteral("Cancel"));
    m_onCancel = std::move(onCancel);
    // The cancel button appears only when a callback was given; each Show replaces the previous
    // callback.
    m_cancel->setVisible(static_cast<bool>(m_onCancel));
    setWindowTitle(title);
    m_text->setText(text);
    // The product is truncated, not rounded: 0.9995 gives 999.
    m_bar->setValue(static_cast<int>(fraction * 1000.0f));
    if (!isVisible()) show();
}

void CProgressWnd::HideProgress() {
    if (isVisible()) hide();
    if (m_waitCursor) {
        QApplication::restoreOverrideCursor();
        m_waitCursor = false;
    }
    m_onCancel = nullptr;
}
