// The effect list and its per-frame handling.
#include "effects/effects.h"

#include <algorithm>
#include <cmath>

#include "font/text_object.h"
#include "tween/tween.h"

namespace plodix {

EffectsState TheEffects;

namespace {

// Frees what an effect owns: its tweens and the text object of a banner whose
// finish procedure did not run (a new game cleared it).
void ReleaseEffect(Effect& effect) {
  FreeTween(effect.mainTween);
  FreeTween(effect.secondTween);
  effect.mainTween = nullptr;
  effect.secondTween = nullptr;
  if (effect.kind == kEffectBanner) {
    for (EffectItem& item : effect.items) {
      FreeTextObject(static_cast<TextObject*>(item.handle));
      item.handle = nullptr;
    }
  }
}

}  // namespace

Effect* AppendEffect(int kind, EffectProc draw, void* arg, EffectProc finish) {
  Effect& effect = EffectList.emplace_back();
  effect.kind = kind;
  effect.draw = draw;
  effect.arg = arg;
  effect.finish = finish;
  effect.serial = TheEffects.nextSerial++;
  return &effect;
}


const char* EffectKindName(int kind) {
  switch (kind) {
    case kEffectLineClear:
      return "lineClear";
    case kEffectBanner:
      return "banner";
    case kEffectAttackShot:
      return "attackShot";
    case kEffectHardDrop:
      return "hardDrop";
    case kEffectSquash:
      return "squash";
    case kEffectRebound:
      return "rebound";
    case kEffectJolt:
      return "jolt";
    case kEffectDeath:
      return "death";
    case kEffectReady:
      return "ready";
    case kEffectGo:
      return "go";
    default:
      return "unknown";
  }
}

void DrawEffects() {
  for (Effect& effect : EffectList) {
    if (effect.draw) effect.draw(&effect);
  }
}

void ReapFinishedEffects() {
  std::vector<Effect*>& queue = FinishedOwners();
  // Effects started by finish procedures during this pass are not touched.
  const std::uint64_t firstNew = TheEffects.nextSerial;
  const std::uint64_t clears = TheEffects.clearCount;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    Effect* owner = queue[i];
    if (owner == nullptr || owner == HoldOwner) continue;
    auto it = std::find_if(EffectList.begin(), EffectList.end(),
                           [owner](const Effect& e) { return &e == owner; });
    // A second entry for an effect already reaped, or an effect started
    // during this pass at a reused address: nothing to do.
    if (it == EffectList.end() || it->serial >= firstNew) continue;
    FreeTween(it->mainTween);
    FreeTween(it->secondTween);
    it->mainTween = nullptr;
    it->secondTween = nullptr;
    if (it->finish) it->finish(&*it);
    if (TheEffects.clearCount != clears) return;  // the finish cleared the list and the queue
    ReleaseEffect(*it);
    EffectList.erase(it);
  }
  queue.clear();
}

void PauseEffects() {
  for (Effect& effect : EffectList) {
    PauseTween(effect.mainTween);
    PauseTween(effect.secondTween);
  }
}

void ResumeEffects() {
  for (Effect& effect : EffectList) {
    ResumeTween(effect.mainTween);
    ResumeTween(effect.secondTween);
  }
}

int WellIndex(const PlayerState& player) { return &player == &Player2 ? 1 : 0; }

void ClearEffects() {
  for (Effect& effect : EffectList) ReleaseEffect(effect);
  EffectList.clear();
  FinishedOwners().clear();
  for (auto& well : TheEffects.cellOffsetY) {
    for (auto& column : well) {
      for (std::int64_t& offset : column) offset = 0;
    }
  }
  TheEffects.notice.clear();
  ++TheEffects.clearCount;
}

void ResetEffects() {
  ClearEffects();
  TheEffects.nextSerial = 1;
  // The texts themselves go with the text objects' reset.
  TheEffects.scoreText[0] = TheEffects.scoreText[1] = nullptr;
  TheEffects.scoreShown[0] = TheEffects.scoreShown[1] = -1;
  for (int i = 0; i < 2; ++i) TheEffects.wellX[i] = TheEffects.wellY[i] = 0;
}

}  // namespace plodix
