#include "app/game_dump.h"

#include "app/dump.h"
#include "effects/effects.h"
#include "effects/menu_list.h"
#include "game/match_fields.h"
#include "game/player.h"
#include "game/records.h"

namespace plodix {

void AddGameDumpSection() {
  AddDumpSection([](nlohmann::json& dump) {
    nlohmann::json effects = nlohmann::json::array();
    for (const Effect& effect : EffectList) effects.push_back(EffectKindName(effect.kind));
    dump["Effects"] = effects;
    dump["MenuSelection"] = MenuSelection;
    dump["BobCounter"] = BobCounter;
    // Every field of the match at once (its timers on the game clock), as
    // the online hash and the replay digest see it.
    Fnv64 digest;
    digest.AddMatch(TheMatch);
    dump["MatchDigest"] = std::to_string(digest.h);
    dump["Records"] = RecordsJson();
  });
}

}  // namespace plodix
