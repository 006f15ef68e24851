// The checks a device passes before a remote mark starts on it, and the
// order and texts each mark request runs them in. The orders are the
// protocol's: hosts read the first refusal's text.
#pragma once

#include <vector>

enum class EDevCheck {
    Known,         // the manager knows the id
    Idle,          // no worker and no card mark on it
    DoorClosed,    // its IO state: the door is closed
    StopReleased,  // its IO state: the stop signal is released
    NamedOnce,     // not named before in the same request
    HasShapes,     // it has shapes to mark
    FitsField,     // its bound drawing stays inside its field (its own text)
};

struct tagDevCheck {
    EDevCheck check;
    const char* pRefusal;  // the reply's "MSG" when it fails (FitsField: null)
    bool bNamesDevice;     // a single-device reply names the device in "DS"
};

typedef std::vector<tagDevCheck> DevCheckOrder;

namespace kvt::remote::devcheck {

// Requests without "DS": the first present device.
extern const DevCheckOrder kMarkFirst;      // M
extern const DevCheckOrder kDocMarkFirst;   // ME, MSS, MR
extern const DevCheckOrder kEditMarkIdle;   // SPIJ, SPI, SPIN before their edits
extern const DevCheckOrder kEditMarkFirst;  // SPIJ, SPI, SPIN after their edits
// Requests naming their devices.
extern const DevCheckOrder kMarkList;     // M
extern const DevCheckOrder kOffsetList;   // MR
extern const DevCheckOrder kDocMarkList;  // ME, MSS, SORM

}  // namespace kvt::remote::devcheck
