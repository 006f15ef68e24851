// The device manager's rules that need no window: set comparison, progress,
// subnet test, the tips of the network list, discovery and bind states.
#pragma once

#include <vector>

#include "CommonFunc.h"
#include "DeviceSetupHost.h"
#include "FrameCardService.h"

namespace kvt::devsetup {

// Unchanged when the last set is not empty and both hold the same keys: an
// empty set never counts as unchanged, so finding nothing re-initialises.
bool SameDeviceSet(const DevSetMap& last, const DevSetMap& now);
// Connected share of the found cards, 0-100; 100 when nothing is found.
int ProgressValue(int connected, int found);
// Whether two dotted addresses agree under a dotted mask; false when any is not an address.
using ::IsSameSubnet;
// The mask of the local adapter with that address (network order); the
// /24 mask when no adapter has it.
CString AdapterMask(unsigned long hostAddr);
// Bound here: bind bit set and bound to this host.
bool BoundHere(const tagIPandHost& rec);
bool Bound(const tagIPandHost& rec);
// The search for new cards runs when no card is bound here or every card
// bound here is open; otherwise it would keep unbinding what the manager opens.
bool NeedFindCard(int openDevices, int boundHere);
// Cards outside the subnet of their adapter (with the adapter's mask).
int CountOutsideSubnet(const std::vector<tagNetCardRow>& cards, CString (*maskOf)(unsigned long) = AdapterMask);
// Bind state per card: 1 bound, 0 unbound, -1 anything else; two lists
// compared tell a change of any card, however many there are.
std::vector<int> BindStates(const std::vector<tagNetCardRow>& cards);
// Text forms of a card record.
CString MacText(const unsigned char mac[6]);

}  // namespace kvt::devsetup
