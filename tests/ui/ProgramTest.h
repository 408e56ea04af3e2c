#pragma once
// A widget test over the whole program: a fresh home folder, `ui` as the program's user
// interface, and `api` made on it; all of it gone after each test.
#include <gtest/gtest.h>

#include "app/PrgAPI.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

namespace uitest {
template <class Ui>
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        PrgAPI::SetUserInterface(&ui);
        PrgAPI::SetHomeFolder(home.path());
        api = PrgAPI::Instance();
    }
    void TearDown() override {
        PrgAPI::DeleteInstance();
        PrgAPI::SetUserInterface(nullptr);
    }

    testsupport::TempDir home;
    Ui ui;
    PrgAPI* api = nullptr;
};
}  // namespace uitest
