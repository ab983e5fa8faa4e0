#pragma once

// Which link carries switcher commands. Only SwitcherLink changes it.
enum class LinkState : int { None = 0, Serial = 1, Tcp = 2 };

// The read-only view of the switcher link's state that pages and the reply
// decoding use: there is one switcher link per program, so the view needs no
// link object. The state itself is private to SwitcherLink (SwitcherLink.cpp),
// which alone changes it, in the GUI thread.
namespace LinkStatus {
LinkState state();
inline bool isConnected() { return state() != LinkState::None; }
inline bool isSerial() { return state() == LinkState::Serial; }
inline bool isTcp() { return state() == LinkState::Tcp; }
} // namespace LinkStatus
