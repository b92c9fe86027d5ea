/*
 * Copies the state of the running game into the plain fields of PlayerView, once per Capture.
 * Single-instance controllers supply the flow, player, bear, tutorial and wave values, and a walk
 * through the level's objects supplies items, bots, roads and batteries. Walks are costly, so
 * StructureLooks and LevelContents keep the component pointers until the structure version or a
 * watched object changes, while positions and states are read afresh each time. HasButton answers
 * from the last Capture; WavesOf needs none.
 */
#include "tools/player_view.h"

#include <cstdint>
#include <typeinfo>

#include "bear/battery.h"
#include "bear/bear_health_controller.h"
#include "bear/inventory.h"
#include "combat/health_system.h"
#include "enemies/bot_interaction_controller.h"
#include "enemies/enemy_spawner.h"
#include "enemies/road.h"
#include "flow/game_manager.h"
#include "flow/start_dialog.h"
#include "items/item.h"
#include "items/item_physics.h"
#include "items/line_caster.h"
#include "platform/rendering.h"
#include "platform/ui.h"
#include "player/player_interaction_controller.h"
#include "player/player_movement.h"
#include "tutorial/tutorial_manager.h"
#include "ui/lose_dialog.h"
#include "ui/win_dialog.h"

namespace {

// Drops the height and scales to length 1. A vector that was purely vertical comes back as zero,
// so callers must allow for a zero direction.
Vector3 Flat(Vector3 v) {
    v.y = 0;
    return Math::IsZero(v) ? v : Math::Normalized(v);
}

template <class T>
void Collect(GameObject* root, std::vector<T*>& out) {
    // Emptied even when there is no root, so a missing dialog cannot leave the previous dialog's
    // buttons in the list.
    out.clear();
    if (root)
        root->GetComponentsInChildren<T>(out);
}

/// Which of the kinds a look lists each component type is, worked out once per type: most of a
/// level's components are none of them, and one look-up then answers for all four.
class KindTable {
public:
    // Separate bits, so one component may belong to several kinds at once and be listed under
    // each.
    enum : uint8_t { ITEM = 1, BOT = 2, ROAD = 4, BATTERY = 8 };

    // A small hash table keyed by the address of the component's dynamic type, with linear
    // probing. An address ending in 0x1230 would shift to 0x123 = 291 and start at slot 291 % 128
    // = 35 if no higher bits were set. Entries are never removed, so the first empty slot proves
    // the type is new. `component` must not be null.
    uint8_t KindsOf(Component* component) {
        const std::type_info* type = &typeid(*component);
        size_t start = (reinterpret_cast<uintptr_t>(type) >> 4) % SIZE;
        for (size_t probe = 0; probe < SIZE; ++probe) {
            Entry& entry = _entries[(start + probe) % SIZE];
            if (entry.type == type)
                return entry.kinds;
            if (!entry.type) {
                entry.type = type;
                entry.kinds = Work(component);
                return entry.kinds;
            }
        }
        return Work(component);  // more types than the table holds: still answered
    }

private:
    static uint8_t Work(Component* component) {
        return (component_cast::To<Items::Item>(component) ? ITEM : 0) |
               (component_cast::To<BotSystem::BotInteractionController>(component) ? BOT : 0) |
               (component_cast::To<LevelParts::Road>(component) ? ROAD : 0) |
               (component_cast::To<Battery>(component) ? BATTERY : 0);
    }

    struct Entry {
        const std::type_info* type = nullptr;
        uint8_t kinds = 0;
    };
    static constexpr size_t SIZE = 128;
    Entry _entries[SIZE];
};

/// What one look over the level finds, in the order of a walk through its active objects.
struct LevelContents {
    std::vector<Items::Item*> items;
    std::vector<BotSystem::BotInteractionController*> bots;
    std::vector<LevelParts::Road*> roads;
    std::vector<Battery*> batteries;
    // Runs parallel to `items`: the same index means the same item, so both must be refilled
    // together.
    std::vector<Items::ItemPhysics*> itemPhysics;  // of each item, or nullptr
    KindTable kinds;
    // The level and GameObject::StructureVersion() the lists were collected at: while both stay,
    // a new walk would find the same components in the same order, so the lists stand.
    ObjectId level;
    uint64_t structureVersion = 0;

    // Leaves `kinds` alone, since what a type is does not change with the level. The level and
    // version are overwritten by Capture after the refill.
    void Clear() {
        items.clear();
        bots.clear();
        roads.clear();
        batteries.clear();
        itemPhysics.clear();
    }
};

/// Looks that depend only on which objects and components there are and which are active (see
/// GameObject::StructureVersion): the end dialogs' buttons, the character's parts.
struct StructureLooks {
    uint64_t structureVersion = 0;
    ObjectId win, lose, player;
    std::vector<Button*> buttons;  // the win dialog's, then the lose dialog's
    PlayerInteractionController* interaction = nullptr;
    Characters::Player::Inventory* inventory = nullptr;

    void Refresh(GameObject* winObject, GameObject* loseObject, Player::PlayerMovement* movement) {
        // A default id stands for an absent object, so a dialog or player that appears or goes
        // away also forces a refresh.
        ObjectId winId = winObject ? winObject->Id() : ObjectId{};
        ObjectId loseId = loseObject ? loseObject->Id() : ObjectId{};
        ObjectId playerId = movement ? movement->Id() : ObjectId{};
        if (structureVersion == GameObject::StructureVersion() && win == winId && lose == loseId &&
            player == playerId) {
            return;  // a new look would find the very same
        }
        structureVersion = GameObject::StructureVersion();
        win = winId;
        lose = loseId;
        player = playerId;
        buttons.clear();
        // A scratch list is needed because Collect empties its output: collecting straight into
        // `buttons` would lose the win dialog's when the lose dialog's turn came.
        static thread_local std::vector<Button*> found;
        for (GameObject* dialog : {winObject, loseObject}) {
            Collect(dialog, found);
            buttons.insert(buttons.end(), found.begin(), found.end());
        }
        interaction = movement ? movement->GetComponent<PlayerInteractionController>() : nullptr;
        inventory = movement ? movement->GetComponent<Characters::Player::Inventory>() : nullptr;
    }
};

// Meant for a component whose bit for T is already set, so the cast succeeds and no null enters
// the lists.
template <class T>
void Add(Component* component, std::vector<T*>& out) {
    out.push_back(component_cast::To<T>(component));
}

/// One walk that finds what GetComponentsInChildren would for each kind, in the same order: the
/// same objects are visited in the same order, each kind is only listed alongside the others.
void CollectLevel(const GameObject& object, LevelContents& out) {
    // An inactive object ends the walk for its whole subtree. Otherwise its own components are
    // listed before those of its children.
    if (!object.ActiveInHierarchy())
        return;
    for (const auto& owned : object.Components()) {
        Component* component = owned.get();
        uint8_t kinds = out.kinds.KindsOf(component);
        if (!kinds)
            continue;
        if (kinds & KindTable::ITEM)
            Add(component, out.items);
        if (kinds & KindTable::BOT)
            Add(component, out.bots);
        if (kinds & KindTable::ROAD)
            Add(component, out.roads);
        if (kinds & KindTable::BATTERY)
            Add(component, out.batteries);
    }
    for (Transform* child : object.GetTransform().Children())
        CollectLevel(child->GetGameObject(), out);
}

}  // namespace

// Takes the whole look in one pass. The lists are emptied first, so the early return without a
// level leaves items, bots, roads and batteries empty instead of stale.
void PlayerView::Capture(double time) {
    gameTime = time;
    items.clear();
    bots.clear();
    roads.clear();
    batteries.clear();
    buttons.clear();

    GameManager* game = GameManager::INSTANCE.Get();
    running = game && game->IsGameRunning();
    levelId = game ? game->Level_id() : 0;
    StartDialog* start = StartDialog::INSTANCE.Get();
    startScreen = start && !start->IsGameStarted();
    won = WinDialog::INSTANCE && WinDialog::INSTANCE->IsGameFinished();
    lost = LoseDialog::INSTANCE && LoseDialog::INSTANCE->IsGameLosted();

    Player::PlayerMovement* player = Player::PlayerMovement::INSTANCE.Get();
    static thread_local StructureLooks looks;
    looks.Refresh(WinDialog::INSTANCE ? &WinDialog::INSTANCE->GetGameObject() : nullptr,
                  LoseDialog::INSTANCE ? &LoseDialog::INSTANCE->GetGameObject() : nullptr, player);
    for (Button* button : looks.buttons) {
        // Checked at every look, because the kept list says only which buttons exist, not whether
        // they can be pressed now.
        if (button->Interactable() && button->IsActiveAndEnabled())
            buttons.push_back(button->GetGameObject().Name());
    }

    Camera* camera = Camera::Main();
    cameraYaw = camera ? camera->GetTransform().EulerAngles().y : 0.0f;

    GameObject* level = game ? game->SpawnedLevel() : nullptr;
    levelCenter = level ? level->GetTransform().Position() : Math::ZERO;

    // Position and health are not reset below: without a player they keep the values of an earlier
    // look, so `hasPlayer` has to be checked before using them.
    hasPlayer = player != nullptr;
    holding = false;
    aim = Math::ZERO;
    batteriesCarried = 0;
    batteryShare = 0;
    const Transform* playerTransform = nullptr;
    if (player) {
        playerTransform = &player->GetTransform();
        playerPosition = playerTransform->Position();
        holding = player->IsGrabbing();
        if (PlayerInteractionController* interaction = looks.interaction) {
            if (HealthSystem* health = interaction->HealthSystem()) {
                hp = health->currentHp;
                maxHp = health->maxHp;
            }
        }
        if (Characters::Player::Inventory* inventory = looks.inventory) {
            batteriesCarried = inventory->BatteryCount();
            batteryShare = inventory->GetBatteryFillAmount();
        }
        // The aim is the flattened direction of the held item's first line caster, and stays zero
        // when nothing is held or there is no line.
        if (Items::ItemPhysics* held = player->HeldItem()) {
            if (!held->LineCasters().empty() && held->LineCasters().front())
                aim = Flat(held->LineCasters().front()->GetDrawDirection());
        }
    }

    BotSystem::BearHealthController* bear = BotSystem::BearHealthController::INSTANCE.Get();
    // As with the player, the bear's position and charge keep their earlier values when there is
    // no bear.
    hasBear = bear != nullptr;
    if (bear) {
        bearPosition = bear->GetTransform().Position();
        bearActive = bear->IsBearActive();
        charge = bear->CurrentPercent();
        fullCharge = bear->MaxPercent();
    }

    Managers::TutorialManager* guide = Managers::TutorialManager::INSTANCE.Get();
    tutorial = guide && !guide->IsTutorialFinished();
    tutorialStep = guide ? guide->GetStep() : 0;
    pushZone = guide ? guide->GetTransform().Position() : Math::ZERO;
    inPushZone = guide && guide->IsInPushZone();
    pushAllowed = guide && guide->IsPushAllowed;

    Managers::EnemySpawner* spawner = Managers::EnemySpawner::INSTANCE.Get();
    wavesStarted = spawner ? spawner->CountOfSpawnedWaves() : 0;

    if (!level)
        return;
    static thread_local LevelContents contents;
    // Either difference calls for a new walk: another level has other objects, and a changed
    // structure may have left the kept pointers dangling.
    if (contents.level != level->Id() || contents.structureVersion != GameObject::StructureVersion()) {
        contents.Clear();
        CollectLevel(*level, contents);
        for (Items::Item* item : contents.items)
            contents.itemPhysics.push_back(item->GetComponent<Items::ItemPhysics>());
        contents.level = level->Id();
        contents.structureVersion = GameObject::StructureVersion();
    }
    for (size_t i = 0; i < contents.items.size(); ++i) {
        Items::Item* item = contents.items[i];
        // Inactive items stay in the kept list and are only passed over here, so one whose flag
        // comes back on is seen again without a new walk.
        if (!item->IsActive)
            continue;
        Items::ItemPhysics* physics = contents.itemPhysics[i];
        SeenItem seen;
        seen.key = item;
        seen.position = item->GetTransform().Position();
        // Held means parented somewhere under the player's transform.
        seen.held = playerTransform && item->GetTransform().IsChildOf(*playerTransform);
        // An item without physics keeps the defaults of SeenItem for these four flags.
        if (physics) {
            seen.landed = physics->IsFirstFloorColided();
            seen.kicked = physics->WasHitted();
            seen.falling = physics->IsFalling();
            seen.movable = physics->IsMovable();
        }
        seen.hitsLeft = item->CurrentAllowedHits();
        items.push_back(seen);
    }

    for (BotSystem::BotInteractionController* bot : contents.bots) {
        if (!bot->IsActive)
            continue;
        SeenBot seen;
        seen.key = bot;
        seen.position = bot->GetTransform().Position();
        seen.alive = !bot->IsDead();
        // A living bot is either on the wall or on the platform, as IsClimbed decides; a dead one
        // is neither.
        seen.onWall = seen.alive && !bot->IsClimbed();
        seen.onPlatform = seen.alive && bot->IsClimbed();
        // A bot with no climbing road keeps the default `roadId`.
        if (LevelParts::Road* road = bot->GetClimbingRoad())
            seen.roadId = road->GetId();
        bots.push_back(seen);
    }

    for (LevelParts::Road* road : contents.roads) {
        const Transform& t = road->GetTransform();
        SeenRoad seen;
        seen.id = road->GetId();
        seen.position = t.Position();
        // The road's own up axis, flattened, gives the way out from the wall, and its right axis
        // the way along it. An axis that points straight up would give zero.
        seen.outward = Flat(t.Up());
        seen.lateral = Flat(t.Right());
        roads.push_back(seen);
    }

    for (Battery* battery : contents.batteries) {
        // Only batteries that have touched the floor are listed, and the check below drops those
        // parented to the player, which leaves the ones still to be picked up.
        if (!battery->IsActive || !battery->IsFirstFloorCollided())
            continue;
        const Transform& t = battery->GetTransform();
        if (playerTransform && t.IsChildOf(*playerTransform))
            continue;
        batteries.push_back({battery, t.Position()});
    }
}

// Matches the exact name, case included, among the buttons that could be pressed at the last
// Capture.
bool PlayerView::HasButton(std::string_view name) const {
    for (const std::string& button : buttons) {
        if (button == name)
            return true;
    }
    return false;
}

int PlayerView::WavesOf(int level) {
    int waves = 0;
    for (const auto& row : Managers::EnemySpawner::WAVES) {
        // The first column of a row is its level. Rows starting 1, 1, 2 give 2 waves for level 1
        // and none for level 3. Empty rows are ruled out before the column is read.
        if (!row.empty() && Managers::EnemySpawner::Column(row, 0) == level)
            ++waves;
    }
    return waves;
}
