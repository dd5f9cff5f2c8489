/*
 * Tests SystemVolumeWin against simulated COM and audio endpoints, starting each test with the
 * master volume at 0.7. Teardown checks that no audio object is left alive and that the COM
 * initialisation depth is back to zero. The object records the startup level when built and
 * changes the level through SetLevel or Mute. It puts the startup level back through Restore or
 * its destructor. When any step of reaching the endpoint fails, it turns inactive and every call
 * fails. Two cases check that it undoes only a COM initialisation it performed itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>

#include "lockdown/system_volume_win.h"
#include "platform/win/mmdeviceapi.h"
#include "platform/win/objbase.h"
#include "platform/win/sim/audio_sim.h"
#include "platform/win/sim/com_sim.h"
#include "platform/win/winerror.h"

namespace {

class SystemVolumeTest : public testing::Test {
 protected:
  void SetUp() override {
    win_sim::ResetAudio();
    win_sim::ResetCom();
    win_sim::SetMasterVolume(0.7f);
  }
  void TearDown() override {
    // These checks run before the reset below, since the reset would clear the counts they read.
    EXPECT_EQ(win_sim::LiveAudioObjects(), 0) << "every audio object is released";
    EXPECT_EQ(win_sim::ComInitializeDepth(), 0) << "COM is left as it was found";
    win_sim::ResetAudio();
    win_sim::ResetCom();
  }
};

TEST_F(SystemVolumeTest, RemembersStartupLevelAndJoinsComWhileAlive) {
  auto volume = std::make_unique<SystemVolumeWin>();
  EXPECT_TRUE(volume->active());
  EXPECT_FLOAT_EQ(volume->startup_level(), 0.7f);
  EXPECT_EQ(win_sim::ComInitializeDepth(), 1);
  EXPECT_EQ(win_sim::LiveAudioObjects(), 1) << "only the endpoint volume is kept";
}

TEST_F(SystemVolumeTest, MuteThenRestoreBringsBackStartupLevelOnce) {
  SystemVolumeWin volume;
  EXPECT_TRUE(volume.Mute());
  EXPECT_EQ(win_sim::MasterVolume(), 0.0f);
  EXPECT_TRUE(volume.Restore());
  EXPECT_FLOAT_EQ(win_sim::MasterVolume(), 0.7f);
  EXPECT_FALSE(volume.Restore()) << "nothing left to restore";
}

TEST_F(SystemVolumeTest, SetLevelThenRestore) {
  SystemVolumeWin volume;
  EXPECT_TRUE(volume.SetLevel(0.5f));
  EXPECT_FLOAT_EQ(win_sim::MasterVolume(), 0.5f);
  EXPECT_TRUE(volume.Restore());
  EXPECT_FLOAT_EQ(win_sim::MasterVolume(), 0.7f);
}

TEST_F(SystemVolumeTest, OutOfRangeOrFailedSetChangesNothing) {
  SystemVolumeWin volume;
  ASSERT_TRUE(volume.SetLevel(0.4f));
  // A value below 0, a value above 1 and NaN must each return false and leave the level at 0.4.
  for (float level : {-0.1f, 1.5f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(volume.SetLevel(level)) << level;
  }
  // From here every set of the master volume fails with E_FAIL. Mute and Restore therefore report
  // failure, and both current_level and the system level stay at 0.4. The S_OK call at the end
  // switches the injection off.
  win_sim::FailSetMasterVolume(E_FAIL);
  EXPECT_FALSE(volume.Mute());
  EXPECT_FALSE(volume.Restore());
  EXPECT_FLOAT_EQ(volume.current_level(), 0.4f);
  EXPECT_FLOAT_EQ(win_sim::MasterVolume(), 0.4f);
  win_sim::FailSetMasterVolume(S_OK);
}

TEST_F(SystemVolumeTest, DestructionReappliesStartupLevel) {
  {
    SystemVolumeWin volume;
    ASSERT_TRUE(volume.SetLevel(0.2f));
  }
  EXPECT_FLOAT_EQ(win_sim::MasterVolume(), 0.7f);

  // current_level starts at 0.0, so even an untouched object re-applies a non-zero start level.
  win_sim::SetMasterVolume(0.3f);
  // Counting sets shows that the destructor wrote once, even though the value it writes equals the
  // one already there.
  const int sets_before = win_sim::MasterVolumeSetCount();
  { SystemVolumeWin untouched; }
  EXPECT_EQ(win_sim::MasterVolumeSetCount(), sets_before + 1);
  EXPECT_FLOAT_EQ(win_sim::MasterVolume(), 0.3f);
}

TEST_F(SystemVolumeTest, DestructionLeavesAZeroStartLevelAlone) {
  win_sim::SetMasterVolume(0.0f);
  const int sets_before = win_sim::MasterVolumeSetCount();
  { SystemVolumeWin volume; }
  // With a start level of 0, the destructor makes no set at all.
  EXPECT_EQ(win_sim::MasterVolumeSetCount(), sets_before);
}

// Describes one failure setup: arrange runs before the object is built, and name becomes the
// test-name suffix and the printed parameter.
struct InactiveCase {
  const char* name;
  void (*arrange)();
};

// Without this, gtest would print the struct's raw bytes when a case fails.
void PrintTo(const InactiveCase& c, std::ostream* os) { *os << c.name; }

class InactiveVolumeTest : public SystemVolumeTest,
                           public testing::WithParamInterface<InactiveCase> {};

TEST_P(InactiveVolumeTest, EveryOperationFails) {
  GetParam().arrange();
  const int sets_before = win_sim::MasterVolumeSetCount();
  {
    SystemVolumeWin volume;
    EXPECT_FALSE(volume.active());
    EXPECT_FALSE(volume.SetLevel(0.5f));
    EXPECT_FALSE(volume.Mute());
    EXPECT_FALSE(volume.Restore());
  }
  // An inactive object never writes the volume, not even on destruction, so the set count and the
  // 0.7 level are unchanged.
  EXPECT_EQ(win_sim::MasterVolumeSetCount(), sets_before);
  EXPECT_FLOAT_EQ(win_sim::MasterVolume(), 0.7f);
}

// Each case breaks one step: no output device, an unregistered enumerator class, failed endpoint
// activation, or an unreadable level.
INSTANTIATE_TEST_SUITE_P(
    Failures, InactiveVolumeTest,
    testing::Values(
        InactiveCase{"NoOutputDevice", [] { win_sim::SetAudioOutputPresent(false); }},
        InactiveCase{"NoEnumerator",
                     [] { win_sim::FailComClass(CLSID_MMDeviceEnumerator, REGDB_E_CLASSNOTREG); }},
        InactiveCase{"ActivationFails", [] { win_sim::FailEndpointActivation(E_NOINTERFACE); }},
        InactiveCase{"LevelUnreadable", [] { win_sim::FailGetMasterVolume(E_FAIL); }}),
    [](const testing::TestParamInfo<InactiveCase>& info) { return info.param.name; });

TEST_F(SystemVolumeTest, LeavesComInitialisedByOthersAlone) {
  // The thread already lives in the multi-threaded apartment: CoInitialize fails, so the volume
  // control must not undo an initialisation that is not its own.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  {
    SystemVolumeWin volume;
    EXPECT_TRUE(volume.active()) << "the enumerator works in any apartment";
  }
  // The depth stays at the test's own single initialisation, which the test then undoes so that
  // teardown finds zero.
  EXPECT_EQ(win_sim::ComInitializeDepth(), 1);
  CoUninitialize();
}

TEST_F(SystemVolumeTest, FailedComInitialisationIsNotUndone) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  // The object's CoInitialize fails here, so it must not call CoUninitialize. If it did, the
  // test's own initialisation would be undone and the depth would read 0.
  win_sim::FailNextComInitialize(E_OUTOFMEMORY);
  { SystemVolumeWin volume; }
  EXPECT_EQ(win_sim::ComInitializeDepth(), 1);
  CoUninitialize();
}

}  // namespace
