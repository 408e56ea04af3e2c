#pragma once
// A user interface for widget tests: every message box is answered with OK and progress is
// not shown. Tests derive from it for what they watch.
#include <functional>
#include <string>

#include "app/AppUserInterface.h"
#include "app/PrgAPI.h"

namespace uitest {
class QuietUserInterface : public AppUserInterface {
public:
    int MessageBox(const std::string&, const std::string&, int) override { return PrgAPI::IDOK; }
    void ShowProgress(const std::string&, const std::string&, float, std::function<void()>) override {}
    void DestroyProgress() override {}
};
}  // namespace uitest
