/*
 * Opens the options sheet restricted to its skins page and returns its result.
 */
#include "ui/CSkinsDlg.h"

#include "ui/COptionsSheet.h"

bool CSkinsDlg::Show(QWidget* parent) { return COptionsSheet::Show(parent, COptionsSheet::SkinOnly); }
