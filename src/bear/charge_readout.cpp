/*
 * Keeps the battery count and the glow in step with the bear's charge. Awake finds the bear and
 * its trigger sphere; Update then reads the charge each frame, converts it back to a number of
 * batteries and touches the label or glow only on a change.
 */
#include "bear/charge_readout.h"

#include <string>

#include "bear/bear_health_controller.h"
#include "bear/level_manager.h"
#include "flow/game_manager.h"
#include "player/player_movement.h"

LK_REGISTER_COMPONENT(ChargeReadout, "ChargeReadout")
void ChargeReadout::Reflect(Reflector<ChargeReadout>& r) {
    r.Field("_countText", &ChargeReadout::_countText);
    r.Field("_highlight", &ChargeReadout::_highlight);
    r.Field("_characterRadius", &ChargeReadout::_characterRadius);
}

void ChargeReadout::Awake() {
    _bear = GetComponent<BotSystem::BearHealthController>();
    std::vector<SphereCollider*> spheres;
    GetGameObject().GetComponents(spheres);
    for (SphereCollider* sphere : spheres) {
        // Solid spheres are passed over; if there are several triggers, the last one found is
        // used.
        if (sphere->IsTrigger())
            _handOverVolume = sphere;
    }
    // Matches the initial _highlighted value, since Update acts only when that value changes.
    if (GameObject* glow = _highlight.Get())
        glow->SetActive(false);
}

void ChargeReadout::Update() {
    const BotSystem::BearHealthController* bear = _bear.Get();
    if (!bear)
        return;
    int needed = bear->NeededBatteries();
    int delivered = 0;
    if (bear->CurrentPercent() >= bear->MaxPercent()) {
        delivered = needed;
    } else if (LevelManager::INSTANCE && GameManager::INSTANCE) {
        // Each battery adds the level's share; the last one may top the charge up to full.
        int share = LevelManager::INSTANCE->GetBatteryPercentByLvl(GameManager::INSTANCE->Level_id());
        // Division rounded up: with a share of 20, a charge of 40 gives 59 / 20, so 2, and a
        // charge of 50 gives 69 / 20, so 3. The cap keeps the count from passing the number
        // needed.
        if (share > 0)
            delivered = std::min(needed, (bear->CurrentPercent() + share - 1) / share);
    }
    // The label changes only when the numbers do: no text is built frame to frame.
    if (delivered != _delivered || needed != _needed) {
        _delivered = delivered;
        _needed = needed;
        if (Text* text = _countText.Get())
            text->SetText(std::to_string(delivered) + "/" + std::to_string(needed));
    }
    bool highlighted = !bear->IsFilledPercent() && CharacterInReach();
    if (highlighted != _highlighted) {
        _highlighted = highlighted;
        if (GameObject* glow = _highlight.Get())
            glow->SetActive(highlighted);
    }
}

bool ChargeReadout::CharacterInReach() const {
    const SphereCollider* volume = _handOverVolume.Get();
    const Player::PlayerMovement* character = Player::PlayerMovement::INSTANCE.Get();
    if (!volume || !character)
        return false;
    Vector3 a = GetTransform().Position(), b = character->GetTransform().Position();
    // Both radii count, so the edges need only touch: radius 1.5 at scale 2 plus 0.35 reaches
    // 3.35. Only the x scale is used.
    float reach = volume->Radius() * GetTransform().LossyScale().x + _characterRadius;
    // Height is left out, so standing above or below the bear does not matter.
    Vector2 apart{a.x - b.x, a.z - b.z};
    return apart.x * apart.x + apart.y * apart.y <= reach * reach;
}
