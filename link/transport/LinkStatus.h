#pragma once

#include <atomic>

// Which link carries switcher commands. Only SwitcherLink changes it.
enum class LinkState : int { None = 0, Serial = 1, Tcp = 2 };

// The link state under the name the design gives it: 0 none, 1 serial port,
// 2 TCP client (the values of LinkState). Written only by SwitcherLink, in the
// GUI thread; everyone else reads it through LinkStatus.
extern std::atomic<int> activeTransport;

// The read-only view of the switcher link's state that pages and the reply
// decoding use: there is one switcher link per program, so the view needs no
// link object.
namespace LinkStatus {
inline LinkState state() { return LinkState(activeTransport.load()); }
inline bool isConnected() { return state() != LinkState::None; }
inline bool isSerial() { return state() == LinkState::Serial; }
inline bool isTcp() { return state() == LinkState::Tcp; }
} // namespace LinkStatus
