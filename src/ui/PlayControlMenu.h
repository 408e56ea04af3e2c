#pragma once
// The plain menu entries now live in ui/MenuEntry.h and the shared menus in MenuManager;
// this name stays for files that still include it.
#include "ui/MenuEntry.h"
