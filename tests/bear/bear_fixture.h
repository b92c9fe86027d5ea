#pragma once
/// A small battery field on the real engine: ground, an item-layer crate, a reset zone, an inventory
/// on a carrier, and a battery spawner with four live spawn points (one more lies inactive).

#include <string>

#include "bear/battery.h"
#include "bear/battery_spawner.h"
#include "bear/inventory.h"
#include "bear/level_manager.h"
#include "engine/core/world.h"
#include "engine_fixture.h"
#include "platform/physics.h"

class BatteryFieldTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        LoadScene("BatteryField");
        RunFrames(1);
    }

    Managers::BatterySpawner& Spawner() { return *Managers::BatterySpawner::INSTANCE; }
    Characters::Player::Inventory& Carrier() {
        return *Find("Carrier")->GetComponent<Characters::Player::Inventory>();
    }
    /// A root object of the scene by name.
    GameObject* Find(const std::string& name) {
        for (GameObject* o : World::Objects()) {
            if (o && !o->GetTransform().Parent() && o->Name() == name)
                return o;
        }
        return nullptr;
    }
    /// A battery copy outside any pool, standing at `position`, in play as the spawner leaves one.
    Battery* LooseBattery(const Vector3& position) {
        Battery* battery = Copy("BatteryCell")->GetComponent<Battery>();
        battery->IsActive = true;
        battery->GetTransform().SetPosition(position);
        battery->ResetBattery(nullptr);
        return battery;
    }
    int ActiveBatteries() {
        int n = 0;
        for (const Ref<Battery>& b : Spawner().BatteriesPool())
            n += b && b->IsActive ? 1 : 0;
        return n;
    }
};
