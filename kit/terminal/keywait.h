// The one key wait of the kit and the door. It starts the inactivity
// allowance afresh and polls until the local keyboard or the caller has a
// key; every pass runs the supervision tick with KeyWaiting raised and, when
// no key is there, gives the processor away. The local keyboard is looked at
// first, so when both sides have a key the sysop's comes first.
//
// The two key readers differ in when a pass ticks. GetKey ticks before it
// looks, with KeyWaiting raised for the tick alone, so even a key that is
// already waiting costs one tick. The door's key reader looks first, so a key
// that is already there is taken without a tick; its KeyWaiting stays raised
// from its first tick until the wait ends.
#pragma once
#include <cstdint>

namespace kit {

enum class KeySide : uint8_t { Local, Caller };

enum class KeyWaitOrder : uint8_t {
    TickThenLook, // tick (KeyWaiting for the tick alone), look, give up the slice
    LookThenTick, // look, tick (KeyWaiting from here to the end), give up the slice
};

struct KeyWait {
    KeyWaitOrder order;
    // The local keyboard's key test (the BIOS's for the kit, DOS's for the
    // door).
    bool (*localKeyWaiting)();
    // Runs first on every pass, before the look; null for none.
    void (*eachPass)() = nullptr;
};

// KeyWaiting raised while it lives, for a wait of its own (such as an
// animation that runs until a key comes); lowered again also when the
// program ends inside it.
class RaisedKeyWaiting {
  public:
    RaisedKeyWaiting();
    ~RaisedKeyWaiting();
    RaisedKeyWaiting(const RaisedKeyWaiting&) = delete;
    RaisedKeyWaiting& operator=(const RaisedKeyWaiting&) = delete;
};

// Waits as described above and says which side has the key; the key itself
// is left where it is. KeyWaiting is false afterwards.
KeySide WaitForKey(const KeyWait& wait);

} // namespace kit
