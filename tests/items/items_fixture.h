#pragma once
/// The engine with the items' own fixture folder: item kinds, a platform with an edge, the item table.

#include <string>

#include "engine_fixture.h"
#include "items/item.h"
#include "items/item_physics.h"
#include "items/line_caster.h"
#include "platform/prefs.h"

class ItemsFixture : public EngineFixture {
protected:
    ItemsFixture() { config.assetsDir = FixturesDir() / "fixtures" / "items"; }

    /// Loads a fixture scene whose GameManager plays `level`.
    void LoadLevelScene(const std::string& scene, int level) {
        Prefs::SetInt("LevelId", level);
        LoadScene(scene);
    }

    /// A copy of a fixture item template placed at `position`, put into play as the spawner does.
    Items::Item* SpawnItem(const std::string& templateName, const Vector3& position) {
        GameObject* copy = Copy(templateName);
        if (!copy)
            return nullptr;
        copy->GetTransform().SetPosition(position);
        Items::Item* item = copy->GetComponent<Items::Item>();
        item->ResetItem();
        return item;
    }
};
