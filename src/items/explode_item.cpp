#include "items/explode_item.h"

#include <algorithm>

#include "enemies/bone_component.h"
#include "enemies/bot_interaction_controller.h"
#include "enemies/road.h"

namespace Items {

LK_REGISTER_COMPONENT(Items::ExplodeItem, "ExplodeItem")
void ExplodeItem::Reflect(Reflector<ExplodeItem>& r) {
    r.Field("_explode", &ExplodeItem::_explode);
    r.Field("_interactionMasks", &ExplodeItem::_interactionMasks);
    r.Field("_explosionForce", &ExplodeItem::_explosionForce);
    r.Field("_radius", &ExplodeItem::_radius);
    r.Field("_childs", &ExplodeItem::_childs);
}

void ExplodeItem::Awake() {
    _found.reserve(RESERVED_TARGETS);
    _bots.reserve(RESERVED_TARGETS);
}

namespace {
int SideOf(const BotSystem::BotInteractionController& bot) {
    LevelParts::Road* road = bot.GetClimbingRoad();
    return road ? road->SideId() : -1;
}
}  // namespace

void ExplodeItem::MakeExplode() {
    Vector3 origin = GetTransform().Position();
    if (ParticleEffect* effect = _explode.Get()) {
        // Detached so that it stays where the item was and outlives the item's deactivation, and put
        // at the item in world space: after the first explosion it is no longer the item's child,
        // and a local zero would play a reused item's explosion at the world origin.
        GameObject& effectObject = effect->GetGameObject();
        effectObject.SetActive(true);
        effectObject.GetTransform().SetParent(nullptr, true);
        effectObject.GetTransform().SetPosition(origin);
        effect->Play();
    }
    Physics::OverlapSphere(origin, _radius, _found, _interactionMasks);
    for (const Ref<GameObject>& child : _childs) {
        if (GameObject* object = child.Get())
            object->SetActive(false);
    }
    _bots.clear();
    for (Collider* collider : _found) {
        GameObject& object = collider->GetGameObject();
        if (auto* bot = object.GetComponent<BotSystem::BotInteractionController>()) {
            if (std::find(_bots.begin(), _bots.end(), bot) == _bots.end())
                _bots.push_back(bot);
        } else if (auto* bone = object.GetComponent<Ragdoll::BoneComponent>()) {
            BotSystem::BotInteractionController* owner = bone->BotInteractionController();
            if (owner && !owner->IsDead() && !owner->IsClimbed() &&
                std::find(_bots.begin(), _bots.end(), owner) == _bots.end())
                _bots.push_back(owner);
        }
    }
    _found.clear();
    if (_bots.empty())
        return;
    // The nearest bot decides the side; on a tie the one found first keeps it.
    BotSystem::BotInteractionController* closest = _bots.front();
    float closestDistance = Math::Distance(closest->GetTransform().Position(), origin);
    for (size_t i = 1; i < _bots.size(); ++i) {
        float distance = Math::Distance(_bots[i]->GetTransform().Position(), origin);
        if (distance < closestDistance) {
            closest = _bots[i];
            closestDistance = distance;
        }
    }
    int side = SideOf(*closest);
    for (BotSystem::BotInteractionController* bot : _bots) {
        if (SideOf(*bot) == side && !bot->IsClimbed())
            bot->SetSplash(bot->GetTransform().Position() - origin, _explosionForce, false);
    }
    _bots.clear();
}

}  // namespace Items
