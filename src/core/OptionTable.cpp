#include "core/OptionTable.h"
#include "core/AppSettings.h"
const OptionRow* OptionTable::Row(int) { return nullptr; }
OptionTable::Values OptionTable::Defaults() { return {}; }
void OptionTable::Load(AppSettings&, Values&) {}
void OptionTable::Save(AppSettings&, const Values&) {}
