#pragma once
// Base of every object that shows translated texts: it is told when the user-interface
// language changes and reloads what it shows. Registers itself with PrgAPI while alive.
class HMCtrlStrings {
public:
    HMCtrlStrings();
    virtual ~HMCtrlStrings();
    HMCtrlStrings(const HMCtrlStrings&) = delete;
    HMCtrlStrings& operator=(const HMCtrlStrings&) = delete;

    virtual void ReloadStrings() = 0;
};
