/*
 * Throws nearby items and bots away from the bear and then, after a delay, shows the win.
 * MakeSplash collects colliders into member buffers, reduces them to distinct items and bots, and
 * only then applies the forces. DelayFinish closes the sequence and decides on the win from the
 * dialogs' state at that later moment.
 */
#include "bear/splash_generator.h"

#include <algorithm>

#include "enemies/bot_interaction_controller.h"
#include "flow/camera_shake.h"
#include "items/item_physics.h"
#include "items/line_caster.h"
#include "platform/audio.h"
#include "platform/vibration.h"
#include "ui/lose_dialog.h"
#include "ui/win_dialog.h"

namespace BotSystem {

LK_REGISTER_COMPONENT(BotSystem::SplashGenerator, "SplashGenerator")
void SplashGenerator::Reflect(Reflector<SplashGenerator>& r) {
    r.Field("_interactionMasks", &SplashGenerator::_interactionMasks);
    r.Field("_splashParticleSystem", &SplashGenerator::_splashParticleSystem);
    r.Field("_splashItemsForce", &SplashGenerator::_splashItemsForce);
    r.Field("_splashBotsForce", &SplashGenerator::_splashBotsForce);
    r.Field("_splashOffsetY", &SplashGenerator::_splashOffsetY);
    r.Field("_delayFinishTime", &SplashGenerator::_delayFinishTime);
}

void SplashGenerator::Awake() {
    // These buffers are kept between splashes, so a splash within the reserved size needs no new
    // storage for its items and bots.
    _colliders.reserve(RESERVED_TARGETS);
    _items.reserve(RESERVED_TARGETS);
    _bots.reserve(RESERVED_TARGETS);
}

void SplashGenerator::MakeSplash() {
    Vector3 origin = GetTransform().Position();
    Physics::OverlapSphere(origin, SPLASH_RADIUS, _colliders, _interactionMasks);
    Audio::Play(SoundEffect::Splash);
    Vibration::Pulse(1, 0.4f);
    CameraShake::Shake(0.35f, 0.6f);
    if (ParticleEffect* effect = _splashParticleSystem.Get())
        effect->Play();
    _items.clear();
    _bots.clear();
    // Only components on a collider's own object count, and each once: an item or bot with several
    // colliders is thrown once, and a ragdoll bone below a bot's root is no target of its own.
    for (Collider* collider : _colliders) {
        GameObject& object = collider->GetGameObject();
        if (auto* item = object.GetComponent<Items::ItemPhysics>()) {
            if (std::find(_items.begin(), _items.end(), item) == _items.end())
                _items.push_back(item);
        }
        if (auto* bot = object.GetComponent<BotInteractionController>()) {
            if (std::find(_bots.begin(), _bots.end(), bot) == _bots.end())
                _bots.push_back(bot);
        }
    }
    Vector3 lift{0, _splashOffsetY, 0};
    for (Items::ItemPhysics* item : _items) {
        // The vector points outward from the bear with some lift: an item 2 to its right with an
        // offset of 1 gets (2, 1, 0). It is not normalised here, so its length grows with
        // distance.
        item->SetSplashForce(item->GetTransform().Position() + lift - origin, _splashItemsForce);
        // A thrown item also has the drawing of its lines ended.
        for (const Ref<Items::LineCaster>& caster : item->LineCasters()) {
            if (Items::LineCaster* line = caster.Get())
                line->EndDraw();
        }
    }
    for (BotInteractionController* bot : _bots) {
        // Dead bots are left out of the throw.
        if (!bot->IsDead())
            bot->SetSplash(bot->GetTransform().Position() + lift - origin, _splashBotsForce, true);
    }
    _colliders.clear();
    StartRoutine(DelayFinish());
}

Routine SplashGenerator::DelayFinish() {
    co_await Wait(_delayFinishTime);
    // Read after the wait, so a loss during the delay still prevents the win. With no lose dialog
    // the game counts as not lost.
    bool lost = LoseDialog::INSTANCE && LoseDialog::INSTANCE->IsGameLosted();
    // A game already finished is skipped, so a further splash does not show the win again.
    if (!lost && WinDialog::INSTANCE && !WinDialog::INSTANCE->IsGameFinished())
        WinDialog::INSTANCE->ShowWin(0);
}

}  // namespace BotSystem
