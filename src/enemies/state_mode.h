#pragma once
/// Movement state of a bot: climbing its wall under a driven velocity, jumping over the top, or not
/// climbing (on the platform, or dead).

#include <cstdint>

namespace BotSystem {

enum class StateMode : int32_t { ClimbCrawl = 0, ClimbOver = 1, NonClimb = 2 };

}  // namespace BotSystem
