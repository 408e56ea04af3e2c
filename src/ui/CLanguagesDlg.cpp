/*
 * Shows the options sheet limited to its languages page.
 */
#include "ui/CLanguagesDlg.h"

#include "ui/COptionsSheet.h"

bool CLanguagesDlg::Show(QWidget* parent) { return COptionsSheet::Show(parent, COptionsSheet::LanguageOnly); }
