#pragma once
/// Engine-side reset of the global render settings at every engine start.

namespace RenderSettingsState {
void Reset();
}
