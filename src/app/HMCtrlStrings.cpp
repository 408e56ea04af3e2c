/*
 * Keeps each text-showing object on the PrgAPI instance's language-listener list while it lives,
 * when an instance exists.
 */
#include "app/HMCtrlStrings.h"

#include "app/PrgAPI.h"

HMCtrlStrings::HMCtrlStrings() {
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->RegisterLanguageListener(this, true);
}

HMCtrlStrings::~HMCtrlStrings() {
    if (PrgAPI* api = PrgAPI::InstanceIfExists()) api->RegisterLanguageListener(this, false);
}
