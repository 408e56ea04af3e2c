/*
 * Creates the mini player dialog only when it is first wanted, registers it for skins, forwards
 * its application commands to the handler set on the host, and unregisters it before deleting it.
 */
#include "ui/MiniPlayerHost.h"

#include "app/PrgAPI.h"
#include "ui/CMiniPlayerDlg.h"
#include "ui/MiniPlayerModel.h"

MiniPlayerHost::~MiniPlayerHost() { Destroy(); }

void MiniPlayerHost::Destroy() {
    if (!m_dlg) return;
    m_api->UnregisterSkinnable(m_dlg);
    delete m_dlg;
    m_dlg = nullptr;
}

void MiniPlayerHost::SaveSettings() {
    if (m_dlg) m_dlg->SaveSettings();
}

void MiniPlayerHost::Update(bool showFlag, bool mainHiddenOrMinimised) {
    const bool show = MiniPlayerModel::ShouldShow(m_api->GetOption(OPT_MP_Behaviour), mainHiddenOrMinimised, showFlag);
    // Not wanted and never created: there is nothing to hide and no options to apply.
    if (!show && !m_dlg) return;
    if (show) {
        if (!m_dlg) {
            m_dlg = new CMiniPlayerDlg(m_api->GetMediaPlayer());
            m_api->RegisterSkinnable(m_dlg, "MiniPlayer");
            m_api->ApplySkin(m_dlg);
            // The handler is read on each command, so one set after creation still takes effect.
            QObject::connect(m_dlg, &CMiniPlayerDlg::appCommandRequested, [this](int command) {
                if (m_onAppCommand) m_onAppCommand(command);
            });
        }
        if (!m_dlg->isVisible()) m_dlg->show();
    } else {
        m_dlg->hide();
    }
    // Options are applied on every call, also to a hidden window.
    m_dlg->SetTransparency(m_api->GetOption(OPT_MP_Transparency));
    m_dlg->SetTooltips(m_api->GetOption(OPT_MP_Tooltips) != 0);
    m_dlg->SetExtraInfo(m_api->GetOption(OPT_MP_ExtraInfo) != 0);
    m_dlg->SetMaximumSize(m_api->GetOption(OPT_MP_MaxSize));
}
