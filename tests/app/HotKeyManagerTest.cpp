// The global hot keys: loaded from the settings, changed one at a time, the media keys as a
// group, written back under the names they are read from.
#include "AppTestSupport.h"
#include "core/IniAppSettings.h"
#include "app/HotKeyManager.h"
#include "platform/x11/HotKeyRegistrar.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Records every call; keys in `refused` cannot be registered.
class FakeRegistrar : public HotKeyRegistrar {
public:
    bool RegisterHotKey(int id, int key) override {
        calls.push_back("+" + std::to_string(id));
        if (refused.count(key)) return false;
        live[id] = key;
        return true;
    }
    void UnregisterHotKey(int id) override {
        calls.push_back("-" + std::to_string(id));
        live.erase(id);
    }
    std::vector<std::string> calls;
    std::map<int, int> live;
    std::set<int> refused;
};

constexpr int kCtrlAltP = HotKeyManager::MakeKey('P', HotKeyManager::MOD_Control | HotKeyManager::MOD_Alt);
constexpr int kShiftF5 = HotKeyManager::MakeKey(0x74, HotKeyManager::MOD_Shift);

class HotKeyManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::WriteFile(dir.file("h.ini"), "[HotKeys]\nHotkeyPlay=" + std::to_string(kCtrlAltP) +
                                                                  "\nHotkeyNext=" + std::to_string(kShiftF5) + "\n"));
        settings.Open(dir.file("h.ini"));
    }
    testsupport::TempDir dir;
    IniAppSettings settings;
    FakeRegistrar reg;
};

}  // namespace

TEST_F(HotKeyManagerTest, LoadRegistersStoredKeysAndMediaKeysWhenAsked) {
    HotKeyManager hk;
    hk.Load(settings, &reg, true);
    const std::map<int, int> expected = {{101, kCtrlAltP}, {104, kShiftF5}, {176, 0xB0 << 16},
                                         {177, 0xB1 << 16}, {178, 0xB2 << 16}, {179, 0xB3 << 16}};
    EXPECT_EQ(reg.live, expected);
    EXPECT_EQ(hk.GetHotKey(HotKeyManager::HK_Play), kCtrlAltP);
    EXPECT_EQ(hk.GetHotKey(HotKeyManager::HK_Stop), 0);
    EXPECT_FALSE(hk.IsRegistered(HotKeyManager::HK_Stop));
    EXPECT_EQ(hk.GetHotKey(176), 0);  // not one of the four
}

TEST_F(HotKeyManagerTest, ChangingAKeyUnregistersTheOldOneFirst) {
    HotKeyManager hk;
    hk.Load(settings, &reg, false);
    reg.calls.clear();
    // The same key moves from "play" to "stop": it must be free before it is taken again.
    EXPECT_TRUE(hk.SetHotKey(HotKeyManager::HK_Play, 0));
    EXPECT_TRUE(hk.SetHotKey(HotKeyManager::HK_Stop, kCtrlAltP));
    EXPECT_TRUE(hk.SetHotKey(HotKeyManager::HK_Next, kCtrlAltP + 1));
    EXPECT_EQ(reg.calls, (std::vector<std::string> {"-101", "+102", "-104", "+104"}));
    EXPECT_EQ(reg.live, (std::map<int, int> {{102, kCtrlAltP}, {104, kCtrlAltP + 1}}));
    EXPECT_FALSE(hk.SetHotKey(105, kCtrlAltP));
}

TEST_F(HotKeyManagerTest, RefusedKeyIsLoggedAndKept) {
    reg.refused.insert(kShiftF5);
    apptest::LogCapture log;
    HotKeyManager hk;
    hk.Load(settings, &reg, false);
    EXPECT_TRUE(log.Contains("CMediaPlayerCtrl::SetHotKey. id 104"));
    EXPECT_TRUE(hk.IsRegistered(HotKeyManager::HK_Play));
    EXPECT_FALSE(hk.IsRegistered(HotKeyManager::HK_Next));
    // Kept, so it is saved and tried again next time; no unregister of a key never held.
    EXPECT_EQ(hk.GetHotKey(HotKeyManager::HK_Next), kShiftF5);
    reg.calls.clear();
    EXPECT_FALSE(hk.SetHotKey(HotKeyManager::HK_Next, kShiftF5));
    EXPECT_EQ(reg.calls, (std::vector<std::string> {"+104"}));
}

TEST_F(HotKeyManagerTest, MediaKeysFollowTheOptionAsAGroup) {
    HotKeyManager hk;
    hk.Load(settings, &reg, false);
    EXPECT_EQ(reg.live.count(179), 0u);
    hk.SetMultimediaKeys(true);
    for (int id : {176, 177, 178, 179}) EXPECT_TRUE(hk.IsRegistered(id)) << id;
    reg.calls.clear();
    hk.SetMultimediaKeys(true);  // already on: nothing twice
    EXPECT_TRUE(reg.calls.empty());
    hk.SetMultimediaKeys(false);
    EXPECT_EQ(reg.live, (std::map<int, int> {{101, kCtrlAltP}, {104, kShiftF5}}));
    EXPECT_FALSE(hk.UsesMultimediaKeys());
}

TEST_F(HotKeyManagerTest, SavedUnderTheNamesReadAndUnregisteredAtTheEnd) {
    {
        HotKeyManager hk;
        hk.Load(settings, &reg, true);
        hk.SetHotKey(HotKeyManager::HK_Play, 0);
        hk.SetHotKey(HotKeyManager::HK_Prev, kShiftF5 + 2);
        hk.SaveSettings(settings);
        EXPECT_FALSE(reg.live.empty());  // a cancelled session end keeps the keys working
    }
    EXPECT_TRUE(reg.live.empty());
    IniAppSettings again;
    again.Open(dir.file("h.ini"));
    FakeRegistrar reg2;
    HotKeyManager hk;
    hk.Load(again, &reg2, false);
    EXPECT_EQ(reg2.live, (std::map<int, int> {{103, kShiftF5 + 2}, {104, kShiftF5}}));
    EXPECT_EQ(hk.GetHotKey(HotKeyManager::HK_Play), 0);
}

TEST_F(HotKeyManagerTest, DetachForgetsTheRegistrar) {
    HotKeyManager hk;
    hk.Load(settings, &reg, true);
    hk.Detach();
    EXPECT_TRUE(reg.live.empty());
    reg.calls.clear();
    EXPECT_TRUE(hk.SetHotKey(HotKeyManager::HK_Stop, kCtrlAltP));  // stored for later
    hk.SetMultimediaKeys(true);
    EXPECT_TRUE(reg.calls.empty());
    EXPECT_EQ(hk.GetHotKey(HotKeyManager::HK_Stop), kCtrlAltP);
}
