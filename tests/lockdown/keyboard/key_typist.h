// Feeds key events to the keyboard filter's decision as Windows would: the held keys are those
// whose last key-down passed and whose key-up has not, the Alt flag is set while Alt is down, the
// filter's state carries on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <set>
#include <vector>

#include "lockdown/orvel_key_rules.h"

namespace orvel_test {

namespace kr = orvel_key_rules;

class KeyTypist {
 public:
  explicit KeyTypist(const kr::FixedKeyPolicy& policy) : policy_(policy) {}

  kr::KeyDecision Down(uint32_t vk, uint32_t scan_code = 0) { return Send(vk, true, scan_code); }
  kr::KeyDecision Up(uint32_t vk, uint32_t scan_code = 0) { return Send(vk, false, scan_code); }

  // AltGr as Windows sends it on layouts that have it: a synthetic left Ctrl, then the right Alt;
  // on release the synthetic Ctrl goes up first.
  void AltGrDown() {
    Down(kr::kVkLControl, kr::kAltGrCtrlScanCode);
    Down(kr::kVkRMenu);
  }
  void AltGrUp() {
    Up(kr::kVkLControl, kr::kAltGrCtrlScanCode);
    Up(kr::kVkRMenu);
  }

  // Holds `mods` down, presses and releases `key`, lets the mods go; returns the decision on the
  // key's key-down, and the key-up's in `up` when asked.
  kr::KeyDecision Chord(std::initializer_list<uint32_t> mods, uint32_t key,
                        kr::KeyDecision* up = nullptr) {
    for (uint32_t mod : mods) Down(mod);
    const kr::KeyDecision decision = Down(key);
    const kr::KeyDecision release = Up(key);
    if (up) *up = release;
    for (auto it = std::rbegin(mods); it != std::rend(mods); ++it) Up(*it);
    return decision;
  }

  kr::FixedKeyPolicy& policy() { return policy_; }
  const kr::KeyState& state() const { return state_; }
  bool IsHeld(uint32_t vk) const { return held_.count(vk) != 0; }
  // The decisions on the events that the filter sent itself, in order.
  const std::vector<kr::KeyDecision>& sent() const { return sent_; }

 private:
  kr::KeyDecision Send(uint32_t vk, bool down, uint32_t scan_code) {
    kr::KeyEvent event;
    event.vk_code = vk;
    event.scan_code = scan_code;
    event.key_down = down;
    event.ctrl_held = Held({kr::kVkControl, kr::kVkLControl, kr::kVkRControl});
    event.right_ctrl_held = Held({kr::kVkRControl});
    event.alt_held = Held({kr::kVkMenu, kr::kVkLMenu, kr::kVkRMenu});
    event.key_held = held_.count(vk) != 0;
    event.win_held = Held({kr::kVkLWin, kr::kVkRWin});
    if (event.alt_held || (down && kr::IsAltKey(vk))) event.flags |= kr::kAltDownFlag;
    const kr::KeyDecision decision = kr::DecideKeyEvent(event, policy_, state_);
    // A swallowed event leaves the asynchronous key state as it was.
    if (!decision.swallow) {
      if (down)
        held_.insert(vk);
      else
        held_.erase(vk);
    }
    // What the filter sends in place of the release comes next, as the system queues it.
    if (decision.release_behind_mask) {
      sent_.push_back(Send(kr::kVkMaskKey, true, 0));
      sent_.push_back(Send(kr::kVkMaskKey, false, 0));
      sent_.push_back(Send(vk, false, 0));
    }
    return decision;
  }

  bool Held(std::initializer_list<uint32_t> keys) const {
    for (uint32_t key : keys)
      if (held_.count(key)) return true;
    return false;
  }

  kr::FixedKeyPolicy policy_;
  kr::KeyState state_;
  std::set<uint32_t> held_;
  std::vector<kr::KeyDecision> sent_;
};

}  // namespace orvel_test
