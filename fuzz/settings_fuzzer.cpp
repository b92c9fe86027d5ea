// The settings file: whatever prefs.json holds, opening it never fails hard, and the store then
// writes a file that the next start reads back with the same values.
#include "engine/core/prefs_store.h"
#include "fuzz_support.h"
#include "platform/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (Fuzz::QuietLog(), true);
    (void)quiet;
    std::filesystem::path dir = Fuzz::Scratch() / "data";
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    Fuzz::WriteFile(dir / "prefs.json", data, size);
    PrefsStore::Open(dir);
    int coins = Prefs::GetInt("CoinsAmount", 0);
    Prefs::SetInt("LevelId", 7);
    PrefsStore::Close();
    PrefsStore::Open(dir);
    if (Prefs::GetInt("LevelId", 0) != 7 || Prefs::GetInt("CoinsAmount", 0) != coins)
        __builtin_trap();
    PrefsStore::Close();
    return 0;
}
