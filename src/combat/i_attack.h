#pragma once
/// A melee attacker's check of which bots in view it may hit now; the character's attack takes this
/// shape.

namespace CharacterAbbilities {

class IAttack {
public:
    virtual ~IAttack() = default;
    /// Picks the bots within reach and in front, and starts the attack animation for them.
    virtual void AttackWithParameters() = 0;
};

}  // namespace CharacterAbbilities
