#pragma once
/// What the character needs from the sleeping bear to hand it batteries: whether it is full, a
/// charge by one battery's amount, and the point the battery flies to. The bear implements it.

#include "platform/math.h"

namespace BotSystem {

class IBatteryReceiver {
public:
    virtual ~IBatteryReceiver() = default;
    /// The charge is full; no more batteries are taken.
    virtual bool IsFilledPercent() const = 0;
    /// Adds one battery's charge.
    virtual void FillPercent(int amount) = 0;
    /// World position a delivered battery flies to.
    virtual Vector3 ReceivebatteryPoint() const = 0;
};

}  // namespace BotSystem
